// The main of benchmarks that build and free large record trees. Every
// benchmark starts from the same kind of heap: memory given back stays with
// the process instead of going back to the system, so no benchmark pays page
// faults for what the one before it freed, whatever the order.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <limits>

int main(int argc, char** argv) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
