# Sourced by the end-to-end scripts: the tools a script needs, and a fresh program folder for it.

# Skips the test (exit 77) when one of the tools is missing.
require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# A work folder removed at exit ($work), holding a copy of the program and its Data/ without a database
# or settings ($folder: the work folder itself, or a folder of the given name in it), and a home folder
# of its own, so the desktop entry never lands on the real desktop.
new_program_folder() {
  local bin=$1
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  folder="$work${2:+/$2}"
  mkdir -p "$folder"
  cp "$bin/luckydraw" "$folder/"
  cp -r "$bin/Data" "$folder/"
  rm -f "$folder/Data/Data.dll" "$folder/Data/Config.ini"
  export HOME="$work/home"
  mkdir -p "$HOME/Desktop"
}
