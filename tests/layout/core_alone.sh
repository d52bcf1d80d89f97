#!/usr/bin/env bash
# The core builds and passes its tests alone, without Qt Gui or Widgets (the build option LUCKY_GUI=OFF).
# Usage: core_alone.sh <source folder> <build folder for the core alone>
set -euo pipefail
src=$1
build=$2
cmake -S "$src" -B "$build" -G Ninja -DLUCKY_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2
if grep -qE 'Qt6(Gui|Widgets|Multimedia)' "$build/build.ninja"; then
  echo "the core-alone build links a Qt module with windows"
  exit 1
fi
cd "$build"
ctest -j2 --output-on-failure
