#!/usr/bin/env bash
# The run command builds only the target kz_program_folder. It must write all
# that the full build writes into the program folder (BUILD_DIR/KZ) and build
# nothing of the tests, the benchmarks or their tools. Reads the Ninja build
# graph of BUILD_DIR: usage: program_folder.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
cd "$build"
if [[ ! -f build.ninja ]]; then
  echo "program_folder.sh: $build is no Ninja build; nothing checked"
  exit 77
fi
target=kz_program_folder
run="$(ninja -t commands "$target")"
all="$(ninja -t commands all)"
aside='(^| )-o (tests|bench|tools/(fuzzword|fuzzweb|cupspdf))/'
status=0

extra="$(grep -oE -- "${aside}[^ ]*" <<<"$run" | sed 's/^ *-o //' | sort -u || true)"
if [[ -n $extra ]]; then
  echo "$target builds what only the tests and benchmarks need:"
  echo "$extra"
  status=1
fi

while IFS= read -r cmd; do
  [[ $cmd == *"$build/KZ/"* || $cmd == *"$build/KZ" || $cmd == *"$build/KZ "* || $cmd == *" -o KZ/"* ]] || continue
  grep -qE -- "$aside" <<<"$cmd" && continue
  if ! grep -qxF -- "$cmd" <<<"$run"; then
    echo "the full build writes into the program folder, $target does not: ${cmd:0:300}"
    status=1
  fi
done <<<"$all"

((status == 0)) && echo "$target: $(wc -l <<<"$run") of $(wc -l <<<"$all") build steps, the whole program folder"
exit "$status"
