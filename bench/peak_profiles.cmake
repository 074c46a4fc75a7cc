# The powder-pattern calculator's hot paths: the structure factors of a
# 4x4x4 SrTiO3 supercell (320 atoms in P 1) to sin(theta)/lambda = 0.5, and
# the profile summation of 10^4 reflections over 2781 points.
# scripts/powder_pattern/supercell_sf_peer.py times cctbx's direct summation
# of the same supercell beside the first one and prints the ratio.
add_executable(peak_profiles_bench peak_profiles_bench.cpp)
target_link_libraries(peak_profiles_bench PRIVATE powder_pattern_core benchmark::benchmark benchmark::benchmark_main)
add_dependencies(benchmarks peak_profiles_bench)
