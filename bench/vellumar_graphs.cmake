# vellumar's multi-pattern graphs: the contour matrix and the contour map
# of 500 profiles x 5000 points, the 3-D line graph of them, and one OSMesa
# frame of the model of that matrix (and of a turn of the model view).
if(TARGET plot_views_contour)
  add_executable(vellumar_graphs_bench vellumar_graphs_bench.cpp)
  target_link_libraries(vellumar_graphs_bench PRIVATE plot_views_contour benchmark::benchmark benchmark::benchmark_main)
  if(TARGET plot_views_model3d)
    target_link_libraries(vellumar_graphs_bench PRIVATE plot_views_model3d)
    target_compile_definitions(vellumar_graphs_bench PRIVATE VELLUMAR_BENCH_MODEL3D=1)
  endif()
  add_dependencies(benchmarks vellumar_graphs_bench)
endif()
