# Cell determination of the visualiser on synthetic spots (included by
# bench/CMakeLists.txt).
add_executable(visualiser_bench visualiser_bench.cpp)
target_link_libraries(visualiser_bench PRIVATE visualiser_core benchmark::benchmark benchmark::benchmark_main)
add_dependencies(benchmarks visualiser_bench)
