# Merges of powder numors into one pattern: 100 synthetic KP4 numors (576
# cells each) onto the full 0.125 degree grid, with and without a
# calibration, and 50 KP1 numors of 25 detectors.
add_executable(rawdata_merge_bench rawdata_merge_bench.cpp)
target_link_libraries(rawdata_merge_bench PRIVATE tavelox_rawdata tavelox_patterns benchmark::benchmark
  benchmark::benchmark_main)
add_dependencies(benchmarks rawdata_merge_bench)
