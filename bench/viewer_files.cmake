# The structure-viewer file: reading a file of 400 atoms and 100 magnetic
# atoms into the scene, and writing the scene back.
if(TARGET viewer_files)
  add_executable(viewer_files_bench ${CMAKE_CURRENT_SOURCE_DIR}/viewer_files_bench.cpp)
  target_link_libraries(viewer_files_bench PRIVATE viewer_files benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks viewer_files_bench)
endif()
