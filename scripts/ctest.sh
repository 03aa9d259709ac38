#!/usr/bin/env bash
# Runs the tests of a build folder as the test command does: one core each
# for the tests that compute, as many as this command may use (nproc, so
# taskset bounds it); those that mostly wait (labelled "waits") run beside
# them, each holding one of six waiting slots; and those that start
# LibreOffice (labelled "office") hold a LibreOffice slot as well, one per
# core (scripts/testload.cmake).
#   ctest.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
cd "${1:?usage: ctest.sh BUILD_DIR [ctest arguments...]}"
shift
cores=$(nproc)
waiting=6
slots() { for ((i = 0; i < $1; i++)); do printf '{"id": "%d", "slots": 1}\n' "$i"; done | paste -sd, -; }
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [%s], "waits": [%s], "offices": [%s]}]}\n' \
  "$(slots "$cores")" "$(slots "$waiting")" "$(slots "$cores")" > cores.json
QT_QPA_PLATFORM=offscreen exec ctest --parallel "$((cores + waiting))" --resource-spec-file cores.json "$@"
