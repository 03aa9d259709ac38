# What a test takes of the machine, for the test command's scheduler
# (scripts/ctest.sh gives it one core per processor and six waiting slots): a
# test that computes holds a core while it runs; one that mostly waits (for
# timeouts, for other programs, on a slow disk) holds a waiting slot instead
# and runs beside those that compute.
# COST (seconds, roughly) starts the longest first, so that none of them is
# left running alone at the end. Every test declares one or the other:
# tests/layering checks it.
#   kz_test_load(test [WAITS] [COST seconds])
function(kz_test_load name)
  cmake_parse_arguments(L "WAITS" "COST" "" ${ARGN})
  if(L_WAITS)
    set_property(TEST ${name} APPEND PROPERTY LABELS waits)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS waits:1)
  else()
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS cores:1)
  endif()
  if(L_COST)
    set_tests_properties(${name} PROPERTIES COST ${L_COST})
  endif()
endfunction()
