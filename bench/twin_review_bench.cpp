// The model element's card and the review panel over loopback data already
// read: the card's priced section rebuilt after the estimate of 10,000 line
// items (50 groups of 200) changed, and one keystroke in its link editor over
// those items, each to the next frame (goals: under 16 ms); the review list of
// 500 items from creating the panel to its first paint (goal: under 100 ms).
//
//   xvfb-run -a -s "-screen 0 1280x900x24" build-rel/bench/twin_review_bench

#include "app/screens/assessments/tender/widgets/review_items_panel.h"
#include "app/screens/assessments/tender/widgets/twin_element_popover.h"
#include "app/screens/assessments/tender/widgets/twin_line_item_links.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/overlay_pool_notifier.h"
#include "app/services/providers/review_items_provider.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/virtual_list.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using testing_support::Reply;
using vondi::Json;
using Clock = std::chrono::steady_clock;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

Json estimate() {
    Json roots = Json::array();
    int n = 0;
    for (int g = 0; g < 50; ++g) {
        Json items = Json::array();
        for (int i = 0; i < 200; ++i, ++n) {
            items.push_back(Json::object({{"id", "li" + std::to_string(n)},
                                          {"name", "Item " + std::to_string(n) + " framing and lining"},
                                          {"unit", n % 2 ? "m2" : "m"},
                                          {"quantity", 12.5},
                                          {"unitPrice", 31},
                                          {"lineItemType", "MATERIAL"}}));
        }
        roots.push_back(Json::object({{"id", "g" + std::to_string(g)}, {"name", "Group " + std::to_string(g)},
                                      {"lineItemType", "GROUP"}, {"childLineItems", std::move(items)}}));
    }
    return Json::object({{"allItems", std::move(roots)}});
}

Json reviewItems() {
    Json items = Json::array();
    for (int i = 0; i < 500; ++i) {
        Json marks = Json::array();
        for (int m = 0; m < 3; ++m) {
            marks.push_back(Json{{"id", "m" + std::to_string(i) + "-" + std::to_string(m)}, {"fileId", "f1"},
                                 {"fileName", "Plan.pdf"}, {"page", 1 + (i + m) % 4}});
        }
        items.push_back(Json{{"id", "r" + std::to_string(i)},
                             {"kind", i % 3 == 0 ? "assumed" : i % 3 == 1 ? "decision_model" : "identity"},
                             {"questionId", "q" + std::to_string(i)},
                             {"question", "How high do the partitions of room " + std::to_string(i) + " run?"},
                             {"reason", "No section gives the stud height."},
                             {"cost", i % 2 ? 1200.5 + i : 0},
                             {"facts", Json::array({Json{{"path", "partition.height_m"},
                                                         {"chosen", 2.7},
                                                         {"confidence", 0.6},
                                                         {"options", Json::array({Json{{"value", 2.7}, {"probability", 0.6}},
                                                                                  Json{{"value", 3.1}, {"probability", 0.4}}})}}})},
                             {"marks", marks},
                             {"lines", Json::array({Json{{"item", "Metal stud partition"}, {"unit", "m2"},
                                                         {"quantity", 46.2}, {"cost", 1432.2}, {"unitPrice", 31}}})}});
    }
    return Json{{"items", items}};
}

// A container over the loopback backend, with the tree, the pool and the review items read.
struct Loaded {
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;

    Loaded() {
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, estimate()));
        backend.on("GET", "/go-api/pm/projects/:id/proposals", Reply::json(200, Json::array()));
        backend.on("GET", "/go-api/assessments/:id/review-items", Reply::json(200, reviewItems()));
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        keep.push_back(container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {}));
        keep.push_back(container->listen(quillory::overlayPoolProvider("a1"), [](const auto&) {}));
        keep.push_back(container->listen(quillory::reviewItemsProvider("a1"), [](const auto&) {}));
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()),
                                          std::chrono::seconds(60));
        testing_support::runUntilComplete(container->read(quillory::overlayPoolProvider("a1").future()),
                                          std::chrono::seconds(60));
        testing_support::runUntilComplete(container->read(quillory::reviewItemsProvider("a1").future()),
                                          std::chrono::seconds(60));
    }
    ~Loaded() {
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        drain();
    }
};

quillory::TwinElementSelection element() {
    quillory::TwinElementSelection s;
    s.guid = "g1";
    s.name = "Partition A";
    s.markId = "m1";
    for (int i = 0; i < 2; ++i) {
        quillory::TwinElementMark mark;
        mark.markId = "m" + std::to_string(i);
        mark.unit = i ? "m2" : "m";
        mark.lineItemIds = {"li" + std::to_string(4000 + i)};
        s.marks.push_back(mark);
    }
    s.lineItemIds = {"li4000", "li4001", "li9001", "li17"};
    return s;
}

// Runs the loop until widget has drawn once more.
void untilDrawn(Gtk::Widget& widget, std::optional<Clock::time_point>& drawn) {
    drawn.reset();
    widget.queue_draw();
    while (!drawn) Gtk::Main::iteration(true);
}

void BM_PopoverRebuildOn10000ItemTree(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Loaded loaded;
    Gtk::Window window;
    window.set_default_size(440, 900);
    quillory::TwinElementPopoverInputs in;
    in.assessmentId = "a1";
    in.selection = element();
    auto* card = Gtk::manage(new quillory::TwinElementPopover(loaded.root->ref(), std::move(in)));
    window.add(*card);
    window.show_all();
    std::optional<Clock::time_point> drawn;
    card->signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            if (!drawn) drawn = Clock::now();
            return false;
        },
        true);
    untilDrawn(*card, drawn);
    if (auto* prices = dynamic_cast<Gtk::Expander*>(testing_support::findByName(window, "twin_popover_prices"))) {
        prices->set_expanded(true);
    }
    untilDrawn(*card, drawn);
    drain();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        card->rebuildPrices();
        untilDrawn(*card, drawn);
        state.SetIterationTime(std::chrono::duration<double>(*drawn - start).count());
    }
    window.hide();
    drain();
}

void BM_LinkEditorKeystrokeOver10000Items(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Loaded loaded;
    Gtk::Window window;
    window.set_default_size(440, 400);
    auto* editor = Gtk::manage(new quillory::TwinLineItemLinkEditor(loaded.root->ref(), "a1", element()));
    window.add(*editor);
    window.show_all();
    std::optional<Clock::time_point> drawn;
    editor->signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            if (!drawn) drawn = Clock::now();
            return false;
        },
        true);
    untilDrawn(*editor, drawn);
    drain();
    auto* search = dynamic_cast<Gtk::Entry*>(testing_support::findByName(window, "twin_link_search"));
    if (!search) {
        state.SkipWithError("no search field");
        return;
    }
    // Each keystroke changes the rows: 10,000, then about 1,111, 111, 11, and back.
    const char* queries[] = {"i", "item 1", "item 12", "item 123", "item 12", "item 1", "lining", "item 9"};
    std::size_t next = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        drawn.reset();
        search->set_text(queries[next++ % std::size(queries)]);
        while (!drawn) Gtk::Main::iteration(true);
        state.SetIterationTime(std::chrono::duration<double>(*drawn - start).count());
    }
    state.counters["rows"] = static_cast<double>(editor->shownIds().size());
    window.hide();
    drain();
}

void BM_ReviewListOf500ItemsFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Loaded loaded;
    Gtk::Window window;
    window.set_default_size(640, 900);
    window.show();
    drain();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto* panel = Gtk::manage(
            new quillory::ReviewItemsPanel(loaded.root->ref(), "a1", [](const vondi::SourceAnchor&) {}));
        // The first frame that shows the cards, not the empty list before its rows are built.
        std::optional<Clock::time_point> drawn;
        panel->signal_draw().connect(
            [&drawn, panel](const Cairo::RefPtr<Cairo::Context>&) {
                if (!drawn && panel->list() && panel->list()->builtCount() > 0) drawn = Clock::now();
                return false;
            },
            false);
        window.add(*panel);
        panel->show_all();
        while (!drawn) Gtk::Main::iteration(true);
        state.SetIterationTime(std::chrono::duration<double>(*drawn - start).count());
        state.counters["rows_built"] = panel->list() ? static_cast<double>(panel->list()->builtCount()) : 0;
        window.remove();
        delete panel;
        drain();
    }
    window.hide();
    drain();
}

BENCHMARK(BM_PopoverRebuildOn10000ItemTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_LinkEditorKeystrokeOver10000Items)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(BM_ReviewListOf500ItemsFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
