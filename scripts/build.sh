#!/usr/bin/env bash
# Configures and builds into ./build; the program folder is build/KZ.
# Without arguments it builds everything; with target names, only those and
# what they need (the run command: kz_program_folder).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if (($#)); then
  cmake --build "$top/build" --parallel "$(nproc)" --target "$@"
else
  cmake --build "$top/build" --parallel "$(nproc)"
fi
