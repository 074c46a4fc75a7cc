# gdensmap's map display on a 128^3 map: the display grid over a box, an
# oblique (hexagonal) section, a plane section, and one drag step of a
# 1.5e5-vertex isosurface with its polygons.
add_executable(densmap_window_bench densmap_window_bench.cpp)
target_link_libraries(densmap_window_bench PRIVATE densmap_window tavelox_cell benchmark::benchmark
  benchmark::benchmark_main)
set_target_properties(densmap_window_bench PROPERTIES TAVELOX_CONSOLE_MESSAGES ON)
add_dependencies(benchmarks densmap_window_bench)
