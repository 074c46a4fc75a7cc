# Thermant: the annealer's overhead per trial with a trivial cost (trials per
# second, heap allocations per trial) and the whole recovery run of
# examples/thermant.
if(TARGET optimise_program)
  add_executable(thermant_bench ${CMAKE_CURRENT_SOURCE_DIR}/thermant_bench.cpp)
  target_link_libraries(thermant_bench PRIVATE optimise_program benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(thermant_bench PRIVATE THERMANT_EXAMPLES="${PROJECT_SOURCE_DIR}/examples/thermant")
  set_target_properties(thermant_bench PROPERTIES TAVELOX_CONSOLE_MESSAGES ON)
  add_dependencies(benchmarks thermant_bench)
endif()
