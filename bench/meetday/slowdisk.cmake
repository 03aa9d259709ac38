# The day on a disk whose every sync takes 25 ms (the preloaded slow disk):
# status 0, the disk's sync time measured at its start, and the results'
# step waiting for its syncs longer than its limit of 20 s, which it is
# judged beyond.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_PRELOAD=${SLOWDISK} KZ_SYNC_DELAY_MS=25 ${MEETDAY} --athletes 300 --teachers 20
                RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 580)
if(NOT got STREQUAL "0")
  message(FATAL_ERROR "meetday on the slow disk: status ${got} (wanted 0), stdout \"${out}\", stderr \"${err}\"")
endif()
if(NOT out MATCHES "a sync of the data file's disk: median ([0-9]+)\\.[0-9]+ ms" OR CMAKE_MATCH_1 LESS 25)
  message(SEND_ERROR "meetday on the slow disk: no sync time of at least 25 ms measured at its start: \"${out}\"")
endif()
if(NOT out MATCHES "4\\. every result typed, ranked, finals built, combined events scored: median [0-9.]+ ms[^\n]*\n  ([0-9]+) syncs \\([^)]*\\), ([0-9]+)\\.[0-9]+ ms waited in them"
   OR CMAKE_MATCH_2 LESS 20000)
  message(SEND_ERROR "meetday on the slow disk: the results did not wait 20 s for their syncs: \"${out}\"")
endif()
