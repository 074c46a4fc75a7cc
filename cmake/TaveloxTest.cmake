# tavelox_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [DATA <folder>] [LABELS <labels...>]
#                  [LOOP_SOURCES <files...>])
# One GoogleTest executable; each test case is registered with CTest and runs
# with the executable's own folder as working directory. DATA names the
# module's fixture folder (tests/data/<prefix>, relative to the calling
# CMakeLists); the tests reach it through TAVELOX_TEST_DATA. The main comes
# from tavelox_test_support, whose listener resets every registered module
# state before each test, so the cases pass in any order.
#
# Test sources are most of the build's compile time and little of its run
# time (the code under test is compiled with the build's own flags), so in the
# optimised builds they are compiled with -Og and line tables only, and all of
# them share the precompiled GoogleTest header of tavelox_test_support.
#
# The sanitizer build checks the code under test at its own -O1 and compiles
# the test sources at -O0, where the instrumented test macros compile more
# than twice as fast. A few test sources do heavy work in their own loops
# (reference transforms, brute-force covers, whole-table sweeps), which run
# many times slower unoptimised under the sanitizers: those, named by
# LOOP_SOURCES (a subset of SOURCES), keep -O1 there, without the shared
# precompiled header, which is built at -O0.

# The compile flags of test sources; the precompiled header is built with them.
function(tavelox_test_compile_flags target)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  target_compile_options(${target} PRIVATE $<${optimised}:-Og> $<${optimised}:-g1>)
  if(TAVELOX_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
endfunction()

function(tavelox_add_test)
  cmake_parse_arguments(T "" "NAME;DATA" "SOURCES;LIBS;LABELS;LOOP_SOURCES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  foreach(source IN LISTS T_LOOP_SOURCES)
    if(NOT source IN_LIST T_SOURCES)
      message(FATAL_ERROR "tavelox_add_test(${T_NAME}): LOOP_SOURCES names ${source}, which is not one of its SOURCES")
    endif()
  endforeach()
  if(TAVELOX_SANITIZE AND T_LOOP_SOURCES)
    set_source_files_properties(${T_LOOP_SOURCES} TARGET_DIRECTORY ${T_NAME}
      PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Debug>:-O1>" SKIP_PRECOMPILE_HEADERS ON)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tavelox_test_support GTest::gtest)
  tavelox_test_compile_flags(${T_NAME})
  target_precompile_headers(${T_NAME} REUSE_FROM tavelox_test_support)
  if(T_DATA)
    get_filename_component(test_data "${T_DATA}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT IS_DIRECTORY "${test_data}")
      message(FATAL_ERROR "tavelox_add_test(${T_NAME}): no data folder ${test_data}")
    endif()
    target_compile_definitions(${T_NAME} PRIVATE TAVELOX_TEST_DATA="${test_data}")
  endif()
  set(props "")
  if(T_LABELS)
    set(props PROPERTIES LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 ${props})
  set_property(GLOBAL APPEND PROPERTY TAVELOX_TEST_PROGRAMS ${T_NAME})
endfunction()
