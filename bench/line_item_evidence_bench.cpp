// Evidence, citations and tags over a generated tree of 10,110 items: groups
// three levels deep (10 × 10 × 10) with nine leaves under each innermost
// group; leaves carry grounding fields or grounding lines in their
// explanations, three tags, two stored citations and a measurement with two
// anchors (one already cited).
// Goals on one core: the recursive grounding of every group under 10 ms;
// the display tags of every item under 10 ms; the displayed citations of
// every item with their labels under 10 ms; a row of twelve pills painted
// onto an image surface under 0.5 ms.

#include "app/screens/assessments/widgets/line_items/line_item_citations.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"
#include "bench/bench_goal.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

using vondi::LineItem;
using vondi::LineItemPtr;

namespace {

// Times how line items turn into grounding, tags, citation labels and painted pills. The first
// three benchmarks walk the same generated tree, which tree() keeps for the whole process; groups
// feeds the grounding walk, and all feeds the other two. The items are shared through pointers, so
// a benchmark that changed one would alter the input of the next. The pill benchmark does not use
// the tree and paints straight onto a cairo surface, with no widget or display.
struct Tree {
    std::vector<LineItemPtr> groups;
    std::vector<LineItemPtr> all;
};

// The static local is built once, on the first call, which each benchmark makes before its loop so
// that building is not timed. It comes to 10 + 100 + 1,000 groups and 9,000 leaves.
const Tree& tree() {
    static const Tree built = [] {
        Tree t;
        int n = 0;
        // Adds each line to all as it is made, so a parent stands before its children. n goes up
        // with every line and is then one past the number in the name: the first leaf is "Item 3"
        // while n is 4.
        const auto make = [&](const std::string& id, const char* type) {
            auto line = std::make_shared<LineItem>(id);
            line->lineItemType = type;
            line->name = std::string(type[0] == 'G' ? "Group " : "Item ") + std::to_string(n++);
            t.all.push_back(line);
            return line;
        };
        static const char* kBands[] = {"grounded", "inferred", "assumed", "allowed"};
        for (int a = 0; a < 10; ++a) {
            LineItemPtr top = make("g" + std::to_string(a), "GROUP");
            t.groups.push_back(top);
            for (int b = 0; b < 10; ++b) {
                LineItemPtr middle = make(top->id + "-" + std::to_string(b), "GROUP");
                t.groups.push_back(middle);
                top->childLineItems.push_back(middle);
                for (int c = 0; c < 10; ++c) {
                    LineItemPtr inner = make(middle->id + "-" + std::to_string(c), "GROUP");
                    t.groups.push_back(inner);
                    middle->childLineItems.push_back(inner);
                    for (int d = 0; d < 9; ++d) {
                        // d = 0, 3 and 6 become LABOUR, the other six MATERIAL.
                        LineItemPtr leaf = make(inner->id + "-l" + std::to_string(d), d % 3 ? "MATERIAL" : "LABOUR");
                        // Odd d, four leaves of nine, carry the band in a field; the five even
                        // ones have it only inside their explanation, where it has to be read out
                        // of the text.
                        if (d % 2) {
                            // n and d rise together, so the sum goes up by 4 from one odd leaf to
                            // the next and they share a band: in the first innermost group d = 1
                            // gives (5 + 1) % 4 = 2, assumed, and in the next (15 + 1) % 4 = 0,
                            // grounded.
                            leaf->qtyGrounding = kBands[(n + d) % 4];
                        } else {
                            leaf->explanation = "Measured from the plans.\n**Grounding:** qty GROUNDED (sheet A2), cost " +
                                                std::string(kBands[n % 4]) + " (supplier list)\n**Method:** take-off";
                        }
                        leaf->tags = "soq, demo client_request labour";
                        vondi::LineItemCitation page("c" + std::to_string(n));
                        page.fileId = "f1";
                        page.fileName = "A-201 Floor plan.pdf";
                        page.pageNumber = d + 1;
                        page.annotationId = "a" + std::to_string(n);
                        vondi::LineItemCitation web;
                        web.type = "web_url";
                        web.sourceUrl = "https://example.com/rates/" + std::to_string(d);
                        leaf->citations = {page, web};
                        vondi::AssessmentMeasurement measured("m" + std::to_string(n), "", 12.5, "m2");
                        // The first anchor repeats the annotation of the stored page citation; the
                        // second, such as b4 beside a4, matches none, so both a repeated and a new
                        // source occur on every leaf.
                        for (const std::string& annotation : {*page.annotationId, "b" + std::to_string(n)}) {
                            vondi::SourceAnchor anchor("s" + annotation);
                            anchor.annotationId = annotation;
                            anchor.pageNumber = 2;
                            measured.sourceAnchors.push_back(anchor);
                        }
                        leaf->measurements = {measured};
                        inner->childLineItems.push_back(leaf);
                    }
                }
            }
        }
        return t;
    }();
    return built;
}

void BM_GroundingOfEveryGroup(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    const Tree& t = tree();
    for (auto _ : state) {
        int found = 0;
        // Every leaf lies under three of these groups, so its grounding can come into three of the
        // results.
        for (const LineItemPtr& group : t.groups) found += quillory::resolveLineItemGroundingRecursive(*group) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GroundingOfEveryGroup)->Unit(benchmark::kMillisecond);

void BM_DisplayTagsOfEveryItem(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    const Tree& t = tree();
    for (auto _ : state) {
        std::size_t count = 0;
        for (const LineItemPtr& line : t.all) count += quillory::lineItemTagsForDisplay(*line).size();
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_DisplayTagsOfEveryItem)->Unit(benchmark::kMillisecond);

void BM_DisplayedCitationsWithLabels(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    const Tree& t = tree();
    for (auto _ : state) {
        std::size_t length = 0;
        for (const LineItemPtr& line : t.all) {
            const quillory::DisplayedCitations shown = quillory::lineItemCitationsForDisplay(*line);
            // Adding up the lengths makes use of every label, so none of the work can be left out.
            for (std::size_t i = 0; i < shown.size(); ++i) length += shown.label(i).size();
        }
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_DisplayedCitationsWithLabels)->Unit(benchmark::kMillisecond);

void BM_PaintRowOfTwelvePills(benchmark::State& state) {
    quillory::bench::goalMs(state, 0.5);
    const auto theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    std::vector<quillory::PillSpec> pills;
    // Needs at least four types in values(). The pills are all made before the loop, so only
    // painting is timed.
    for (int i = 0; i < 4; ++i) pills.push_back(quillory::typeBadgePill(theme, vondi::LineItemType::values()[i]));
    const quillory::LineItemGroundingSummary summary(
        quillory::LineItemGroundingAxis{quillory::LineItemGroundingBand::assumed, std::nullopt}, std::nullopt,
        quillory::LineItemGroundingBand::assumed);
    pills.push_back(quillory::groundingBadgePill(theme, summary, false));
    pills.push_back(quillory::groundingBadgePill(theme, summary, true));
    pills.push_back(quillory::warningTagPill(quillory::warningTagLook(theme, "verify", 3)));
    pills.push_back(quillory::confidencePill(theme, quillory::confidenceReading(theme, 0.72, true)));
    vondi::LineItemCitation page("c1");
    page.fileName = "A-201 Floor plan.pdf";
    page.pageNumber = 3;
    pills.push_back(quillory::sourceChipPill(theme, page, quillory::labelForLineItemCitation(page), true));
    pills.push_back(quillory::sourceChipPill(theme, page, "Site notes from the walk-through with the owner", false));
    pills.push_back(quillory::tagChipsPill(theme));
    pills.push_back(quillory::typeBadgePill(theme, vondi::LineItemType::GROUP));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1600, 32);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        double x = 0;
        // paintPill returns the size it painted, and x moves on by the width plus a gap of 6: a
        // pill 50 wide at 0 puts the next at 56. Each pass starts again at 0 and paints over the
        // same pixels.
        for (const quillory::PillSpec& pill : pills) x += quillory::paintPill(cr, pill, x, 4).width + 6;
        benchmark::DoNotOptimize(x);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PaintRowOfTwelvePills)->Unit(benchmark::kMicrosecond);

}  // namespace
