// The measurement list of an assessment: decoding a reply of 10,000
// measurement objects (one full page) from its body text into list items.
// Goal: under 50 ms on one core. BM_ParseMeasurementListOnly, the same body
// parsed whole into one value tree, is the yardstick the list read avoids.

#include "app/services/api/assessment_measurements_api.h"

#include "bench/bench_goal.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <string>

using vondi::Json;

namespace {

Json measurement(int n) {
    const std::string id = "meas-" + std::to_string(n);
    const std::string mark = "0x" + std::to_string(100000 + n);
    const std::string file = "file-" + std::to_string(n % 12);
    return Json{{"id", id},
                {"label", "Internal wall " + std::to_string(n % 300)},
                {"value", 3.25 + (n % 97) * 0.5},
                {"unit", n % 3 ? "m" : "m2"},
                {"sourceFileUID", file},
                {"sourcePage", 1 + n % 40},
                {"method", "takeoff"},
                {"layer", "Layer " + std::to_string(n % 8)},
                {"disputed", n % 50 == 0},
                {"status", n % 20 == 0 ? "to_measure" : "measured"},
                {"annotationId", mark},
                {"origin", "person"},
                {"colour", "#3a7bd5"},
                {"bounds", Json::array({0.12, 0.34, 0.56, 0.78})},
                {"lineItemIds", Json::array({"li-" + std::to_string(n % 400), "li-" + std::to_string(n % 401)})},
                {"derivedFromIds", Json::array()},
                {"measuredBy", "agent"},
                {"confidence", 0.92},
                {"editState", Json{{"locked", n % 10 == 0}, {"source", "person"}}},
                {"sourceAnchors", Json::array({Json{{"id", "anchor-" + id},
                                                    {"identityKey", "measurement:" + id},
                                                    {"kind", "pdf_annotation"},
                                                    {"fileId", file},
                                                    {"fileName", "Plans rev B.pdf"},
                                                    {"pageId", "page-" + std::to_string(n % 40)},
                                                    {"annotationId", mark},
                                                    {"pageNumber", 1 + n % 40},
                                                    {"normalizedBounds", Json::array({0.12, 0.34, 0.56, 0.78})}}})}};
}

vondi::HttpResponse listReply() {
    Json objects = Json::array();
    for (int n = 0; n < quillory::AssessmentMeasurementsApi::listLimit; ++n) objects.push_back(measurement(n));
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body = Json{{"objects", std::move(objects)}, {"total", quillory::AssessmentMeasurementsApi::listLimit}}.dump();
    return reply;
}

void BM_DecodeMeasurementList(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    const vondi::HttpResponse reply = listReply();
    std::size_t count = 0;
    for (auto _ : state) {
        auto items = quillory::AssessmentMeasurementsApi::decodeList(reply);
        count = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    if (count != static_cast<std::size_t>(quillory::AssessmentMeasurementsApi::listLimit)) {
        state.SkipWithError("the fixture did not decode whole");
    }
    state.counters["bodyMB"] = static_cast<double>(reply.body.size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * quillory::AssessmentMeasurementsApi::listLimit);
}
BENCHMARK(BM_DecodeMeasurementList)->Unit(benchmark::kMillisecond);

// The yardstick: the same body parsed into a JSON value, nothing decoded.
void BM_ParseMeasurementListOnly(benchmark::State& state) {
    const vondi::HttpResponse reply = listReply();
    for (auto _ : state) {
        Json json = reply.json();
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseMeasurementListOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
