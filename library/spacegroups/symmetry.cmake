# The space-group symmetry module: record and module state, operator texts,
# primitives, rotation tables, element symbols, Hall and Hermann-Mauguin parsers.
add_library(tavelox_symmetry STATIC
  symmetry_record.cpp
  symmetry_optext.cpp
  symmetry_primitives.cpp
  symmetry_rotations.cpp
  symmetry_hall.cpp
  symmetry_hm.cpp
  symmetry_elements.cpp)
target_include_directories(tavelox_symmetry PUBLIC ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(tavelox_symmetry PUBLIC tavelox_spacegroups tavelox_foundations)

# Fixtures in tests/data/symmetry (see scripts/sym1_fixtures.py).
tavelox_add_test(NAME symmetry_tests
  SOURCES
    tests/test_symmetry_support.cpp
    tests/test_symmetry_record.cpp
    tests/test_symmetry_optext.cpp
    tests/test_symmetry_primitives.cpp
    tests/test_symmetry_rotations.cpp
    tests/test_symmetry_hall.cpp
    tests/test_symmetry_hm.cpp
    tests/test_symmetry_elements.cpp
    tests/test_operator_fixed_points.cpp
  LIBS tavelox_symmetry)
