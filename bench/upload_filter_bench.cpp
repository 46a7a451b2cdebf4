// Filtering 10,000 picked names against the accepted upload types (goal:
// within 2x a bare loop that lower-cases each extension and looks it up).
#include "bench/bench_goal.h"
#include "vondi_common/storage/supported_upload_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

std::vector<std::string> names() {
    static const char* kinds[] = {"pdf", "PNG", "docx", "exe", "tif", "Jpeg", "mp3", "", "dwg", "json"};
    std::vector<std::string> out;
    for (int i = 0; i < 10000; ++i) {
        std::string name = "Site photo " + std::to_string(i);
        const std::string kind = kinds[i % 10];
        if (!kind.empty()) name += "." + kind;
        out.push_back(std::move(name));
    }
    return out;
}

void BM_FilterTenThousandNames(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_BareExtensionLookup", 2.0);
    const auto input = names();
    for (auto _ : state) {
        auto result = vondi::SupportedUploadTypes::filter(
            input, [](const std::string& name) -> const std::string& { return name; }, std::nullopt, "S");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FilterTenThousandNames)->Unit(benchmark::kMicrosecond);

// The yardstick: copy the list, lower-case each extension, one hash lookup each.
void BM_BareExtensionLookup(benchmark::State& state) {
    const auto input = names();
    const std::unordered_set<std::string> table(vondi::SupportedUploadTypes::extensions().begin(),
                                                vondi::SupportedUploadTypes::extensions().end());
    for (auto _ : state) {
        std::vector<std::string> accepted;
        std::vector<std::string> rejected;
        for (const auto& name : input) {
            const auto dot = name.rfind('.');
            std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (table.count(extension)) {
                accepted.push_back(name);
            } else {
                rejected.push_back(name);
            }
        }
        benchmark::DoNotOptimize(accepted);
        benchmark::DoNotOptimize(rejected);
    }
}
BENCHMARK(BM_BareExtensionLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
