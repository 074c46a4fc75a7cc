# vellumar's detector window: reading a numor range of 5 x 100 frames of
# 256 x 256 pixels, the maximum search and the frame sums.
if(TARGET plot_views_detector)
  add_executable(vellumar_detector_bench vellumar_detector_bench.cpp)
  target_link_libraries(vellumar_detector_bench PRIVATE plot_views_detector benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks vellumar_detector_bench)
endif()
