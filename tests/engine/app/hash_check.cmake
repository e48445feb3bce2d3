# The full scripted cycle's hash: the same for two runs with one seed, another
# with another seed or with one line of the script changed.
#   -DPEEKABOO=exe -DSCENES=dir -DSCRIPT=file -DWORK=dir
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${SCRIPT} text)
string(REPLACE "wait 9\n" "wait 8\n" changed "${text}")
if(changed STREQUAL text)
  message(FATAL_ERROR "the script has no 'wait 9' line to change")
endif()
file(WRITE ${WORK}/changed.script "${changed}")

function(run_hash name script seed out)
  execute_process(COMMAND ${PEEKABOO} --headless --hash --script ${script} --seed ${seed}
                    --data-dir ${WORK}/${name} --scenes ${SCENES}
                  OUTPUT_VARIABLE output RESULT_VARIABLE rc)
  string(REGEX MATCH "# hash [0-9a-f]+\n$" hash "${output}")
  if(NOT rc EQUAL 0 OR hash STREQUAL "")
    message(FATAL_ERROR "${name}: exit ${rc}, no hash line at the end\n${output}")
  endif()
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

run_hash(first ${SCRIPT} 1 first)
run_hash(again ${SCRIPT} 1 again)
run_hash(seed2 ${SCRIPT} 2 seed2)
run_hash(changed ${WORK}/changed.script 1 changed)
if(NOT first STREQUAL again)
  message(FATAL_ERROR "two runs with one seed: ${first} and ${again}")
endif()
if(first STREQUAL seed2)
  message(FATAL_ERROR "seeds 1 and 2 give one hash: ${first}")
endif()
if(first STREQUAL changed)
  message(FATAL_ERROR "a changed line gives the same hash: ${first}")
endif()
