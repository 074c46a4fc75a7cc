# vellumar's Quick View scan: a folder of 2000 profile files of 3000 points
# and 500 reflections, with a plain Python reader of the same files as the
# reference in the same run (bench/vellumar_preferences_peer.py).
if(TARGET plot_shell)
  add_executable(vellumar_preferences_bench vellumar_preferences_bench.cpp)
  target_link_libraries(vellumar_preferences_bench PRIVATE plot_shell platform_ui platform_gfx platform_os
                        benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(vellumar_preferences_bench PRIVATE
    VELLUMAR_PREFERENCES_PEER="${CMAKE_CURRENT_SOURCE_DIR}/vellumar_preferences_peer.py")
  add_dependencies(benchmarks vellumar_preferences_bench)
endif()
