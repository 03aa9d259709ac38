# A step that throws ends the day as that step's failed check: status 1, the
# exception's message under the step's name, and every figure printed before
# it kept, though the output goes to a pipe. Never an abort.
execute_process(COMMAND ${MEETDAY} --athletes 300 --teachers 20 --plant cut-document
                RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 280)
set(wanted
  "4. every result typed, ranked, finals built, combined events scored: median"
  "total-score document of every class: median"
  "planted cut-document: the total-score document cut from"
  "FAILED documents: the step runs to its end\n  文档“")
foreach(text IN LISTS wanted)
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "meetday --plant cut-document: no \"${text}\" in its output")
  endif()
endforeach()
string(FIND "${out}" "已损坏，无法读取。" said)
string(FIND "${out}" "5. every document written" went)
if(NOT got STREQUAL "1" OR said EQUAL -1 OR NOT went EQUAL -1)
  message(SEND_ERROR "meetday --plant cut-document: status ${got} (wanted 1), stdout \"${out}\", stderr \"${err}\"")
endif()
