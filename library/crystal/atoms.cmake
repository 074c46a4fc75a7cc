# The atoms module: atom records and lists, list operations over a space group,
# site-symmetry constraints of tensors, the binary atom-list block and report.
add_library(tavelox_atoms STATIC
  ${CMAKE_CURRENT_LIST_DIR}/atoms_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atoms_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atoms_constraints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atoms_io.cpp)
target_include_directories(tavelox_atoms PUBLIC ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(tavelox_atoms PUBLIC tavelox_crystal tavelox_symmetry_more tavelox_symmetry_build tavelox_symmetry tavelox_foundations)

tavelox_add_test(NAME crystal_atoms_tests
  SOURCES
    tests/test_atoms_support.cpp
    tests/test_atoms_records.cpp
    tests/test_atoms_operations.cpp
    tests/test_atoms_constraints.cpp
    tests/test_atoms_io.cpp
  LIBS tavelox_atoms)
