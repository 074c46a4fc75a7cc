# The point loop of one pattern on the TCH, time-of-flight and energy
# routes and with the constant-wavelength functions 4, 7 and 12, at 1, 2, 4,
# 8 and all threads (a job made in memory).
add_executable(pattern_routes_threads_bench pattern_routes_threads_bench.cpp)
target_link_libraries(pattern_routes_threads_bench PRIVATE refine_pattern refine_reflections refine_job tavelox_maths
  tavelox_peaks benchmark::benchmark benchmark::benchmark_main)
add_dependencies(benchmarks pattern_routes_threads_bench)
