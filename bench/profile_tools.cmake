# The plotting program's profile tools: Read_PRF_File on a column profile
# file of 10^6 points (both forms) and Sort_Profiles on the full table of
# 2000 slots of 10^4 points each.
add_executable(profile_tools_bench profile_tools_bench.cpp)
target_link_libraries(profile_tools_bench PRIVATE plot_profile_tools benchmark::benchmark benchmark::benchmark_main)
add_dependencies(benchmarks profile_tools_bench)
