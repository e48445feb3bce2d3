# Runs a driver script and compares what it prints with an expected file.
# -DCOMMAND="exe;args" -DEXPECTED=file -DEXIT=status [-DDATA_DIR=dir, emptied first]
if(DATA_DIR)
  file(REMOVE_RECURSE ${DATA_DIR})
endif()
execute_process(COMMAND ${COMMAND} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(READ ${EXPECTED} expected)
if(NOT "${rc}" STREQUAL "${EXIT}")
  message(FATAL_ERROR "exit status ${rc}, expected ${EXIT}\n${out}\n${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output differs\n--- got\n${out}--- expected\n${expected}")
endif()
