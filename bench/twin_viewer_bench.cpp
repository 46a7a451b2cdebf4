#include "app/services/providers/twin_highlight_provider.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace quillory;
using vondi::Json;

namespace {

// A picked element measured by 1,000 marks and carrying 1,000 figures.
std::string largeSelectionText() {
    std::string text = R"({"type":"twin-viewer-select","guid":"2O2Fr$t4X7Zf8NOew3FLOH","name":"Wall W1",)"
                       R"("lineItemIds":["li1","li2"],"marks":[)";
    for (int i = 0; i < 1000; ++i) {
        if (i) text += ',';
        text += R"({"markId":"mk)" + std::to_string(i) + R"(","name":"Mark )" + std::to_string(i) +
                R"(","kind":"area","value":)" + std::to_string(1.25 * i) + R"(,"unit":"m2","page":)" +
                std::to_string(i % 9) + R"(,"lineItemIds":["li1","li)" + std::to_string(i) + R"("]})";
    }
    text += R"(],"figures":[)";
    for (int i = 0; i < 1000; ++i) {
        if (i) text += ',';
        text += R"({"term":"Figure )" + std::to_string(i) + R"(","value":")" + std::to_string(i) +
                R"( m2","tier":")" + (i % 3 ? "inferred" : "grounded") + R"("})";
    }
    return text + "]}";
}

void parseSelectionText(benchmark::State& state) {
    const std::string text = largeSelectionText();
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseSelectionText)->Unit(benchmark::kMicrosecond);

void decodeSelection(benchmark::State& state) {
    const Json body = Json::parse(largeSelectionText());
    for (auto _ : state) benchmark::DoNotOptimize(TwinElementSelection::fromEvent(body));
}
BENCHMARK(decodeSelection)->Unit(benchmark::kMicrosecond);

struct Row {
    std::string measurementId;
    std::vector<std::string> markIds;
};

std::vector<Row> tenThousandRows() {
    std::vector<Row> rows(10000);
    for (int i = 0; i < 10000; ++i) {
        rows[i].measurementId = "m" + std::to_string(i);
        rows[i].markIds = {"mk" + std::to_string(i), "mk" + std::to_string(i + 20000)};
    }
    return rows;
}

TwinHighlight litHighlight() {
    TwinHighlight lit;
    lit.elementGuid = "g1";
    for (int i = 0; i < 10000; i += 40) lit.measurementIds.insert("m" + std::to_string(i));
    for (int i = 5; i < 10000; i += 40) lit.markIds.insert("mk" + std::to_string(i));
    return lit;
}

void hasMeasurementOverRows(benchmark::State& state) {
    const auto rows = tenThousandRows();
    const TwinHighlight lit = litHighlight();
    for (auto _ : state) {
        int count = 0;
        for (const Row& row : rows) count += lit.hasMeasurement(row.measurementId, row.markIds);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(hasMeasurementOverRows)->Unit(benchmark::kMicrosecond);

void setLookupsOverRows(benchmark::State& state) {
    const auto rows = tenThousandRows();
    const TwinHighlight lit = litHighlight();
    for (auto _ : state) {
        int count = 0;
        for (const Row& row : rows) {
            bool hit = lit.measurementIds.count(row.measurementId) != 0;
            for (const std::string& mark : row.markIds) hit = hit || lit.markIds.count(mark) != 0;
            count += hit;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(setLookupsOverRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
