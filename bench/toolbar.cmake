# The tool bar's refresh of its 36 file-type entries over a directory of
# 5000 files, and the settings and dimensions files' read and rewrite.
add_executable(toolbar_bench toolbar_bench.cpp)
target_link_libraries(toolbar_bench PRIVATE toolbar_core tavelox_messages_window platform_ui platform_os
  benchmark::benchmark benchmark::benchmark_main)
add_dependencies(benchmarks toolbar_bench)
