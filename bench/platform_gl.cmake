# The 3-D layer and hard copy: an OSMesa frame of a lit 10^5-facet mesh at
# 1000 x 1000, filled contours of a 500 x 5000 grid, and PostScript and SVG
# writing of 10^5 line segments.
if(TARGET platform_gl)
  add_executable(platform_gl_bench platform_gl_bench.cpp)
  target_link_libraries(platform_gl_bench PRIVATE platform_gl platform_plot benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks platform_gl_bench)
endif()
