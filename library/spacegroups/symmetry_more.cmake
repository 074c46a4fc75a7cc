# Space-group symmetry, further services: sites and orbits, displacement-
# parameter relations, operator listings, propagation-vector groups and
# tabulated setting changes. Fixtures in tests/data/symmetry_more (scripts/sym3_fixtures.py).
add_library(tavelox_symmetry_more STATIC
  symmetry_sites.cpp
  symmetry_adp.cpp
  symmetry_listings.cpp
  symmetry_kvector.cpp
  symmetry_settings.cpp
  symmetry_settings_nonconv.cpp
  symmetry_subgroups.cpp)
target_include_directories(tavelox_symmetry_more PUBLIC ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(tavelox_symmetry_more PUBLIC tavelox_symmetry_build tavelox_symmetry tavelox_spacegroups
                      tavelox_foundations)

tavelox_add_test(NAME symmetry_more_tests
  SOURCES
    tests/test_symmetry_more_support.cpp
    tests/test_symmetry_more_sites.cpp
    tests/test_symmetry_more_adp.cpp
    tests/test_symmetry_more_listings.cpp
    tests/test_symmetry_more_kvector.cpp
    tests/test_symmetry_more_settings.cpp
    tests/test_symmetry_more_subgroups.cpp
    tests/test_symmetry_more_nonconv.cpp
  LIBS tavelox_symmetry_more)
