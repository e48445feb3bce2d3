# Runs a script in a window at a phone's upright size and at a desktop's,
# online, and checks each screenshot for the look of its state with the checks
# of a file of check() calls, at points taken from the widgets dump of the same
# screens (each run's output stays beside its pictures as SIZE.txt).
# -DXVFB_RUN=exe -DPEEKABOO=exe -DSCRIPT=file -DCHECKS=file -DSCENES=dir -DDATA_DIR=dir -DCHECK=png_check
function(check size shot)
  string(REPLACE "x" ";" wh ${size})
  execute_process(COMMAND ${CHECK} ${DATA_DIR}/${size}/${shot}.png ${wh} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${size} ${shot}: ${o}${e}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${DATA_DIR})
foreach(size 390x844 1280x720)
  file(REMOVE_RECURSE ${DATA_DIR}/${size})
  execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 2000x1200x24"
                    ${PEEKABOO} --window ${size} --script ${SCRIPT} --scenes ${SCENES} --data-dir ${DATA_DIR}/${size}
                  OUTPUT_FILE ${DATA_DIR}/${size}.txt ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(READ ${DATA_DIR}/${size}.txt out)
    message(FATAL_ERROR "${size}: exit status ${rc}\n${out}\n${err}")
  endif()
endforeach()

include(${CHECKS})
