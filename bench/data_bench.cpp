// Benchmarks of the data module (filled in with the module's hot paths).
#include <benchmark/benchmark.h>
