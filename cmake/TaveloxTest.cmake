# tavelox_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest executable; each test case is registered with CTest and runs
# with the executable's own folder as working directory, so fixtures are found
# through TAVELOX_TEST_DATA (the module's tests/data folder).
function(tavelox_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tavelox_test_support GTest::gtest GTest::gtest_main)
  # The tests of a module sit in its tests/ folder, called from the module's
  # CMakeLists or from one of their own.
  get_filename_component(here_name "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  if(here_name STREQUAL "tests")
    set(test_data "${CMAKE_CURRENT_SOURCE_DIR}/data")
  else()
    set(test_data "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  endif()
  target_compile_definitions(${T_NAME} PRIVATE TAVELOX_TEST_DATA="${test_data}")
  set(props "")
  if(T_LABELS)
    set(props PROPERTIES LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 ${props})
endfunction()
