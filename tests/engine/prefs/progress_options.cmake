# peekaboo --export-progress / --import-progress between two data folders: the
# code and the file each carry the store whole, and a broken file is refused
# with the store left as it was.
# -DGAME=peekaboo -DDATA_DIR=scratch folder
file(REMOVE_RECURSE ${DATA_DIR})
file(MAKE_DIRECTORY ${DATA_DIR}/from)
set(store "{\"ints\": {\"TotalCoins\": 640, \"CurrentGun7\": 1}, \"floats\": {\"gunsFiller\": 0.5}}")
file(WRITE ${DATA_DIR}/from/prefs.json "${store}")

function(run expect_rc)
  execute_process(COMMAND ${GAME} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "${ARGN}: exit ${rc}, expected ${expect_rc}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_store dir)
  file(READ ${dir}/prefs.json got)
  string(JSON coins GET "${got}" ints TotalCoins)
  string(JSON owned GET "${got}" ints CurrentGun7)
  string(JSON filler GET "${got}" floats gunsFiller)
  if(NOT coins EQUAL 640 OR NOT owned EQUAL 1 OR NOT filler EQUAL 0.5)
    message(FATAL_ERROR "${dir}/prefs.json holds another store:\n${got}")
  endif()
endfunction()

# As a code on the output, kept in a file and read back elsewhere.
run(0 --export-progress --data-dir ${DATA_DIR}/from)
if(NOT out MATCHES "^PBH1-[A-Za-z0-9_-]+\n$")
  message(FATAL_ERROR "--export-progress printed no code: ${out}")
endif()
file(WRITE ${DATA_DIR}/code.txt "${out}")
run(0 --import-progress ${DATA_DIR}/code.txt --data-dir ${DATA_DIR}/by-code)
expect_store(${DATA_DIR}/by-code)

# As a progress file.
run(0 --export-progress ${DATA_DIR}/progress.json --data-dir ${DATA_DIR}/from)
run(0 --import-progress ${DATA_DIR}/progress.json --data-dir ${DATA_DIR}/by-file)
expect_store(${DATA_DIR}/by-file)

# A file cut short: refused, named, and the store it would have replaced stays.
file(READ ${DATA_DIR}/progress.json whole)
string(SUBSTRING "${whole}" 0 40 cut)
file(WRITE ${DATA_DIR}/cut.json "${cut}")
run(1 --import-progress ${DATA_DIR}/cut.json --data-dir ${DATA_DIR}/by-file)
if(NOT err MATCHES "cannot import .*cut.json: the file holds no progress of this game: it is not valid JSON; the store is unchanged")
  message(FATAL_ERROR "no clear refusal: ${err}")
endif()
expect_store(${DATA_DIR}/by-file)
