# The profile-fitting tool: a constant-wavelength and a time-of-flight fit of
# 20 peaks over 5000 points (peer timing: bench/peak_fit_peer.py).
if(TARGET plot_profile_tools)
  add_executable(peak_fit_bench peak_fit_bench.cpp)
  target_include_directories(peak_fit_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(peak_fit_bench PRIVATE plot_profile_tools benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(benchmarks peak_fit_bench)
endif()
