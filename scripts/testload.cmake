# What a test takes of the machine, for the test command's scheduler
# (scripts/ctest.sh gives it one core and one LibreOffice slot per processor
# and six waiting slots): a test that computes holds a core while it runs;
# one that mostly waits (for timeouts, for other programs, on a slow disk)
# holds a waiting slot instead and runs beside those that compute.
# OFFICE: the test starts LibreOffice, and holds a LibreOffice slot as well.
# A start computes hard for seconds: many at once on a few cores each take
# so long that they pass the bound the program gives a start.
# COST (seconds, roughly) starts the longest first, so that none of them is
# left running alone at the end. Every test declares one or the other, and
# every OFFICE test its COST (its LibreOffice slot is scarce): tests/layering
# checks it.
#   kz_test_load(test [WAITS] [OFFICE] [COST seconds])
function(kz_test_load name)
  cmake_parse_arguments(L "WAITS;OFFICE" "COST" "" ${ARGN})
  if(L_WAITS)
    set_property(TEST ${name} APPEND PROPERTY LABELS waits)
    set(takes waits:1)
  else()
    set(takes cores:1)
  endif()
  if(L_OFFICE)
    set_property(TEST ${name} APPEND PROPERTY LABELS office)
    string(APPEND takes ",offices:1")
  endif()
  set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS ${takes})
  if(L_COST)
    set_tests_properties(${name} PROPERTIES COST ${L_COST})
  endif()
endfunction()
