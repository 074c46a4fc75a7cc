# The viewer scene: a full rebuild of the atom lists, the bond search and one
# OSMesa frame for a 4 x 4 x 4 box of a 48-operator structure.
if(TARGET viewer_scene)
  add_executable(viewer_scene_bench ${CMAKE_CURRENT_SOURCE_DIR}/viewer_scene_bench.cpp)
  target_link_libraries(viewer_scene_bench PRIVATE viewer_scene benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks viewer_scene_bench)
endif()
