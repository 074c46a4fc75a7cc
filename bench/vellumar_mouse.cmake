# vellumar's mouse tools: 10^3 mouse moves with the read-out, the tick search
# and a rubber band drawn and erased over 200 profiles of 3000 points and a
# .prf of 2*10^4 reflections; deleting profile 1 of 2000 of 10^4 points.
if(TARGET plot_shell)
  add_executable(vellumar_mouse_bench vellumar_mouse_bench.cpp)
  target_link_libraries(vellumar_mouse_bench PRIVATE plot_shell platform_ui platform_gfx benchmark::benchmark
                        benchmark::benchmark_main)
  add_dependencies(benchmarks vellumar_mouse_bench)
endif()
