#!/usr/bin/env bash
# Installs what is needed, builds, and starts the main program from the
# program folder on the shipped data file.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
exec "$top/build/KZ/Kavora" "$@"
