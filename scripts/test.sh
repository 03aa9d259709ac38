#!/usr/bin/env bash
# Installs what is needed (test tools too), builds, and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" --test
"$top/scripts/build.sh"
cd "$top/build"
# One core each for the tests that compute, as many as this machine gives
# the command; those that mostly wait (labelled "waits") run beside them, a
# few at a time (kz_test_load in CMakeLists.txt).
cores=$(nproc)
slots=$(for ((i = 0; i < cores; i++)); do printf '{"id": "%d", "slots": 1}\n' "$i"; done | paste -sd, -)
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [%s]}]}\n' "$slots" > cores.json
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$((cores + 6))" --resource-spec-file cores.json
