# ObjCryst++ beside us on the 212-parameter cycle job (bench/sf_peers_bench.cpp):
# its powder pattern alone and its structure factors against one cycle of
# ours on one thread and our structure factors. ObjCryst++ (Debian
# libobjcryst-dev) is a benchmark-only peer: without it nothing is built.
# The cctbx cos/sin-table peer is a script: bench/sf_table_peer.py.
find_path(OBJCRYST_INCLUDE_DIR ObjCryst/ObjCryst/Crystal.h PATH_SUFFIXES ObjCryst)
find_library(OBJCRYST_LIBRARY ObjCryst)
if(OBJCRYST_INCLUDE_DIR AND OBJCRYST_LIBRARY)
  add_executable(sf_peers_bench sf_peers_bench.cpp)
  target_include_directories(sf_peers_bench SYSTEM PRIVATE ${OBJCRYST_INCLUDE_DIR})
  target_link_libraries(sf_peers_bench PRIVATE refine_search refine_cycle refine_control refine_setup refine_pattern
    refine_job platform_os tavelox_maths tavelox_structure_factors tavelox_cell ${OBJCRYST_LIBRARY}
    benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(sf_peers_bench PRIVATE TAVELOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(benchmarks sf_peers_bench)
endif()

# The structure factors of the two large cycle jobs computed ahead over the
# worker pool (general and fast crystal sums with their derivatives) at 1,
# 2, 4, 8 and all threads (bench/sf_peers_threads_bench.cpp; no peer).
add_executable(sf_peers_threads_bench sf_peers_threads_bench.cpp)
target_link_libraries(sf_peers_threads_bench PRIVATE refine_search refine_cycle refine_control refine_setup
  refine_pattern refine_scattering refine_job platform_os tavelox_maths benchmark::benchmark
  benchmark::benchmark_main)
target_compile_definitions(sf_peers_threads_bench PRIVATE TAVELOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(benchmarks sf_peers_threads_bench)
