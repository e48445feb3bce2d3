# Runs a script in a window under a virtual X screen, compares its output and
# checks the screenshot it took.
# -DXVFB_RUN=exe -DLIT="X;Y;MIN" (a pixel that must be lit) -DCOMMAND="exe;args" -DEXPECTED=file -DDATA_DIR=dir -DSHOT=name.png -DCHECK=png_check
file(REMOVE_RECURSE ${DATA_DIR})
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${COMMAND}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}\n${out}\n${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output differs\n--- got\n${out}--- expected\n${expected}\n${err}")
endif()
execute_process(COMMAND ${CHECK} ${DATA_DIR}/${SHOT} 1280 720 ${LIT} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "screenshot check failed: ${out}${err}")
endif()
message(STATUS "${out}")
