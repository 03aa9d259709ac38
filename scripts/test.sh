#!/usr/bin/env bash
# Installs what is needed (test tools too), builds, and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" --test
"$top/scripts/build.sh"
"$top/scripts/ctest.sh" "$top/build" --output-on-failure
