# The sample's build refuses what names nothing: on a copy of sample/, a script that names a
# picture no table makes fails its compile step with the script's file and line, and a bad line
# of sounds.txt or of a picture table fails the configure, or the picture's own step, with its
# file and line; a choice picture or script that the scenario director's tables name and no table
# makes fails the tables' check with the table's row. Only the copy is configured (the other
# tools stand in as names) and only the one script, picture or check is built, so the test takes
# a few seconds.
#
#   cmake -DSAMPLE=<sample/> -DADVSCRIPT=<tamsel_advscript> -DPICGEN=<picgen>
#         -DSCENARIOCHECK=<scenariocheck> -DWORK=<scratch folder> -DGENERATOR=<generator>
#         -P name_check_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(COPY ${SAMPLE}/ DESTINATION ${WORK}/src/sample)
file(WRITE ${WORK}/src/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(name_check NONE)
add_executable(tamsel_advscript IMPORTED)
set_target_properties(tamsel_advscript PROPERTIES IMPORTED_LOCATION ${ADVSCRIPT})
add_executable(picgen IMPORTED)
set_target_properties(picgen PROPERTIES IMPORTED_LOCATION ${PICGEN})
add_executable(scenariocheck IMPORTED)
set_target_properties(scenariocheck PROPERTIES IMPORTED_LOCATION ${SCENARIOCHECK})
add_subdirectory(sample)
")

# The number of the line after the last of `file`.
function(name_check_next_line file out)
  file(READ ${file} text)
  string(REGEX MATCHALL "\n" breaks "${text}")
  list(LENGTH breaks count)
  math(EXPR next "${count} + 1")
  set(${out} ${next} PARENT_SCOPE)
endfunction()

# Runs the configure, and the build of `target` when given; sets ok and the output.
function(name_check_run target)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G ${GENERATOR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 AND target)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target ${target}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  string(REPLACE "\n" " " all "${out} ${err}")
  string(REGEX REPLACE " +" " " all "${all}")
  set(ok ${rc} PARENT_SCOPE)
  set(output "${all}" PARENT_SCOPE)
endfunction()

function(name_check_expect what needle)
  string(FIND "${output}" "${needle}" at)
  if(ok EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${what}: expected a failure saying \"${needle}\", got (exit ${ok}):\n${output}")
  endif()
endfunction()

# The untouched copy configures, its prologue compiles and the director's tables pass: the names
# are all made.
set(script ${WORK}/src/sample/scripts/ep_00_00_00.adv)
foreach(target game/scr/ep_00_00_00.txt sample_scenario_checked)
  name_check_run(${target})
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "the untouched sample does not build ${target}:\n${output}")
  endif()
endforeach()

# A picture named by no table, after the script's last line.
name_check_next_line(${script} bad_line)
file(APPEND ${script} "LoadSprite layer=200 file=chr\\nobody.bmp\n")
name_check_run(game/scr/ep_00_00_00.txt)
name_check_expect("a missing picture"
  "ep_00_00_00.adv:${bad_line}: LoadSprite file=chr\\nobody.bmp: the game folder will hold no chr\\nobody.bmp")
file(COPY ${SAMPLE}/scripts/ep_00_00_00.adv DESTINATION ${WORK}/src/sample/scripts)

# Bad sound lines: a word for the seconds, and a line short of its tone; each reported at its line.
name_check_next_line(${SAMPLE}/sounds.txt bad_line)
foreach(case "se\\bad.ogg ogg long 440|the seconds and tone of se\\bad.ogg are numbers"
              "se\\bad.ogg ogg 0.5|a sound line is name, kind")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 line)
  list(GET case 1 message)
  file(COPY ${SAMPLE}/sounds.txt DESTINATION ${WORK}/src/sample)
  file(APPEND ${WORK}/src/sample/sounds.txt "${line}\n")
  name_check_run("")
  name_check_expect("the sound line \"${line}\"" "sounds.txt:${bad_line}: ${message}")
endforeach()
file(COPY ${SAMPLE}/sounds.txt DESTINATION ${WORK}/src/sample)

# Bad picture lines: one short of its alpha fails the configure; a bad size fails the picture's
# own step. Each is reported at its table's line.
set(table ${WORK}/src/sample/pictures/title.txt)
name_check_next_line(${SAMPLE}/pictures/title.txt bad_line)
foreach(case "obj\\bad.bmp 10x10 1x1 #000000|title.txt:${bad_line}: a picture line needs name, size, grid, fill and alpha|"
              "obj\\bad.bmp 10xx10 1x1 #000000 -|title.txt:${bad_line}: bad size|game/obj/bad.bmp")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 line)
  list(GET case 1 message)
  list(GET case 2 target)
  file(COPY ${SAMPLE}/pictures/title.txt DESTINATION ${WORK}/src/sample/pictures)
  file(APPEND ${table} "${line}\n")
  name_check_run("${target}")
  name_check_expect("the picture line \"${line}\"" "${message}")
endforeach()
file(COPY ${SAMPLE}/pictures/title.txt DESTINATION ${WORK}/src/sample/pictures)

# The picture of the choice at step 5003 made by no table: the tables' check names the row.
file(READ ${SAMPLE}/pictures/confirm.txt text)
string(REGEX REPLACE "\nobj\\\\l000_005\\.bmp[^\n]*" "" text "${text}")
file(WRITE ${WORK}/src/sample/pictures/confirm.txt "${text}")
name_check_run(sample_scenario_checked)
name_check_expect("a choice picture no table makes"
  "scenario_tables.h: kScenarioChoices, the choice at step 5003: picture obj\\l000_005.bmp: the game folder will hold no obj\\l000_005.bmp")
file(REMOVE_RECURSE ${WORK})
