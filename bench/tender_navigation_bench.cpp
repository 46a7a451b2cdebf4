// jumpToCitation and jumpToLineItem of the tender workspace on a line-item
// tree of 10,110 items (groups three levels deep, nine leaves under each
// innermost group). The line-item jumps go to the last item in tree order, so
// every jump walks the whole tree; each also publishes a new state and arms
// its 3 s highlight timer, as a click does.

#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/state/state.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using quillory::TenderAssessmentController;
using quillory::tenderAssessmentControllerProvider;

constexpr int kFanOut = 10;
// The sizes add up to 10 + 100 + 1,000 groups and 1,000 x 9 leaves, 10,110 items in all.
constexpr int kLeaves = 9;

// The chat session without a server.
class IdleSession : public vondi::GoAgentSessionController {
protected:
    vondi::GoAgentSessionState build(const std::string&) override { return {}; }
};

// Takes over the finished child list, so a tree is built from the leaves upwards; without children
// the item is a leaf.
vondi::LineItemPtr node(std::string id, std::vector<vondi::LineItemPtr> children = {}) {
    auto item = std::make_shared<vondi::LineItem>(std::move(id));
    item->childLineItems = std::move(children);
    return item;
}

// Writes lastId anew for each leaf, so on return it names the last one in tree order, "g9-9-9-l8"
// with the present sizes.
std::vector<vondi::LineItemPtr> tree(std::string& lastId) {
    std::vector<vondi::LineItemPtr> top;
    for (int a = 0; a < kFanOut; ++a) {
        std::vector<vondi::LineItemPtr> second;
        for (int b = 0; b < kFanOut; ++b) {
            std::vector<vondi::LineItemPtr> third;
            for (int c = 0; c < kFanOut; ++c) {
                const std::string prefix = "g" + std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c);
                std::vector<vondi::LineItemPtr> leaves;
                for (int d = 0; d < kLeaves; ++d) {
                    lastId = prefix + "-l" + std::to_string(d);
                    leaves.push_back(node(lastId));
                }
                third.push_back(node(prefix, std::move(leaves)));
            }
            second.push_back(node("g" + std::to_string(a) + "-" + std::to_string(b), std::move(third)));
        }
        top.push_back(node("g" + std::to_string(a), std::move(second)));
    }
    return top;
}

// The container is shared, but the workspace ends its life explicitly through dispose. lastId is
// valid once the constructor has built the tree.
struct Workspace {
    std::shared_ptr<engine::ProviderContainer> container;
    engine::Subscription watching;
    std::shared_ptr<TenderAssessmentController> controller;
    std::string lastId;

    Workspace() {
        engine::ProviderContainerOptions options;
        options.overrides.push_back(
            vondi::goAgentSessionControllerProvider.overrideWith([] { return std::make_shared<IdleSession>(); }));
        // A ready, empty result keeps the files provider from fetching; the files the jumps see
        // are those put into the state below.
        options.overrides.push_back(quillory::assessmentFilesProvider.overrideWith(
            [](engine::Ref&, const std::string&) { return engine::makeReadyFuture(quillory::AssessmentFilesData{}); }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // The assessment's controller belongs to the signed-in user.
        container->setUserScope("bench");
        // Held as long as the workspace, so the provider has a listener while the benchmarks use
        // its controller.
        watching = container->listen(tenderAssessmentControllerProvider("a1"), [](const auto&) {});
        controller = container->read(tenderAssessmentControllerProvider("a1").notifier());

        quillory::TenderAssessmentState state;
        state.assessment = std::make_shared<vondi::Assessment>();
        state.assessment->id = "a1";
        // Ids run from f0 to f11. The first is selected, so a citation of f11 starts out pointing
        // at a file other than the one shown.
        for (int i = 0; i < 12; ++i) {
            state.files.push_back(std::make_shared<vondi::AssessmentFile>("f" + std::to_string(i), "sheet.pdf"));
        }
        state.selectedFile = state.files.front();
        // Also fills the member lastId, which the benchmarks read.
        state.lineItems = tree(lastId);
        controller->setState(std::move(state));
    }
    ~Workspace() {
        // The subscription is dropped while its container is still live.
        watching = {};
        container->dispose();
    }
};

void BM_JumpToLineItem(benchmark::State& bench) {
    Workspace workspace;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(workspace.controller->jumpToLineItem(workspace.lastId));
    }
}
BENCHMARK(BM_JumpToLineItem);

void BM_JumpToCitationOfALineItem(benchmark::State& bench) {
    Workspace workspace;
    vondi::LineItemCitation citation("c1");
    // Only the line item is set, with no file or page, so the citation can be followed by its item
    // alone.
    citation.lineItemId = workspace.lastId;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(workspace.controller->jumpToCitation(citation));
    }
}
BENCHMARK(BM_JumpToCitationOfALineItem);

void BM_JumpToCitationOfAPage(benchmark::State& bench) {
    Workspace workspace;
    vondi::LineItemCitation citation("c1");
    // The last of the twelve files; the citation names a file, a page and a mark but no line item.
    citation.fileId = "f11";
    citation.pageNumber = 4;
    citation.annotationId = "m1";
    for (auto _ : bench) {
        benchmark::DoNotOptimize(workspace.controller->jumpToCitation(citation));
    }
}
BENCHMARK(BM_JumpToCitationOfAPage);

}  // namespace

BENCHMARK_MAIN();
