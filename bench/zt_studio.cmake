# zt_studio: one redraw of the viewer's benchmark scene through the whole
# program path (OSMesa), a rotation drag step, and the scene's frame alone.
if(TARGET viewer_studio)
  add_executable(zt_studio_bench ${CMAKE_CURRENT_SOURCE_DIR}/zt_studio_bench.cpp)
  target_link_libraries(zt_studio_bench PRIVATE viewer_studio benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks zt_studio_bench)
endif()
