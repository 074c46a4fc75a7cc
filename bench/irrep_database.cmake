# Loading a full-size database of irreps, generated on the fly (included by
# bench/CMakeLists.txt).
add_executable(irrep_database_bench irrep_database_bench.cpp)
target_link_libraries(irrep_database_bench PRIVATE irrep_database benchmark::benchmark benchmark::benchmark_main)
add_dependencies(benchmarks irrep_database_bench)
