# laminex: one iteration of the LMA refinement of the two-type model (one
# evaluation and five Jacobian columns, each a spectrum plus its broadening)
# with the count of model evaluations.
if(TARGET laminex_run)
  add_executable(laminex_program_bench laminex_program_bench.cpp)
  target_link_libraries(laminex_program_bench PRIVATE laminex_run benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(laminex_program_bench PRIVATE
    LAMINEX_RUN_DATA="${PROJECT_SOURCE_DIR}/laminex/driver/tests/data/laminex_run")
  add_dependencies(benchmarks laminex_program_bench)
endif()
