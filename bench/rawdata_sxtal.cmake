# The KX5 frame reader on a numor of 500 frames x 16384 pixels written on the
# fly: every frame in order, then the order (500, 1, 500), beside a plain
# strtol loop over the same bytes.
add_executable(rawdata_sxtal_bench rawdata_sxtal_bench.cpp)
target_link_libraries(rawdata_sxtal_bench PRIVATE tavelox_rawdata benchmark::benchmark)
add_dependencies(benchmarks rawdata_sxtal_bench)
