# Every benchmark program's command line: --help and -h print its usage and
# end it with status 0; an option it does not know is refused with status 2
# and the usage on stderr. Neither runs anything: the usage is all it prints.
#   cmake -DPROGRAMS="path|path|..." -P options.cmake
string(REPLACE "|" ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  foreach(case "--help|0" "-h|0" "--no-such-option|2")
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 argument)
    list(GET parts 1 status)
    execute_process(COMMAND ${program} ${argument} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT 30)
    # The usage first; a refusal's line, naming the argument, before it.
    if(status EQUAL 0)
      set(said "${out}")
      set(rest "${err}")
      set(first "Usage: ${name}")
    else()
      set(said "${err}")
      set(rest "${out}")
      set(first "${name}: ${argument}: unknown option")
    endif()
    string(FIND "${said}" "${first}" at)
    string(FIND "${said}" "Usage: ${name}" usage)
    if(NOT got STREQUAL status OR NOT at EQUAL 0 OR usage EQUAL -1 OR NOT rest STREQUAL "")
      message(SEND_ERROR "${name} ${argument}: status ${got} (wanted ${status}), stdout \"${out}\", stderr \"${err}\"")
    endif()
  endforeach()
endforeach()
list(LENGTH programs count)
message(STATUS "${count} programs")
