# Conventions shared by every folder.
#
# kx_library(NAME [SHARED] DEPS dep...)
#   Builds every *.cpp directly in the current folder (not tests/) into library NAME,
#   with the project root as its include root, so headers are included as
#   "toolkit/scanner.h", "platform/dos/textout.h" and so on.
# kx_tests(NAME DEPS dep...)
#   Builds every tests/*.cpp of the current folder into one GoogleTest program NAME
#   and registers its tests with ctest. KX_TEST_DATA_DIR names the folder's tests/data.
# kx_program(NAME SOURCES src... DEPS dep...)
#   A thin program main over its library; lands in build/bin.

function(kx_library name)
  cmake_parse_arguments(A "SHARED" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(A_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

function(kx_tests name)
  if(NOT KX_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

function(kx_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# kx_fuzz(NAME SOURCE src DEPS dep...): a libFuzzer target; its seed corpus is
# tests/fuzz/corpus/NAME.
function(kx_fuzz name)
  cmake_parse_arguments(A "" "SOURCE" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${A_SOURCE})
  target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KX_FUZZ_TARGETS ${name})
endfunction()
