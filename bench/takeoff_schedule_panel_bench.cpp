// The take-off schedule of a busy drawing: 5,000 marks in 40 layers, each
// mark with a component, a derived quantity and its line items; every tenth
// mark shares a piece with another.
#include "app/models/takeoff_records.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using vondi::Json;

std::string scheduleBytes() {
    Json layers = Json::array();
    int id = 0;
    for (int l = 0; l < 40; ++l) {
        Json marks = Json::array();
        for (int m = 0; m < 125; ++m, ++id) {
            marks.push_back(Json::object(
                {{"id", "m" + std::to_string(id)},
                 {"page", 1 + id % 12},
                 {"name", "Mark " + std::to_string(id)},
                 {"quantity", "12.4 m"},
                 {"takeoff", "Run " + std::to_string(m % 20)},
                 {"lineItemIds", Json::array({"li" + std::to_string(id % 300)})},
                 {"componentUID", id % 10 == 0 ? "shared" + std::to_string(id % 50) : "c" + std::to_string(id)},
                 {"derived", Json::array({Json::object({{"id", "d" + std::to_string(id)}, {"item", "Brick"},
                                                        {"value", 12.5}, {"unit", "m2"}, {"tier", "derived"}})})},
                 {"component", Json::object({{"kind", "wall"}, {"mark", "W1"},
                                             {"section", Json::object({{"basis", "assumed"}, {"width_mm", 90}})},
                                             {"z", Json::object({{"height_mm", 2400}, {"basis", "drawing"}})}})}}));
        }
        layers.push_back(Json::object({{"name", "Layer " + std::to_string(l)}, {"colour", "#12ab3c"},
                                       {"marks", std::move(marks)},
                                       {"totals", Json::array({Json::object({{"value", 1550.0}, {"unit", "m"}})})}}));
    }
    return Json::object({{"layers", std::move(layers)}, {"pages", Json::array({1, 2, 3})}, {"marks", 5000}}).dump();
}

const std::string& bytes() {
    static const std::string text = scheduleBytes();
    return text;
}

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(bytes()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ParseAndDecode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(quillory::TakeoffSchedule::fromJson(Json::parse(bytes())));
}
BENCHMARK(BM_ParseAndDecode)->Unit(benchmark::kMillisecond);

void BM_MarksForLineItem(benchmark::State& state) {
    const auto schedule = quillory::TakeoffSchedule::fromJson(Json::parse(bytes()));
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(schedule.marksForLineItem("li" + std::to_string(i++ % 300)));
}
BENCHMARK(BM_MarksForLineItem)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
