// The take-off schedule of one drawing file: 10,000 marks over 8 layers, each
// with a drawn ring of 20 points, component facts (section with a build-up
// layer, placement, nature, frame) and two derived quantities.
// Goal: decoding under 50 ms on one core. BM_DecodeTakeoffScheduleText starts
// from the reply's body text (read as the parser goes by, no value tree of the
// layers), BM_DecodeTakeoffSchedule from the parsed value (the readers alone).
// The queries: marksForLineItem and lineItemIdsForMark within 2x of one pass
// comparing every mark's lineItemIds (BM_PassOverLineItemIds); takeoffs of
// one 10,000-mark layer within 2x of one pass computing the keys
// (BM_TakeoffKeysPass).

#include "app/models/takeoff_records.h"

#include "bench/bench_goal.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

using vondi::Json;

namespace {

// Divides evenly by kLayers, which gives each layer 1,250 marks, the number written in its totals.
constexpr int kMarks = 10000;
constexpr int kLayers = 8;
constexpr int kRingPoints = 20;

// A circle of radius 0.05 whose centre moves right with n % 40, so x stays between 0.45 and 0.94.
// For n = 1 the centre is (0.51, 0.5) and the first point (0.56, 0.5). The first point is not
// repeated at the end, so the ring has exactly kRingPoints entries.
Json ring(int n) {
    Json points = Json::array();
    for (int i = 0; i < kRingPoints; ++i) {
        const double angle = 2 * 3.141592653589793 * i / kRingPoints;
        points.push_back(Json::array({0.5 + 0.01 * (n % 40) + 0.05 * std::cos(angle), 0.5 + 0.05 * std::sin(angle)}));
    }
    return points;
}

// Makes one of a mark's two quantities, picked by which. derived(7, 1) is "d-7-1", Plasterboard,
// 10.5 m2, for component c-7 and line item li-7. Its gap is empty, since only multiples of five
// have one.
Json derived(int n, int which) {
    const std::string id = "d-" + std::to_string(n) + "-" + std::to_string(which);
    return Json{{"id", id},
                {"item", which ? "Plasterboard" : "Studs"},
                {"value", 3.5 + n % 17},
                {"unit", which ? "m2" : "no"},
                {"tier", which ? "derived" : "measured"},
                {"clause", "8.5.2"},
                {"contextFact", "studs at 600 centres"},
                {"basis", "rule"},
                {"gap", n % 5 ? "" : "no ceiling height"},
                {"formula", "L / 0.6 + 1"},
                {"componentId", "c-" + std::to_string(n % 300)},
                {"knowledgeUnitId", n % 90},
                {"derivedFrom", Json::array({"m-" + std::to_string(n)})},
                {"lineItemIds", Json::array({"li-" + std::to_string(n % 400)})}};
}

// Mixes nested objects, an array of layers, numbers, strings and a boolean, so that decoding has
// to go through each kind. markCount counts a mark only if its component was read.
Json component(int n) {
    return Json{{"kind", "wall"},
                {"mark", "W" + std::to_string(n % 12)},
                {"section", Json{{"width_mm", 90},
                                 {"depth_mm", 2400},
                                 {"basis", "person"},
                                 {"witness", "plan note 3"},
                                 {"reason", "as drawn"},
                                 {"layers", Json::array({Json{{"material", "Gib"},
                                                              {"thickness_mm", 10},
                                                              {"basis", "rule"},
                                                              {"clause_key", "E2"}}})},
                                 {"traced_layer", "A-WALL"},
                                 {"override", false}}},
                {"z", Json{{"base_mm", 0}, {"height_mm", 2400}, {"basis", "rule"}}},
                {"nature", Json{{"element", "partition"}, {"side", "inner"}, {"from", "A"}, {"to", "B"}}},
                {"frame", Json{{"width_mm", 90}, {"height_mm", 2400}, {"panels", 1}, {"frame_layer", "A-FRAME"}}}};
}

// Mark 50, for example, is on page 11 with the value 13.5 and the quantity "13.5 m", belongs to
// "Walls 20", and is both disputed and repeated. Its two line item ids come from remainders by 400
// and 401: they are equal for marks below 400, so those list one id twice, and they differ from
// mark 400 on, which has li-0 and li-400.
Json mark(int n) {
    const std::string id = "m-" + std::to_string(n);
    return Json{{"id", id},
                {"page", 1 + n % 40},
                {"name", "Internal wall " + std::to_string(n % 300)},
                {"quantity", std::to_string(3 + n % 20) + ".5 m"},
                {"value", 3.5 + n % 20},
                {"unit", "m"},
                {"disputed", n % 50 == 0},
                {"disputeReason", n % 50 == 0 ? "door drawn here" : ""},
                {"takeoff", "Walls " + std::to_string(n % 30)},
                {"drawingRing", ring(n)},
                {"drawingHoles", Json::array()},
                {"drawingAreaM2", 12.25},
                {"componentId", "c-" + std::to_string(n % 300)},
                {"componentUID", "cu-" + std::to_string(n % 300)},
                {"lineItemIds", Json::array({"li-" + std::to_string(n % 400), "li-" + std::to_string(n % 401)})},
                {"measurementIds", Json::array({"meas-" + std::to_string(n)})},
                {"derived", Json::array({derived(n, 0), derived(n, 1)})},
                {"repeats", n % 25 ? Json::array() : Json::array({Json{{"id", "m-0"}, {"name", "Copy"}, {"layer", "L0"}}})},
                {"component", component(n)}};
}

Json schedule() {
    Json layers = Json::array();
    for (int l = 0; l < kLayers; ++l) {
        Json marks = Json::array();
        // Deals the marks out in turn: layer 3 gets m-3, m-11 and so on up to m-9995.
        for (int n = l; n < kMarks; n += kLayers) marks.push_back(mark(n));
        layers.push_back(Json{{"name", "Layer " + std::to_string(l)},
                              {"colour", "#3a7bd5"},
                              {"marks", std::move(marks)},
                              {"totals", Json::array({Json{{"unit", "m"}, {"value", 12345.5}, {"marks", kMarks / kLayers}}})}});
    }
    // The page list and the counts below agree with mark(): pages run from 1 to 40, every fiftieth
    // mark is disputed (200) and every twenty-fifth repeated (400). Change them together.
    Json pages = Json::array();
    for (int p = 1; p <= 40; ++p) pages.push_back(p);
    return Json{{"layers", std::move(layers)}, {"pages", std::move(pages)}, {"marks", kMarks}, {"disputed", kMarks / 50},
                {"repeated", kMarks / 25}};
}

// Adds one for a mark only if its ring, both derived quantities and its component came through, so
// a total of kMarks means that these parts were read for every mark.
std::size_t markCount(const quillory::TakeoffSchedule& read) {
    std::size_t count = 0;
    for (const auto& layer : read.layers) {
        for (const auto& m : layer.marks) count += m.drawingRing.size() == kRingPoints && m.derived.size() == 2 && m.component;
    }
    return count;
}

// The body is written once outside the loop. Each iteration's time holds the decoding, the short
// pass of markCount and the release of the decoded schedule.
void BM_DecodeTakeoffScheduleText(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    const std::string body = schedule().dump();
    std::size_t count = 0;
    for (auto _ : state) {
        const auto read = quillory::TakeoffSchedule::fromText(body);
        count = markCount(read);
        benchmark::DoNotOptimize(read.layers.data());
    }
    if (count != kMarks) state.SkipWithError("the fixture did not decode whole");
    state.counters["bodyMB"] = static_cast<double>(body.size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * kMarks);
}
BENCHMARK(BM_DecodeTakeoffScheduleText)->Unit(benchmark::kMillisecond);

// The value tree is built once and only read in the loop, so the difference from the text
// benchmark is the cost of going through the body.
void BM_DecodeTakeoffSchedule(benchmark::State& state) {
    const Json json = schedule();
    std::size_t count = 0;
    for (auto _ : state) {
        const auto read = quillory::TakeoffSchedule::fromJson(json);
        count = markCount(read);
        benchmark::DoNotOptimize(read.layers.data());
    }
    if (count != kMarks) state.SkipWithError("the fixture did not decode whole");
    state.SetItemsProcessed(state.iterations() * kMarks);
}
BENCHMARK(BM_DecodeTakeoffSchedule)->Unit(benchmark::kMillisecond);

// The yardstick: the same body parsed into a JSON value, nothing read.
void BM_ParseTakeoffScheduleOnly(benchmark::State& state) {
    const std::string body = schedule().dump();
    for (auto _ : state) {
        Json json = Json::parse(body);
        // Keeps the parse from being dropped as unused. Freeing the value tree at the end of each
        // iteration is part of the time.
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseTakeoffScheduleOnly)->Unit(benchmark::kMillisecond);

// Decoded at the first call and kept until the program ends. The callers fetch it before their
// loops, so the decoding is not in their times.
const quillory::TakeoffSchedule& decoded() {
    static const quillory::TakeoffSchedule read = quillory::TakeoffSchedule::fromJson(schedule());
    return read;
}

// The yardstick of both line-item queries: every mark's lineItemIds looked at once.
void BM_PassOverLineItemIds(benchmark::State& state) {
    const auto& read = decoded();
    // The same id as in BM_MarksForLineItem, so that the pass and the query look for the same
    // thing.
    const std::string wanted = "li-5";
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& layer : read.layers) {
            for (const auto& m : layer.marks) {
                // Compares every id without stopping at a match. For li-5 that is 50 hits on 49
                // marks: 25 from each remainder, with m-5 holding the id twice.
                for (const auto& id : m.lineItemIds) hits += id == wanted;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PassOverLineItemIds)->Unit(benchmark::kMicrosecond);

void BM_MarksForLineItem(benchmark::State& state) {
    // The yardstick is named by its text, so renaming that benchmark means changing this string
    // and the one in BM_LineItemIdsForMark.
    quillory::bench::goalWithin(state, "BM_PassOverLineItemIds", 2);
    const auto& read = decoded();
    std::size_t found = 0;
    for (auto _ : state) {
        const auto marks = read.marksForLineItem("li-5");
        found = marks.size();
        benchmark::DoNotOptimize(marks.data());
    }
    if (found == 0) state.SkipWithError("no marks feed the line item");
    state.counters["marks"] = static_cast<double>(found);
}
BENCHMARK(BM_MarksForLineItem)->Unit(benchmark::kMicrosecond);

void BM_LineItemIdsForMark(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_PassOverLineItemIds", 2);
    const auto& read = decoded();
    std::size_t found = 0;
    for (auto _ : state) {
        // This mark stands at index 625 of the sixth layer, halfway through its 1,250. It lists
        // li-205 and li-193, and its derived quantities name li-205 again.
        const auto ids = read.lineItemIdsForMark("m-5005");
        found = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    if (found == 0) state.SkipWithError("the mark feeds nothing");
    state.counters["ids"] = static_cast<double>(found);
}
BENCHMARK(BM_LineItemIdsForMark)->Unit(benchmark::kMicrosecond);

// Copies the marks of all eight layers, one layer after another, into a single layer of 10,000.
// Both takeoff benchmarks call it before their loops, so the copying is not timed.
quillory::TakeoffScheduleLayer wholeLayer() {
    quillory::TakeoffScheduleLayer layer;
    for (const auto& l : decoded().layers) layer.marks.insert(layer.marks.end(), l.marks.begin(), l.marks.end());
    return layer;
}

void BM_TakeoffKeysPass(benchmark::State& state) {
    const auto layer = wholeLayer();
    for (auto _ : state) {
        std::size_t length = 0;
        // Adding up the lengths uses every key, so none of the key computations can be left out.
        for (const auto& m : layer.marks) length += m.takeoffKey().size();
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_TakeoffKeysPass)->Unit(benchmark::kMicrosecond);

// Groups the same marks whose keys BM_TakeoffKeysPass computes, so the ratio shows what grouping
// costs on top of the keys. The fixture uses 30 takeoff names, "Walls 0" to "Walls 29".
void BM_Takeoffs(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_TakeoffKeysPass", 2);
    const auto layer = wholeLayer();
    std::size_t groups = 0;
    for (auto _ : state) {
        const auto takeoffs = layer.takeoffs();
        groups = takeoffs.size();
        benchmark::DoNotOptimize(takeoffs.data());
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_Takeoffs)->Unit(benchmark::kMicrosecond);

}  // namespace

// The library's own main is enough here, as nothing in these benchmarks needs GTK or a display.
BENCHMARK_MAIN();
