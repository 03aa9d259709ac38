# meetday's command line, case by case: the arguments, the status it must end
# with, and a text its output (stdout for status 0, stderr otherwise) must
# hold. No case may run the day: nothing may reach the meet's first step.
set(cases
  "--help|0|Usage: meetday"
  "-h|0|Usage: meetday"
  "--athletes,300,--help|0|--plant KIND"
  "--bogus|2|meetday: --bogus: unknown option"
  "--athletes,300,--keep,extra|2|meetday: extra: unknown option"
  "--athletes|2|meetday: --athletes: unknown option or wrong value"
  "--athletes,abc|2|meetday: --athletes abc: unknown option or wrong value"
  "--teachers,0|2|meetday: --teachers 0: unknown option or wrong value"
  "--plant|2|meetday: --plant: unknown option"
  "--plant,bogus|2|meetday: --plant bogus: unknown option or wrong value"
  "--help,--bogus|2|Usage: meetday")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 arguments)
  list(GET parts 1 status)
  list(GET parts 2 text)
  string(REPLACE "," ";" arguments "${arguments}")
  execute_process(COMMAND ${MEETDAY} ${arguments} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(status EQUAL 0)
    set(said "${out}")
  else()
    set(said "${err}")
  endif()
  string(FIND "${said}" "${text}" at)
  string(FIND "${out}${err}" "the meet through the wizard" ran)
  if(NOT got STREQUAL status OR at EQUAL -1 OR NOT ran EQUAL -1)
    message(SEND_ERROR "meetday ${arguments}: status ${got} (wanted ${status}), stdout \"${out}\", stderr \"${err}\" (wanted \"${text}\")")
  endif()
endforeach()
