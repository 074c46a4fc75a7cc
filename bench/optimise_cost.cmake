# The optimiser's combined cost: full and incremental evaluations and a
# scripted annealing at 10 % and 50 % acceptance, 30 atoms, 48 operators and
# 2000 reflections; bench/optimise_cost_peer.py times cctbx's direct sums.
add_executable(optimise_cost_bench optimise_cost_bench.cpp)
target_link_libraries(optimise_cost_bench PRIVATE optimise_cost benchmark::benchmark)
add_dependencies(benchmarks optimise_cost_bench)
