# The same seeking frame at the lowest and the top quality level (picked from
# the memory the device reports), compared: the top level's shadows darken a
# share of the picture the lowest level leaves lit.
# -DXVFB_RUN=exe -DTIMER=frame_timer -DSCRIPT=file -DSCENES=dir -DDATA_DIR=dir -DSHADE=png_shade
file(REMOVE_RECURSE ${DATA_DIR})
file(READ ${SCRIPT} body)
foreach(level low top)
  if(level STREQUAL "low")
    set(memory 1024)
  else()
    set(memory 4096)
  endif()
  file(WRITE ${DATA_DIR}/${level}.script "memory ${memory}\n${body}")
  # The frames before the seeking phase run undrawn.
  execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${TIMER} --script ${DATA_DIR}/${level}.script
                    --data-dir ${DATA_DIR}/${level} --scenes ${SCENES} --draw-from 2300
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${DATA_DIR}/${level}/seeking.png)
    message(FATAL_ERROR "the ${level} level's run failed (${rc})\n${out}\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${SHADE} ${DATA_DIR}/top/seeking.png ${DATA_DIR}/low/seeking.png 2 1.5
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the top level does not shadow what the lowest leaves lit: ${out}${err}")
endif()
message(STATUS "${out}")
