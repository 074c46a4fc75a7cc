# vellumar's reciprocal-space maps: the mapping of a synthetic numor of
# 100 frames of 256 x 256 pixels into its h-k-l grid, and the binning alone
# of the same number of points (the numpy peer is
# scripts/plot_detector/vellumar_maps_peer.py).
if(TARGET plot_views_detector)
  add_executable(vellumar_maps_bench vellumar_maps_bench.cpp)
  target_link_libraries(vellumar_maps_bench PRIVATE plot_views_detector benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks vellumar_maps_bench)
endif()
