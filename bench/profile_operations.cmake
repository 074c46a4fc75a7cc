# The profile operations: the real transform of 2^16 values, the Fourier
# window on a 10^4-point profile, five-point smoothing, the sum of 20
# profiles of 10^4 points and the efficiency correction of 50 profiles.
if(TARGET plot_profile_tools)
  add_executable(profile_operations_bench profile_operations_bench.cpp)
  target_include_directories(profile_operations_bench PRIVATE ${PROJECT_SOURCE_DIR}/plot)
  target_link_libraries(profile_operations_bench PRIVATE plot_profile_tools benchmark::benchmark
                        benchmark::benchmark_main)
  add_dependencies(benchmarks profile_operations_bench)
endif()
