#!/usr/bin/env bash
# Every C++ file is laid out as .clang-format says, includes ordered. Usage: format.sh <source folder>
set -uo pipefail
cd "$1" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 77; }
mapfile -t files < <(git ls-files '*.h' '*.cpp' 2>/dev/null || find src tests bench fuzz -name '*.h' -o -name '*.cpp')
clang-format --dry-run -Werror "${files[@]}"
