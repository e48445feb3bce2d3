# Plays report_session.script into an empty data folder, writes the report of
# its analytics log and checks the figures the session must show: the level
# funnel, the rewarded outcomes and the daily day claimed.
# -DGAME=exe -DSCENES=dir -DSCRIPT=file -DDATA_DIR=dir
file(REMOVE_RECURSE ${DATA_DIR})
execute_process(COMMAND ${GAME} --headless --script ${SCRIPT} --data-dir ${DATA_DIR} --scenes ${SCENES}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "the session ended with ${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ${GAME} --report ${DATA_DIR} ${DATA_DIR}/report.html
                ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "--report ended with ${rc}\n${err}")
endif()
file(READ ${DATA_DIR}/report.html page)
foreach(want
    "<tr data-level=\"1\"><td>1</td><td data-k=\"starts\">1</td><td data-k=\"wins\">1</td><td data-k=\"fails\">0</td><td data-k=\"revives\">0</td>"
    "<tr data-level=\"2\"><td>2</td><td data-k=\"starts\">1</td><td data-k=\"wins\">0</td><td data-k=\"fails\">1</td><td data-k=\"revives\">1</td>"
    "id=\"rewarded-rewarded\">2<" "id=\"rewarded-skipped\">1<" "id=\"rewarded-failed\">0<"
    "<tr data-day=\"1\"><td>1</td><td data-k=\"claims\">1</td>")
  string(FIND "${page}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the report lacks ${want}\n${page}")
  endif()
endforeach()
# Exactly those two levels.
string(REGEX MATCHALL "<tr data-level=" rows "${page}")
list(LENGTH rows n)
if(NOT n EQUAL 2)
  message(FATAL_ERROR "the funnel has ${n} levels, not 2")
endif()
