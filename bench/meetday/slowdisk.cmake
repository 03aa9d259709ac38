# The day on a disk whose every sync takes 25 ms (the preloaded slow disk):
# status 0, and the results' step waiting for its syncs longer than its
# limit of CPU time, by which it is judged.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_PRELOAD=${SLOWDISK} KZ_SYNC_DELAY_MS=25 ${MEETDAY} --athletes 300 --teachers 20
                RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 580)
if(NOT got STREQUAL "0")
  message(FATAL_ERROR "meetday on the slow disk: status ${got} (wanted 0), stdout \"${out}\", stderr \"${err}\"")
endif()
if(NOT out MATCHES "4\\. every result typed, ranked, finals built, combined events scored: median [0-9.]+ ms[^\n]*limit ([0-9]+) ms\\)\n[^\n]*, ([0-9]+)\\.[0-9]+ ms waited in syncs"
   OR NOT CMAKE_MATCH_2 GREATER CMAKE_MATCH_1)
  message(SEND_ERROR "meetday on the slow disk: the results did not wait for their syncs longer than their limit: \"${out}\"")
endif()
