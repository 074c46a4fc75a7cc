# vellumar's file module: a buffer file of 200 pattern files of 10^4 points
# loaded and drawn on the headless kit.
if(TARGET plot_shell)
  add_executable(vellumar_files_bench vellumar_files_bench.cpp)
  target_link_libraries(vellumar_files_bench PRIVATE plot_shell platform_ui platform_gfx benchmark::benchmark
                        benchmark::benchmark_main)
  add_dependencies(benchmarks vellumar_files_bench)
endif()
