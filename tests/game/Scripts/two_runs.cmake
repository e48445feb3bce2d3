# Runs two driver scripts one after the other on one data folder (emptied
# first), as a game closed and started again, and compares each run's output
# with its expected file.
# -DGAME=exe -DSCENES=dir -DDATA_DIR=dir -DFIRST=script -DFIRST_EXPECTED=file
# -DSECOND=script -DSECOND_EXPECTED=file
file(REMOVE_RECURSE ${DATA_DIR})
foreach(run FIRST SECOND)
  execute_process(COMMAND ${GAME} --headless --script ${${run}} --data-dir ${DATA_DIR} --scenes ${SCENES}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  file(READ ${${run}_EXPECTED} expected)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${run} run: exit status ${rc}\n${out}\n${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${run} run: output differs\n--- got\n${out}--- expected\n${expected}")
  endif()
endforeach()
