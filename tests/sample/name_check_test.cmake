# The sample's build refuses what names nothing and tables that would play wrong: on a copy of
# sample/, a script that names a picture no table makes fails its compile step with the script's
# file and line; a bad line of sounds.txt or of a picture table fails the configure, or the
# picture's own step, with its file and line, and so does a picture made by two lines; and the
# scenario director's tables (a copy, compiled into the copy's scenariocheck) fail their check
# with each row that is wrong named by its line: a choice picture no table makes, a step taken by
# two rows, a step no row takes, and a story script no row plays. Only the copy is configured
# (the other tools stand in as names) and only the one script, picture or check is built, so the
# test takes a few seconds.
#
#   cmake -DSOURCE=<the project's source> -DADVSCRIPT=<tamsel_advscript> -DPICGEN=<picgen>
#         -DCXX=<C++ compiler> -DWORK=<scratch folder> -DGENERATOR=<generator>
#         -P name_check_test.cmake
cmake_minimum_required(VERSION 3.25)

set(SAMPLE ${SOURCE}/sample)
set(TABLES ${WORK}/src/src/game/scenario_tables.h)
file(REMOVE_RECURSE ${WORK})
file(COPY ${SAMPLE}/ DESTINATION ${WORK}/src/sample)
file(COPY ${SOURCE}/src/game/scenario_tables.h DESTINATION ${WORK}/src/src/game)
file(WRITE ${WORK}/src/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(name_check CXX)
set(CMAKE_CXX_STANDARD 20)
add_executable(tamsel_advscript IMPORTED)
set_target_properties(tamsel_advscript PROPERTIES IMPORTED_LOCATION ${ADVSCRIPT})
add_executable(picgen IMPORTED)
set_target_properties(picgen PROPERTIES IMPORTED_LOCATION ${PICGEN})
add_library(tamsel_options INTERFACE)
target_include_directories(tamsel_options INTERFACE ${WORK}/src/src)
add_subdirectory(${SOURCE}/tools/scenariocheck scenariocheck)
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

# The line number of the first line of `file` that holds `text` after the first one holding
# `after` (the whole file when `after` is empty).
function(name_check_line_of file text after out)
  file(READ ${file} whole)
  set(from 0)
  if(after)
    string(FIND "${whole}" "${after}" from)
    string(LENGTH "${after}" n)
    math(EXPR from "${from} + ${n}")
  endif()
  string(SUBSTRING "${whole}" ${from} -1 rest)
  string(FIND "${rest}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} holds no \"${text}\"")
  endif()
  math(EXPR at "${from} + ${at}")
  string(SUBSTRING "${whole}" 0 ${at} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks count)
  math(EXPR line "${count} + 1")
  set(${out} ${line} PARENT_SCOPE)
endfunction()

# Runs the configure, and the build of `target` when given; sets ok and the output.
function(name_check_run target)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX}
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

# Bad picture lines: one short of its alpha, and one making a picture another table makes, fail
# the configure; a bad size fails the picture's own step. Each is reported at its table's line.
set(table ${WORK}/src/sample/pictures/title.txt)
name_check_next_line(${SAMPLE}/pictures/title.txt bad_line)
name_check_line_of(${SAMPLE}/pictures/confirm.txt "obj\\l000_005.bmp" "" made_line)
foreach(case "obj\\bad.bmp 10x10 1x1 #000000|title.txt:${bad_line}: a picture line needs name, size, grid, fill and alpha|"
              "obj\\l000_005.bmp 10x10 1x1 #000000 -|title.txt:${bad_line}: obj\\l000_005.bmp is made by ${WORK}/src/sample/pictures/confirm.txt:${made_line} already|"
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
name_check_line_of(${TABLES} "{5003, " "" choice_line)
name_check_run(sample_scenario_checked)
name_check_expect("a choice picture no table makes"
  "scenario_tables.h:${choice_line}: kScenarioChoices, the choice at step 5003: picture obj\\l000_005.bmp: the game folder will hold no obj\\l000_005.bmp")
file(COPY ${SAMPLE}/pictures/confirm.txt DESTINATION ${WORK}/src/sample/pictures)

# Tables that would play wrong, all in one build of the check: a run written twice (the second
# is never played), a run that goes on over a choice's step (the choice is never asked), a run on
# a choice's result step (the option taken is never read), a run that leads to a step no row
# takes (the story stops), and a story script no row plays. Each is named at its row's line in
# the tables, with the lines of both rows of a step taken twice.
file(READ ${TABLES} text)
foreach(edit
    [[      {1010, {"01_04_02"}, 1030},
|      {1010, {"01_04_02"}, 1030},
      {1010, {"01_04_02"}, 1030},  // twice
]]
    [[{1090, {"01_08_00", "01_09_00"}, 1092}|{1090, {"01_08_00", "01_09_00", "01_09_00"}, 1092}]]
    [[      {5060, {"05_04_02"}, 5061},
|      {5060, {"05_04_02"}, 5061},
      {5004, {"05_04_02"}, 5061},  // on the result
]]
    [[{2040, {"02_05_01"}, 2041}|{2040, {"02_05_01"}, 2043}]])
  string(FIND "${edit}" "|" bar)
  string(SUBSTRING "${edit}" 0 ${bar} from)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${edit}" ${bar} -1 to)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the tables hold no \"${from}\"")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
endforeach()
file(WRITE ${TABLES} "${text}")
file(WRITE ${WORK}/src/sample/scripts/ep_01_99_00.adv "ShowMsgWindow\n")
name_check_line_of(${TABLES} "{1010, " "" first_1010)
name_check_line_of(${TABLES} "// twice" "" second_1010)
name_check_line_of(${TABLES} "{1090, " "" run_1090)
name_check_line_of(${TABLES} "{1092, " "kScenarioChoices[]" choice_1092)
name_check_line_of(${TABLES} "// on the result" "" run_5004)
name_check_line_of(${TABLES} "{5003, " "kScenarioChoices[]" choice_5003)
name_check_line_of(${TABLES} "{2040, " "" run_2040)
name_check_run(sample_scenario_checked)
set(twice "rows, and the director plays only the first:")
foreach(needle
    "scenario_tables.h:${second_1010}: step 1010 is taken by 2 ${twice} ScenarioPlayRuns(), the run from step 1010 (line ${first_1010}); ScenarioPlayRuns(), the run from step 1010 (line ${second_1010})"
    "scenario_tables.h:${choice_1092}: step 1092 is taken by 2 ${twice} ScenarioPlayRuns(), the run from step 1090 (line ${run_1090}); kScenarioChoices, the choice at step 1092 (line ${choice_1092})"
    "scenario_tables.h:${choice_5003}: step 5004 is taken by 2 ${twice} ScenarioPlayRuns(), the run from step 5004 (line ${run_5004}); kScenarioChoices, the result of the choice at step 5003 (line ${choice_5003})"
    "scenario_tables.h:${run_2040}: ScenarioPlayRuns(), the run from step 2040 leads to step 2043, which no row takes: the story stops there"
    "scenario_tables.h: no row plays the story script scr\\ep_01_99_00.txt")
  name_check_expect("tables that would play wrong" "${needle}")
endforeach()
file(REMOVE_RECURSE ${WORK})
