# tavelox_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [DATA <folder>] [LABELS <labels...>])
# One GoogleTest executable; each test case is registered with CTest and runs
# with the executable's own folder as working directory. DATA names the
# module's fixture folder (tests/data/<prefix>, relative to the calling
# CMakeLists); the tests reach it through TAVELOX_TEST_DATA. The main comes
# from tavelox_test_support, whose listener resets every registered module
# state before each test, so the cases pass in any order.
function(tavelox_add_test)
  cmake_parse_arguments(T "" "NAME;DATA" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tavelox_test_support GTest::gtest)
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
