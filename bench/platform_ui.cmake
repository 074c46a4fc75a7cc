# The headless widget fills of the windowed programs (included by
# bench/CMakeLists.txt).
add_executable(platform_ui_bench platform_ui_bench.cpp)
target_link_libraries(platform_ui_bench PRIVATE platform_ui benchmark::benchmark benchmark::benchmark_main)
add_dependencies(benchmarks platform_ui_bench)
