// Goals on one core: the datasets of an item with 500 citations and 2,000
// measurement references under 5 ms; the reference resolver over 10,000 line
// items, each with children, under 10 ms.
//
//   build/bench/line_item_document_bench

#include "app/screens/assessments/document/assessment_references.h"
#include "app/screens/assessments/line_item_document_data.h"
#include "bench/bench_goal.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/currency_format.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times three pieces of work on line items held in memory, with no window or backend. richItem
// builds the large item for the first two benchmarks, one making the document datasets from it and
// the other its measurement references; the third makes its own list of small items with one child
// each. The input is built before the timed loop, while results are both created and destroyed
// within it.
vondi::LineItemPtr richItem() {
    auto item = std::make_shared<vondi::LineItem>("li");
    item->name = "Framing";
    item->quantity = 1234.5678;
    item->unitPrice = 12.5;
    item->margin = 0.2;
    for (int i = 0; i < 500; ++i) {
        vondi::LineItemCitation citation("c" + std::to_string(i));
        citation.fileName = "plan.pdf";
        // Starts at 0, so the pages are 0 to 499 and no two citations name the same one.
        citation.pageNumber = i;
        item->citations.push_back(citation);
    }
    // 500 measurements of four anchors each.
    for (int i = 0; i < 500; ++i) {
        vondi::AssessmentMeasurement m("r" + std::to_string(i), "Wall " + std::to_string(i), 12.5 + i, "m2");
        m.method = "scaled";
        // Anchor a = 0 is on page p0 with number 1 and a = 3 on p3 with number 4; 500 × 4 makes
        // the 2,000 references.
        for (int a = 0; a < 4; ++a) {
            vondi::SourceAnchor anchor;
            anchor.id = "an" + std::to_string(i) + "-" + std::to_string(a);
            anchor.pageId = "p" + std::to_string(a);
            anchor.pageNumber = a + 1;
            m.sourceAnchors.push_back(anchor);
        }
        item->measurements.push_back(m);
    }
    return item;
}

void BM_LineItemDatasets(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    const auto item = richItem();
    const vondi::CurrencyFormat currency{std::nullopt, "$"};
    for (auto _ : state) {
        auto data = quillory::lineItemDocumentData(*item, currency);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_LineItemDatasets)->Unit(benchmark::kMillisecond);

// The landed record's part of it: the references of the anchored measurements.
void BM_SourceMeasurementRefs(benchmark::State& state) {
    const auto item = richItem();
    for (auto _ : state) {
        auto refs = item->sourceMeasurementRefs();
        benchmark::DoNotOptimize(refs);
    }
}
BENCHMARK(BM_SourceMeasurementRefs)->Unit(benchmark::kMillisecond);

void BM_AssessmentReferences(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    std::vector<vondi::LineItemPtr> items;
    for (int i = 0; i < 10000; ++i) {
        auto item = std::make_shared<vondi::LineItem>("l" + std::to_string(i));
        item->name = "Item " + std::to_string(i);
        // Item 7 is l7 and its child l7-child, so 20,000 different ids go in.
        item->childLineItems = {std::make_shared<vondi::LineItem>("l" + std::to_string(i) + "-child")};
        items.push_back(item);
    }
    for (auto _ : state) {
        // What is timed is building the resolver and dropping it again; nothing is looked up
        // through it.
        auto resolve = quillory::remoteUiAssessmentReferences(std::nullopt, items, nullptr,
                                                              quillory::assessmentReferenceEvents());
        benchmark::DoNotOptimize(resolve);
    }
}
BENCHMARK(BM_AssessmentReferences)->Unit(benchmark::kMillisecond);

}  // namespace

// The stock main is enough here, since nothing needs GTK to be set up first.
BENCHMARK_MAIN();
