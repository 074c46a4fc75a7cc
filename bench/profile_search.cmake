# The automatic search of background points and peaks on a 10^6-point
# pattern with 500 peaks.
if(TARGET plot_profile_tools)
  add_executable(profile_search_bench profile_search_bench.cpp)
  target_include_directories(profile_search_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(profile_search_bench PRIVATE plot_profile_tools benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks profile_search_bench)
endif()
