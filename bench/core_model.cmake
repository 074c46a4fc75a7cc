# The refinement core's shared model: the run reset between jobs, a whole
# example job beside it, and the walk over every refinable item.
add_executable(core_model_bench core_model_bench.cpp)
target_link_libraries(core_model_bench PRIVATE refine_search refine_cycle refine_codes refine_job platform_os
  benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(core_model_bench PRIVATE TAVELOX_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(benchmarks core_model_bench)
