# Building space groups: centring completion, reduced operator sets,
# generators, identification, Laue class, Set_SpaceGroup, report, binary block.
add_library(tavelox_symmetry_build STATIC
  symmetry_centring.cpp
  symmetry_generators.cpp
  symmetry_laue.cpp
  symmetry_identify.cpp
  symmetry_set.cpp
  symmetry_report.cpp
  symmetry_block.cpp)
target_include_directories(tavelox_symmetry_build PUBLIC ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(tavelox_symmetry_build PUBLIC tavelox_symmetry tavelox_spacegroups tavelox_foundations)

# Fixtures in tests/data/symmetry_build (see scripts/sym2_fixtures.py).
tavelox_add_test(NAME symmetry_build_tests
  SOURCES
    tests/test_symmetry_build_support.cpp
    tests/test_symmetry_build_parts.cpp
    tests/test_symmetry_build_set.cpp
    tests/test_symmetry_build_sweep.cpp
    tests/test_symmetry_build_report.cpp
  LIBS tavelox_symmetry_build)
