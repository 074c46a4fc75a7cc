# Omnira's redraws: the plane view with 5 x 10^4 observed reflections and
# the 3-D view of 10^5 points at 1000 x 1000 (frames per second).
add_executable(omnira_bench omnira_bench.cpp)
target_link_libraries(omnira_bench PRIVATE visualiser_window benchmark::benchmark benchmark::benchmark_main)
add_dependencies(benchmarks omnira_bench)
