# vellumar's 3-D model on the benchmark grid (500 x 5000): the mesh build,
# turning frames of every render method (frames/s) and the first frame after
# a change of the model. Included from bench/CMakeLists.txt.
if(TARGET plot_views_model3d)
  add_executable(model3d_frames_bench ${CMAKE_CURRENT_LIST_DIR}/model3d_frames_bench.cpp)
  target_link_libraries(model3d_frames_bench PRIVATE plot_views_model3d benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks model3d_frames_bench)
endif()
