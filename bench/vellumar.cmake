# The plotting program's start-up to its first drawn profile of a
# 1 000 000-point profile file on the headless kit.
if(TARGET plot_shell)
  add_executable(vellumar_bench ${CMAKE_CURRENT_SOURCE_DIR}/vellumar_bench.cpp)
  target_link_libraries(vellumar_bench PRIVATE plot_shell plot_views platform_os benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks vellumar_bench)
endif()
