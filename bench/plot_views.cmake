# The 2-D profile graph drawn into the 1200 x 800 frame: 200 profiles of 10^4
# points, and one refinement profile of 10^6 points with 2 x 10^4 Bragg ticks.
add_executable(plot_views_bench ${CMAKE_CURRENT_SOURCE_DIR}/plot_views_bench.cpp)
target_link_libraries(plot_views_bench PRIVATE plot_views benchmark::benchmark benchmark::benchmark_main)
add_dependencies(benchmarks plot_views_bench)
