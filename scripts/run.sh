#!/usr/bin/env bash
# Installs what is needed, builds, and starts the main program from the
# program folder on the shipped data file.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
# The three programs, what they link and the program folder's files; the
# tests, benchmarks and their tools are left to the test command.
"$top/scripts/build.sh" kz_program_folder
# The web registration server listens on port 80 (or the next free one up
# to 101); below 1024 that needs the bind capability. Each build writes a new
# file, so it is granted again after every build. Without it Sorvel says
# that it found no port.
if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi
"${SUDO[@]}" setcap cap_net_bind_service=+ep "$top/build/KZ/Sorvel" ||
  echo "run.sh: could not grant Sorvel the bind capability (setcap)" >&2
exec "$top/build/KZ/Kavora" "$@"
