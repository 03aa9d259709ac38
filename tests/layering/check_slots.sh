#!/usr/bin/env bash
# The test command runs the tests that compute one per core and those that
# mostly wait beside them, six at once at most; of those that start
# LibreOffice, one per core (scripts/ctest.sh with scripts/testload.cmake).
# A small project of sleeping tests, run on one core and on two, records how
# many of each kind ran at once.
#   check_slots.sh SCRIPTS_DIR
set -euo pipefail
scripts=$(cd "${1:?usage: check_slots.sh SCRIPTS_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
cat > "$work/src/run.sh" <<'RUN'
# run.sh KIND NAME: counts the tests of its kind running now, then sleeps.
touch "$RUNNING/$1.$2"
ls "$RUNNING" | grep -c "^$1\." >> "$RUNNING/../$1.counts"
sleep 1
rm "$RUNNING/$1.$2"
RUN
cat > "$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(slots NONE)
include($scripts/testload.cmake)
enable_testing()
foreach(i RANGE 1 10)
  add_test(NAME waits\${i} COMMAND sh \${CMAKE_SOURCE_DIR}/run.sh waits \${i})
  set_tests_properties(waits\${i} PROPERTIES ENVIRONMENT RUNNING=$work/running)
  kz_test_load(waits\${i} WAITS)
endforeach()
foreach(i RANGE 1 3)
  add_test(NAME cores\${i} COMMAND sh \${CMAKE_SOURCE_DIR}/run.sh cores \${i})
  set_tests_properties(cores\${i} PROPERTIES ENVIRONMENT RUNNING=$work/running)
  kz_test_load(cores\${i})
endforeach()
# Those that start LibreOffice: waiting ones, and one that computes.
foreach(i RANGE 1 4)
  add_test(NAME offices\${i} COMMAND sh \${CMAKE_SOURCE_DIR}/run.sh offices \${i})
  set_tests_properties(offices\${i} PROPERTIES ENVIRONMENT RUNNING=$work/running)
  kz_test_load(offices\${i} WAITS OFFICE)
endforeach()
add_test(NAME offices5 COMMAND sh \${CMAKE_SOURCE_DIR}/run.sh offices 5)
set_tests_properties(offices5 PROPERTIES ENVIRONMENT RUNNING=$work/running)
kz_test_load(offices5 OFFICE)
CMAKE
cmake -S "$work/src" -B "$work/build" > /dev/null
most() { sort -n "$work/$1.counts" | tail -1; }
fail=0
# run CPUS CORES: the test command on those processors; then the bounds.
run() {
  rm -rf "$work/running" "$work"/*.counts
  mkdir "$work/running"
  taskset -c "$1" bash "$scripts/ctest.sh" "$work/build" --output-on-failure > "$work/ctest.log" || {
    cat "$work/ctest.log"; exit 1; }
  echo "on $2 cores at once: $(most waits) waiting, $(most cores) computing, $(most offices) with LibreOffice"
  (($(most waits) <= 6)) || { echo "more than six waiting tests ran at once"; fail=1; }
  (($(most waits) >= 2)) || { echo "the waiting tests did not run beside one another"; fail=1; }
  (($(most cores) <= $2)) || { echo "more computing tests than cores ran at once"; fail=1; }
  (($(most offices) <= $2)) || { echo "more tests with LibreOffice than cores ran at once"; fail=1; }
  (($(most offices) >= 2 || $2 == 1)) || { echo "the tests with LibreOffice did not run beside one another"; fail=1; }
}
# On one and on two of the processors this command may use.
cpus=($(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0))[:2])'))
run "${cpus[0]}" 1
if ((${#cpus[@]} == 2)); then
  run "${cpus[0]},${cpus[1]}" 2
fi
exit $fail
