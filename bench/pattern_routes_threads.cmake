# The point loop of one pattern on the TCH, time-of-flight and energy
# routes and with the constant-wavelength functions 4, 7 and 12 (a job made
# in memory), and one cycle of the 212-parameter job with functions 4, 7,
# 12 and on the TCH route, at 1, 2, 4, 8 and all threads.
add_executable(pattern_routes_threads_bench pattern_routes_threads_bench.cpp)
target_link_libraries(pattern_routes_threads_bench PRIVATE refine_search refine_cycle refine_control refine_setup
  refine_pattern refine_reflections refine_job platform_os tavelox_maths tavelox_peaks benchmark::benchmark
  benchmark::benchmark_main)
target_compile_definitions(pattern_routes_threads_bench PRIVATE TAVELOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(benchmarks pattern_routes_threads_bench)
