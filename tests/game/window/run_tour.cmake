# Runs tour.script in a window under a virtual X screen and checks what each
# screenshot shows.
# -DXVFB_RUN=exe -DCOMMAND="exe;args" -DDATA_DIR=dir -DCHECK=png_check
file(REMOVE_RECURSE ${DATA_DIR})
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${COMMAND}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}\n${out}\n${err}")
endif()
# The race came up after the level: the rotation and the scene reload worked in a window.
if(NOT out MATCHES "# active GamePlay/RunnerRace=1")
  message(FATAL_ERROR "the race did not start\n${out}\n${err}")
endif()

function(check shot)
  execute_process(COMMAND ${CHECK} ${DATA_DIR}/${shot}.png 1280 720 ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "screenshot ${shot}: ${o}${e}")
  endif()
  message(STATUS "${o}")
endfunction()

check(splash)
check(menu)
# The security camera's grain over the house: a patch of plain ground is speckled.
check(intro --noisy 600 300 24)
# The pause button's purple in the top left corner (beside its label), over the lit house.
check(seeking --colour 30 30 90 42 130 10)
# The complete panel's pale pink window, by its right-hand edge.
check(complete --colour 1225 280 255 244 248 10)
# The race's sky, lit.
check(race 640 60 450)
