// The line-item tree's controls and the Line Items tab on trees of about
// 10,000 items. Goals:
// - from the search debounce firing to the filtered frame drawn, in the tab
//   over a loopback estimate (50 groups of 5 sub-groups of 40 items), for a
//   query that keeps about a hundred items and one that keeps them all:
//   under 16 ms;
// - one "Expand one level" from the controls bar to the frame drawn, over a
//   tree four levels of groups deep: under 16 ms;
// - opening the tag picker with 300 tags, from the bar's "Tags" to the
//   picker's first frame (the tags gathered and counted over the tree):
//   under 50 ms.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build-rel/bench/line_item_tree_controls_bench

#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/tender/line_items_tab.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls_rules.h"
#include "app/screens/assessments/tender/widgets/line_item_tag_chip_field.h"
#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Items = std::vector<vondi::LineItemPtr>;
using testing_support::Reply;
using vondi::Json;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Stamps the first draw of a widget after arm(): the frame is drawn when its painting ends.
struct DrawStamp {
    std::optional<Clock::time_point> drawn;
    sigc::connection connection;
    explicit DrawStamp(Gtk::Widget& widget) {
        connection = widget.signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>&) {
                if (!drawn) drawn = Clock::now();
                return false;
            },
            true);
    }
    ~DrawStamp() { connection.disconnect(); }
    double secondsSince(Clock::time_point start, Gtk::Widget& widget) {
        widget.queue_draw();
        while (!drawn) Gtk::Main::iteration(true);
        return std::chrono::duration<double>(*drawn - start).count();
    }
};

// The window's last paint, for settle(): GDK's frame clock holds a frame until
// 16.7 ms after the last one began, so a change made just after a paint would
// wait for the clock and a faster one would wait longer. A user's next input
// comes once the frames the last one set off are drawn and an interval has passed.
class PaintWatch {
public:
    explicit PaintWatch(Gtk::Window& window) {
        clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        if (!clock_) return;
        handler_ = g_signal_connect_data(
            clock_, "after-paint",
            G_CALLBACK(+[](GdkFrameClock*, gpointer self) { static_cast<PaintWatch*>(self)->last_ = Clock::now(); }),
            this, nullptr, G_CONNECT_AFTER);
    }
    ~PaintWatch() {
        if (clock_) g_signal_handler_disconnect(clock_, handler_);
    }
    void settle() {
        drain();
        while (Clock::now() < last_ + std::chrono::milliseconds(20)) {
            drain();
            usleep(500);
        }
        drain();
    }

private:
    GdkFrameClock* clock_ = nullptr;
    gulong handler_ = 0;
    Clock::time_point last_ = Clock::now();
};

// ---- the tab's search ----

class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override { co_return quillory::AppUIPreferences::defaults(); }
};

class StillSession : public vondi::GoAgentSessionController {
protected:
    vondi::GoAgentSessionState build(const std::string&) override { return {}; }
};

Json estimate() {
    Json roots = Json::array();
    int n = 0;
    for (int g = 0; g < 50; ++g) {
        Json subgroups = Json::array();
        for (int s = 0; s < 5; ++s) {
            Json items = Json::array();
            for (int i = 0; i < 40; ++i, ++n) {
                items.push_back(Json::object({{"id", "li" + std::to_string(n)},
                                              {"name", "Item " + std::to_string(n) + " framing and lining to level two"},
                                              {"orderKey", i},
                                              {"lineItemType", "MATERIAL"},
                                              {"tags", n % 3 ? "carpentry" : "linings, urgent"},
                                              {"quantity", 1 + n % 40},
                                              {"unitPrice", 12.5 + n % 17},
                                              {"unit", "m2"}}));
            }
            subgroups.push_back(Json::object({{"id", "s" + std::to_string(g) + "-" + std::to_string(s)},
                                              {"name", "Sub-group " + std::to_string(s)},
                                              {"orderKey", s},
                                              {"lineItemType", "GROUP"},
                                              {"childLineItems", std::move(items)}}));
        }
        roots.push_back(Json::object({{"id", "g" + std::to_string(g)},
                                      {"name", "Group " + std::to_string(g)},
                                      {"orderKey", g},
                                      {"lineItemType", "GROUP"},
                                      {"childLineItems", std::move(subgroups)}}));
    }
    return Json::object({{"allItems", std::move(roots)}});
}

// A loaded tender controller over the loopback estimate.
struct Estimate {
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;

    Estimate() {
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, estimate()));
        backend.on("GET", "/go-api/assessments/:id/files",
                   Reply::json(200, Json::object({{"files", Json::array()}, {"images", Json::array()}})));
        backend.on("GET", "/go-api/assessments/:id",
                   Reply::json(200, Json::object({{"id", "a1"}, {"name", "Bench"}, {"category", "TENDER"},
                                                  {"status", "SUCCEEDED"}})));
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {
                vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                quillory::uiPreferencesControllerProvider.overrideWith([] { return std::make_shared<LoadedPreferences>(); }),
                vondi::goAgentSessionControllerProvider.overrideWith([] { return std::make_shared<StillSession>(); })}});
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        keep.push_back(container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {}));
        keep.push_back(container->listen(quillory::tenderAssessmentControllerProvider("a1"), [](const auto&) {}));
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()),
                                          std::chrono::seconds(60));
        auto controller = container->read(quillory::tenderAssessmentControllerProvider("a1").notifier());
        auto assessment = vondi::Assessment::fromJson(Json::object({{"id", "a1"}, {"category", "TENDER"}}));
        testing_support::runUntilComplete(controller->loadAssessment(assessment), std::chrono::seconds(60));
    }
    ~Estimate() {
        keep.clear();
        root.reset();
        drain();
    }
};

void BM_SearchDebounceToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Estimate estimate;
    if (estimate.container->read(quillory::tenderAssessmentControllerProvider("a1")).lineItems.size() != 50) {
        state.SkipWithError("the estimate did not load");
        return;
    }
    // The debounce on a clock of its own, so that its firing is the start.
    engine::ScopedVirtualClock clock;
    Gtk::Window window;
    window.set_default_size(1280, 720);
    quillory::LineItemsTabInputs inputs;
    inputs.assessmentId = "a1";
    inputs.readOnly = false;
    inputs.onAdd = [] {};
    auto* tab = Gtk::manage(new quillory::LineItemsTab(estimate.root->ref(), std::move(inputs)));
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    overlay->setContent(*tab);
    toasts->setContent(*overlay);
    window.add(*toasts);
    window.show_all();
    testing_support::pumpUntil([&] { return tab->panel() != nullptr && tab->get_allocated_width() == 1280; });
    for (int i = 0; i < 3; ++i) {
        DrawStamp settle(*tab);
        settle.secondsSince(Clock::now(), *tab);
        drain();
    }
    PaintWatch paints(window);
    // Two queries each keeping about as much, typed in turn so each firing changes the result.
    const bool broad = state.range(0) != 0;
    const std::string queries[2] = {broad ? "framing" : "item 12", broad ? "lining" : "item 13"};
    std::size_t kept = 0;
    int n = 0;
    for (auto _ : state) {
        tab->onSearchChanged(queries[n++ % 2]);
        paints.settle();
        DrawStamp stamp(*tab);
        const Clock::time_point start = Clock::now();
        clock->advance(std::chrono::milliseconds(300));
        state.SetIterationTime(stamp.secondsSince(start, *tab));
        kept = tab->shownItems().size();
        drain();
    }
    state.counters["top_level_kept"] = static_cast<double>(kept);
    window.hide();
    drain();
}
BENCHMARK(BM_SearchDebounceToFrame)->Arg(0)->Arg(1)->ArgName("broad")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// ---- expand levels and the tag picker on a bare list ----

vondi::LineItemPtr item(const std::string& id, const std::string& type, int order) {
    auto line = std::make_shared<vondi::LineItem>(id);
    line->name = (type == "GROUP" ? "Group " : "Item ") + id;
    line->lineItemType = type;
    line->orderKey = order;
    return line;
}

// Groups four levels deep (10 x 5 x 5 x 4) with 9 items in each of the deepest:
// 10,310 items; the items carry 300 distinct plain tags and two work categories.
Items generatedTree() {
    const int fanout[] = {10, 5, 5, 4};
    int n = 0;
    Items roots;
    std::vector<vondi::LineItem*> level;
    for (int i = 0; i < fanout[0]; ++i) {
        roots.push_back(item("g0-" + std::to_string(i), "GROUP", i));
        level.push_back(roots.back().get());
    }
    for (int depth = 1; depth <= 4; ++depth) {
        std::vector<vondi::LineItem*> next;
        for (vondi::LineItem* parent : level) {
            const int count = depth < 4 ? fanout[depth] : 9;
            for (int i = 0; i < count; ++i) {
                auto child = item("n" + std::to_string(n++), depth < 4 ? "GROUP" : "MATERIAL", i);
                if (depth == 4) {
                    child->tags = "tag-" + std::to_string(n % 298) + (n % 2 ? ", framing" : ", electrical");
                }
                next.push_back(child.get());
                parent->childLineItems.push_back(std::move(child));
            }
        }
        level = std::move(next);
    }
    return roots;
}

struct Shown {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    std::unique_ptr<engine::ListenerScope> root = std::make_unique<engine::ListenerScope>(*container);
    Items tree = generatedTree();
    Gtk::Window window;
    engine::ui::OverlayLayer* overlay = nullptr;
    quillory::HierarchicalLineItemsList* list = nullptr;
    std::unique_ptr<PaintWatch> paints;

    Shown() {
        window.set_default_size(1280, 720);
        quillory::HierarchicalLineItemsListInputs inputs;
        inputs.items = tree;
        list = Gtk::manage(new quillory::HierarchicalLineItemsList(root->ref(), std::move(inputs)));
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        overlay->setContent(*list);
        window.add(*overlay);
        window.show_all();
        for (int i = 0; i < 3; ++i) {
            DrawStamp settle(*list);
            settle.secondsSince(Clock::now(), *list);
            drain();
        }
        paints = std::make_unique<PaintWatch>(window);
    }
    ~Shown() {
        paints.reset();
        window.remove();
        drain();
    }
};

void BM_ExpandOneLevelToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Shown shown;
    quillory::LineItemControlsBar* bar = shown.list->controlsBar();
    if (!bar) {
        state.SkipWithError("the list has no controls bar");
        return;
    }
    int level = 0;
    for (auto _ : state) {
        // Each level in turn, from all closed: the deeper ones open the most rows.
        if (!bar->inputs().levels.canExpand()) {
            bar->choose("collapse_all");
            drain();
            DrawStamp settle(*shown.list);
            settle.secondsSince(Clock::now(), *shown.list);
        }
        shown.paints->settle();
        DrawStamp stamp(*shown.list);
        const Clock::time_point start = Clock::now();
        bar->choose("expand_level");
        state.SetIterationTime(stamp.secondsSince(start, *shown.list));
        level = bar->inputs().levels.current;
        drain();
    }
    state.counters["levels"] = static_cast<double>(bar->inputs().levels.max);
    benchmark::DoNotOptimize(level);
}
BENCHMARK(BM_ExpandOneLevelToFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_OpenTagPicker(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    Shown shown;
    quillory::LineItemControlsBar* bar = shown.list->controlsBar();
    const std::size_t tags = bar && bar->inputs().tagsOffered ? quillory::presentLineItemTags(shown.tree).size() : 0;
    if (tags < 300) {
        state.SkipWithError("fewer than 300 tags in the tree");
        return;
    }
    std::size_t chips = 0;
    for (auto _ : state) {
        shown.paints->settle();
        DrawStamp stamp(*shown.overlay);
        const Clock::time_point start = Clock::now();
        bar->choose("tags");
        // Built in the call; looked for once, over the layer and the rows on screen.
        Gtk::Widget* picker = testing_support::findByName(*shown.overlay, "line_item_tag_picker");
        if (!picker) {
            state.SkipWithError("the picker did not open");
            return;
        }
        // The picker's first frame: the layer drawn with the picker in it.
        while (!picker->get_mapped() || !stamp.drawn) {
            if (!picker->get_mapped()) stamp.drawn.reset();
            Gtk::Main::iteration(true);
        }
        state.SetIterationTime(std::chrono::duration<double>(*stamp.drawn - start).count());
        chips = 0;
        if (auto* drawn = dynamic_cast<quillory::LineItemTagPicker*>(picker)) {
            for (const auto* field : drawn->chipFields()) chips += static_cast<std::size_t>(field->chipCount());
        }
        if (chips != tags) {
            state.SkipWithError("the picker does not hold a chip per tag");
            return;
        }
        if (auto* close = dynamic_cast<Gtk::Button*>(testing_support::findByName(*picker, "line_item_tag_picker_close"))) {
            close->clicked();
        }
        testing_support::pumpUntil([&] { return !testing_support::findByName(shown.window, "line_item_tag_picker"); });
        drain();
    }
    state.counters["tags"] = static_cast<double>(tags);
    benchmark::DoNotOptimize(chips);
}
BENCHMARK(BM_OpenTagPicker)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
