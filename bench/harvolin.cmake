# harvolin: the reciprocal-space volume of KX5 numors (640 x 256 pixels, 100
# frames a numor) and the KP3 vertical integration of 10 numors x 25 frames.
if(TARGET retrieval)
  add_executable(harvolin_bench harvolin_bench.cpp)
  target_link_libraries(harvolin_bench PRIVATE retrieval benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(harvolin_bench PROPERTIES TAVELOX_CONSOLE_MESSAGES ON)
  add_dependencies(benchmarks harvolin_bench)
endif()
