# Build conventions shared by every target of the tree.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

add_library(tamsel_options INTERFACE)
target_include_directories(tamsel_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(tamsel_options INTERFACE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Narrow literals hold the same Shift-JIS bytes as the data files.
  target_compile_options(tamsel_options INTERFACE -finput-charset=UTF-8 -fexec-charset=CP932
    -Wno-multichar -Wno-class-memaccess)
else()
  # clang only knows UTF-8 execution text; such builds (fuzzing) keep literals in UTF-8.
  target_compile_definitions(tamsel_options INTERFACE TAMSEL_LITERALS_UTF8=1)
  target_compile_options(tamsel_options INTERFACE -Wno-multichar -Wno-invalid-source-encoding)
endif()
if(TAMSEL_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In a batch every source is an included file, and g++ then takes a class that uses a
  # file-local type for one declared in a header.
  target_compile_options(tamsel_options INTERFACE -Wno-subobject-linkage)
endif()
if(TAMSEL_WERROR)
  target_compile_options(tamsel_options INTERFACE -Werror)
endif()
if(TAMSEL_SANITIZE)
  # After the sanitizers, so that it holds: a test program's own code leaves out three checks
  # (see tamsel_test).
  target_compile_options(tamsel_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
                         $<$<BOOL:$<TARGET_PROPERTY:TAMSEL_TEST_PROGRAM>>:-fno-sanitize=vptr,null,alignment>)
  target_link_options(tamsel_options INTERFACE -fsanitize=address,undefined)
  # Fixed-address programs: the test run starts the test programs, the player and the data
  # tools hundreds of times, and a position-independent program of this size spends much of
  # each start in the loader's relocations.
  target_link_options(tamsel_options INTERFACE -no-pie)
  target_sources(tamsel_options INTERFACE
                 $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp>)
endif()
if(TAMSEL_TSAN)
  target_compile_options(tamsel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tamsel_options INTERFACE -fsanitize=thread)
endif()
if(TAMSEL_FUZZ)
  if(TAMSEL_FUZZ_SANITIZE)
    target_compile_options(tamsel_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(tamsel_options INTERFACE -fsanitize=address,undefined)
  else()
    # The coverage callbacks come with libFuzzer's runtime in every program.
    target_compile_options(tamsel_options INTERFACE -fsanitize=fuzzer-no-link)
    target_link_options(tamsel_options INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()
target_link_libraries(tamsel_options INTERFACE Threads::Threads)
# A program loads only the shared libraries it calls: the tools that make the sample's data start
# hundreds of times a build, and without this each loaded every library of the player.
target_link_options(tamsel_options INTERFACE -Wl,--as-needed)
# mold links the large sanitizer programs several times faster than ld; ld where it is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold TAMSEL_HAS_MOLD)
if(TAMSEL_HAS_MOLD)
  target_link_options(tamsel_options INTERFACE -fuse-ld=mold)
endif()

# tamsel_library(NAME DIRS dir... [DEPS target...] [PKG pkgconfig-module...])
# A library made of every .cpp below the given folders of src/. A folder may gain files
# without touching any CMake file.
function(tamsel_library name)
  cmake_parse_arguments(A "" "" "DIRS;DEPS;PKG;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${d}/*.cpp ${PROJECT_SOURCE_DIR}/src/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_link_libraries(${name} ${scope} tamsel_options ${A_DEPS} ${A_LIBS})
  foreach(p ${A_PKG})
    string(MAKE_C_IDENTIFIER ${p} id)
    pkg_check_modules(PKG_${id} REQUIRED IMPORTED_TARGET ${p})
    target_link_libraries(${name} ${scope} PkgConfig::PKG_${id})
  endforeach()
endfunction()

# Adds every sub-folder that has its own CMakeLists.txt.
function(tamsel_add_subdirs dir)
  file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${dir}/*)
  foreach(c ${children})
    if(IS_DIRECTORY ${c} AND EXISTS ${c}/CMakeLists.txt)
      add_subdirectory(${c})
    endif()
  endforeach()
endfunction()

# tamsel_test(NAME SOURCES... LIBS target...): a GoogleTest program registered with CTest.
# Each process of it keeps its named shared blocks and mutexes to itself and, unless told
# otherwise, takes the headless backend (tests/test_process.cpp).
#
# With TAMSEL_TEST_SHARDS on (the README's test command) a program is registered as a few
# shards, each one process running its share of the program's tests (GoogleTest sharding):
# a process of a sanitizer build costs about a second to start and to check for leaks at its
# end, which one process per test paid some 800 times. Otherwise every test is a CTest test of
# its own, for picking tests by name.
option(TAMSEL_TEST_SHARDS "Register each test program as a few sharded processes" OFF)
set(TAMSEL_TESTS_PER_SHARD 16 CACHE STRING "About how many tests one shard runs")
include(GoogleTest)
# SHARDS n overrides the count for a program whose tests are long (each starts players).
function(tamsel_test name)
  cmake_parse_arguments(A "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/test_process.cpp)
  if(TAMSEL_SANITIZE)
    # A test's own code is thin (it drives the libraries, built as configured) and unoptimised
    # it compiles in half the time; the sanitizers check it all the same, but for the three
    # undefined-behaviour checks that cost a third of its compile time (the test macros are
    # member calls and pointer reads through and through) and find nothing the libraries' own
    # checks and the address checker do not: a null pointer read there faults all the same.
    target_compile_options(${name} PRIVATE -O0)
    set_target_properties(${name} PROPERTIES TAMSEL_TEST_PROGRAM ON)
  endif()
  target_link_libraries(${name} PRIVATE tamsel_options ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env "TAMSEL_BACKEND=headless;TAMSEL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  if(NOT TAMSEL_TEST_SHARDS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "${env}")
    return()
  endif()
  # The number of shards follows the tests written in the sources (parameterised ones count once).
  set(count 0)
  foreach(src ${A_SOURCES})
    get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(STRINGS ${src} tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH tests n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  math(EXPR shards "(${count} + ${TAMSEL_TESTS_PER_SHARD} - 1) / ${TAMSEL_TESTS_PER_SHARD}")
  if(A_SHARDS)
    set(shards ${A_SHARDS})
  endif()
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}/${i} COMMAND ${name})
    set_tests_properties(${name}/${i} PROPERTIES ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()
