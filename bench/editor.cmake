# tesmo: the change check of the main loop, the viewer items' states, and
# Load and the write of the shipped example.
if(TARGET editor)
  add_executable(editor_bench editor_bench.cpp)
  target_link_libraries(editor_bench PRIVATE editor benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(editor_bench PRIVATE EDITOR_BENCH_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
  add_dependencies(benchmarks editor_bench)
endif()
