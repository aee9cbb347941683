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
if(TAMSEL_WERROR)
  target_compile_options(tamsel_options INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O3 reports impossible overlaps and overflows inside inlined std::string and
  # std::vector copies.
  target_compile_options(tamsel_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict -Wno-stringop-overflow>)
endif()
if(TAMSEL_SANITIZE)
  target_compile_options(tamsel_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tamsel_options INTERFACE -fsanitize=address,undefined)
endif()
if(TAMSEL_TSAN)
  target_compile_options(tamsel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tamsel_options INTERFACE -fsanitize=thread)
endif()
if(TAMSEL_FUZZ)
  target_compile_options(tamsel_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(tamsel_options INTERFACE -fsanitize=address,undefined)
endif()
target_link_libraries(tamsel_options INTERFACE Threads::Threads)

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
include(GoogleTest)
function(tamsel_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/test_process.cpp)
  target_link_libraries(${name} PRIVATE tamsel_options ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "TAMSEL_BACKEND=headless;TAMSEL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endfunction()
