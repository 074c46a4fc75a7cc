# The geometry module: distances, angles and torsions, rotations, the
# coordination table and neighbour searches, the distance-angle listings with
# their restraints file and CIF block, point lists and atoms in a new setting.
add_library(tavelox_crystal_geometry STATIC
  ${CMAKE_CURRENT_LIST_DIR}/geometry_basic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry_coordination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry_sigma.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry_listings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometry_setting.cpp)
target_include_directories(tavelox_crystal_geometry PUBLIC ${PROJECT_SOURCE_DIR}/library)
target_link_libraries(tavelox_crystal_geometry PUBLIC tavelox_atoms tavelox_crystal tavelox_symmetry_more tavelox_symmetry_build tavelox_symmetry tavelox_foundations)

tavelox_add_test(NAME crystal_geometry_tests
  SOURCES
    tests/test_geometry_basic.cpp
    tests/test_geometry_rotations.cpp
    tests/test_geometry_coordination.cpp
    tests/test_geometry_sigma.cpp
    tests/test_geometry_listings.cpp
    tests/test_geometry_setting.cpp
  LIBS tavelox_crystal_geometry)
