# Plays a scene in a window under a virtual X screen until the game quits by
# itself: the exit must be clean and the output must match a pattern.
# -DXVFB_RUN=exe -DCOMMAND="exe;args" -DDATA_DIR=dir -DPATTERN=regex
file(REMOVE_RECURSE ${DATA_DIR})
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${COMMAND}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}\n${out}\n${err}")
endif()
if(NOT out MATCHES "${PATTERN}")
  message(FATAL_ERROR "no line matching ${PATTERN}\n${out}\n${err}")
endif()
if(NOT EXISTS ${DATA_DIR}/last-run.log)
  message(FATAL_ERROR "no last-run.log in ${DATA_DIR}")
endif()
