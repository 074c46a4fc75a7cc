# The stacking calculation of laminex: GOSPEC for three models and the
# broadening alone (bench/laminex_stacking_peer.py runs the numpy recursion
# beside it).
if(TARGET laminex_stacking)
  add_executable(laminex_stacking_bench laminex_stacking_bench.cpp)
  target_link_libraries(laminex_stacking_bench PRIVATE laminex_stacking benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks laminex_stacking_bench)
endif()
