# tesmo's refinement dialogs: a 500-atom grid filled on a maximal job, with
# the fill's histogram of parameter numbers and with the plain scan.
if(TARGET editor_dialogs)
  add_executable(editor_dialogs_bench editor_dialogs_bench.cpp)
  target_link_libraries(editor_dialogs_bench PRIVATE editor_dialogs benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks editor_dialogs_bench)
endif()
