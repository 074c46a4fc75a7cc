# The annealer's own cost per trial (moves, acceptance, bookkeeping) with a
# trivial cost function; trials per second.
add_executable(optimise_anneal_bench ${CMAKE_CURRENT_SOURCE_DIR}/optimise_anneal_bench.cpp)
target_link_libraries(optimise_anneal_bench PRIVATE optimise_anneal benchmark::benchmark benchmark::benchmark_main)
set_target_properties(optimise_anneal_bench PROPERTIES TAVELOX_CONSOLE_MESSAGES ON)
add_dependencies(benchmarks optimise_anneal_bench)
