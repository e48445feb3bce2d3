# Walks every screen at every size and checks the dumps:
# -DPEEKABOO=exe -DCHECK=layout_check -DSCENES=dir -DWALKS=dir of NAME.script
# "-DSCRIPTS=a;b" "-DSIZES=WxH;..." -DOUT=dir (emptied first; each walk's
# output is kept there as NAME-WxH.txt, and the report as report.txt)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(dumps)
foreach(size IN LISTS SIZES)
  foreach(name IN LISTS SCRIPTS)
    set(data ${OUT}/data-${name}-${size})
    execute_process(COMMAND ${PEEKABOO} --headless --script ${WALKS}/${name}.script --data-dir ${data}
                      --scenes ${SCENES} --window ${size}
                    OUTPUT_FILE ${OUT}/${name}-${size}.txt ERROR_VARIABLE err RESULT_VARIABLE rc)
    file(REMOVE_RECURSE ${data})
    if(NOT rc EQUAL 0)
      # The checker names the driver's error line; say which walk it was.
      message(STATUS "walk ${name} at ${size} ended with status ${rc} ${err}")
    endif()
    list(APPEND dumps ${OUT}/${name}-${size}.txt)
  endforeach()
endforeach()
execute_process(COMMAND ${CHECK} ${dumps} OUTPUT_FILE ${OUT}/report.txt RESULT_VARIABLE rc)
file(READ ${OUT}/report.txt report)
message("${report}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the layout rules are broken (the report above, kept in ${OUT}/report.txt)")
endif()
