// Expanding a dropped tree of 10,000 files in 1,000 folders (goal: within
// 1.5x a raw recursive directory iterator over the same tree in the same run).
#include "bench/bench_goal.h"
#include "vondi_common/widgets/files/expand_dropped_items.h"

#include <benchmark/benchmark.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Ten top folders of ten, each of ten folders holding ten files: 1,000 folders, 10,000 files.
const std::string& tree() {
    static const std::string root = [] {
        gchar* made = g_dir_make_tmp("dropped-bench-XXXXXX", nullptr);
        std::string path = made;
        g_free(made);
        int folders = 0;
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                for (int c = 0; c < 10; ++c) {
                    const fs::path folder = fs::path(path) / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) /
                                            ("c" + std::to_string(c));
                    fs::create_directories(folder);
                    ++folders;
                    for (int f = 0; f < 10; ++f) std::ofstream(folder / ("plan-" + std::to_string(f) + ".pdf")) << f;
                }
            }
        }
        (void)folders;
        return path;
    }();
    return root;
}

void BM_ExpandDroppedTree(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawRecursiveWalk", 1.5);
    const std::vector<std::string> dropped{tree()};
    std::size_t files = 0;
    for (auto _ : state) {
        auto out = vondi::expandDroppedItemsNow(dropped);
        files = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_ExpandDroppedTree)->Unit(benchmark::kMillisecond);

void BM_RawRecursiveWalk(benchmark::State& state) {
    const std::string root = tree();
    for (auto _ : state) {
        std::vector<std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) out.push_back(entry.path().string());
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RawRecursiveWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tree();
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    fs::remove_all(tree(), ignored);
    return 0;
}
