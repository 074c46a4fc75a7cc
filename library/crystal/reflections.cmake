# The reflections module: reflection records, reciprocal asymmetric units,
# equivalence and absences, list generation, the search of reflection
# conditions and the reflection reports.
add_library(tavelox_reflections STATIC
  ${CMAKE_CURRENT_LIST_DIR}/reflections_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflections_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflections_conditions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflections_reports.cpp)
target_include_directories(tavelox_reflections PUBLIC ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(tavelox_reflections PUBLIC tavelox_crystal tavelox_symmetry tavelox_spacegroups
                      tavelox_foundations)

tavelox_add_test(NAME crystal_reflections_tests
  SOURCES
    tests/test_reflections_support.cpp
    tests/test_reflections_reference.cpp
    tests/test_reflections_core.cpp
    tests/test_reflections_lists.cpp
    tests/test_reflections_conditions.cpp
    tests/test_reflections_reports.cpp
  LIBS tavelox_reflections)
