// Attaching existing site visits when the company has 600 the assessment lacks.
// Timed: the attach dialog from the press to its first frame (goal 100 ms), and
// a tick on a row to its frame, the property warning coming and going with it
// (goal 16 ms).
//
//   taskset -c 13,14 xvfb-run -a build-rel/bench/site_visit_cards_bench --benchmark_repetitions=5

#include "app/screens/assessments/widgets/attach_existing_site_visits.h"
#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/widgets/shared/components/inspection_attach_rules.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/virtual_list.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Loads 600 made-up site visits into a container, opens the attach dialog over a plain page and
// times it as a user would see it. One benchmark opens and cancels the dialog in every iteration;
// the other opens it once and toggles a row. Widgets are found by name in the window's tree, and
// frames are painted on demand, so the figures do not include waits for the frame clock.
constexpr int kVisits = 600;
const std::string kAssessment = "asm-bench";

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// The first drain lets queued layout finish, process_updates then paints at once, and the last
// drain runs what the painting queued. Before the window is realized there is no GDK window, and
// it only drains.
void frame(Gtk::Window& window) {
    drain();
    if (auto gdk = window.get_window()) gdk->process_updates(true);
    drain();
}

Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = named(*child, name)) return found;
        }
    }
    return nullptr;
}

// The team's visits: every third signed off, every fifth on one of four
// properties, every seventh already on another assessment.
const std::vector<quillory::InspectionSummary>& attachable() {
    // Built on the first call and kept, so a later container reuses the finished list.
    static const std::vector<quillory::InspectionSummary> visits = [] {
        const char* streets[] = {"Jetty", "Banksia", "Quarry", "Tannery", "Wharf", "Signal"};
        const char* inspectors[] = {"Cara Mills", "Dev Patel", ""};
        std::vector<quillory::InspectionSummary> out;
        for (int i = 1; i <= kVisits; ++i) {
            quillory::InspectionSummary visit;
            visit.id = "sv-" + std::to_string(i);
            visit.title = std::to_string(i) + " " + streets[i % 6] + " Road inspection";
            visit.status = i % 3 == 0 ? vondi::InspectionStatus::signedOff : vondi::InspectionStatus::inProgress;
            // The third name is empty, so visits such as sv-2 and sv-5 have an inspector with an
            // id but no name.
            visit.inspector = vondi::InspectionRef{"u-" + std::to_string(i % 3), inspectors[i % 3]};
            if (i % 5 == 0) {
                // For sv-5 p is 1 and for sv-10 it is 2, the two different properties the tick
                // benchmark relies on; sv-20 wraps to 0.
                const int p = (i / 5) % 4;
                visit.property = vondi::InspectionRef{"prop-" + std::to_string(p), "Property " + std::to_string(p)};
            }
            // Odd multiples of seven name the other assessment; even ones, such as sv-14, leave
            // its name empty.
            if (i % 7 == 0) visit.assessments.push_back(vondi::InspectionRef{"asm-other", i % 14 ? "Other job" : ""});
            visit.entryCount = i % 40;
            out.push_back(std::move(visit));
        }
        return out;
    }();
    return visits;
}

// A container whose attachable list is loaded and stays so.
struct Loaded {
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    engine::Subscription keep;
    Loaded() {
        // The filter is ignored: whatever is asked for, the full list comes back as a ready
        // future.
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {quillory::inspectionListProvider.overrideWith(
                [](engine::Ref&, const quillory::InspectionListFilter&) { return engine::makeReadyFuture(attachable()); })}});
        container->setUserScope("bench");
        scope = std::make_unique<engine::ListenerScope>(*container);
        // The listener does nothing; holding its subscription keeps the list in use between
        // dialogs.
        keep = container->listen(quillory::inspectionListProvider(quillory::attachableInspections(kAssessment)),
                                 [](const auto&) {});
        // Lets the list settle before a dialog is timed, so its loading is not part of the figure.
        drain();
    }
    ~Loaded() {
        // The subscription and the scope both rest on the container, so they are let go before it
        // is disposed.
        keep = {};
        scope.reset();
        container->dispose();
        drain();
    }
};

// The page the dialog opens over.
struct Page {
    Gtk::Window window;
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Label* opener = nullptr;
    Page() {
        window.set_default_size(1280, 900);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        opener = Gtk::manage(new Gtk::Label("Assessment"));
        layer->setContent(*opener);
        window.add(*layer);
        window.show_all();
        frame(window);
    }
    ~Page() {
        window.hide();
        drain();
    }
    // Until the list has laid out and built its rows in view.
    engine::ui::VirtualList* waitForRows() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        engine::ui::VirtualList* list = nullptr;
        while (std::chrono::steady_clock::now() < until) {
            // Looked up again on each pass, because the list may not exist until the dialog has
            // been built.
            list = dynamic_cast<engine::ui::VirtualList*>(named(window, "inspection_attach_list"));
            if (list && list->builtCount() > 0 && list->get_mapped()) break;
            // Does not block, so the five-second limit is checked even when no event arrives.
            Gtk::Main::iteration(false);
        }
        frame(window);
        // The loop may also have ended at the limit, so the rows are checked again; null tells the
        // caller none were built.
        return list && list->builtCount() > 0 ? list : nullptr;
    }
};

void BM_AttachDialogFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Loaded loaded;
    // Declared after loaded and so destroyed first: the page's widgets go while the scope they
    // were given still lives.
    Page page;
    for (auto _ : state) {
        auto chosen = quillory::showSiteVisitAttachDialog(*page.opener, loaded.scope->ref(), kAssessment);
        engine::ui::VirtualList* list = page.waitForRows();
        // Checking and closing the dialog stay outside the measured time.
        state.PauseTiming();
        // keys() is compared with all 600 visits, while waitForRows is content once some rows are
        // built.
        if (!list || list->keys().size() != kVisits) state.SkipWithError("the visits did not show");
        if (auto* cancel = dynamic_cast<Gtk::Button*>(named(page.window, "site_visit_attach_cancel"))) cancel->clicked();
        drain();
        // A finished future shows that the dialog has closed, so the next iteration opens its own
        // and finds no older list by that name.
        if (!chosen.isDone()) state.SkipWithError("the dialog did not close");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AttachDialogFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TickToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Loaded loaded;
    Page page;
    auto chosen = quillory::showSiteVisitAttachDialog(*page.opener, loaded.scope->ref(), kAssessment);
    page.waitForRows();
    // sv-5 is on one property, sv-10 on another: ticking sv-10 brings the warning, unticking takes it away.
    auto* first = dynamic_cast<Gtk::CheckButton*>(named(page.window, "attach-inspection-sv-5"));
    auto* second = dynamic_cast<Gtk::CheckButton*>(named(page.window, "attach-inspection-sv-10"));
    auto* warning = named(page.window, "inspection_attach_warning");
    if (!first || !second || !warning) {
        state.SkipWithError("no rows to tick");
        return;
    }
    // sv-5 stays ticked throughout, so each toggle of sv-10 moves the selection between one
    // property and two.
    first->set_active(true);
    frame(page.window);
    std::size_t warned = 0;
    for (auto _ : state) {
        second->set_active(!second->get_active());
        frame(page.window);
        // Adds one for each frame with the warning on show. The first toggle ticks sv-10, so even
        // a single iteration should count one.
        warned += warning->get_mapped();
    }
    if (warned == 0) state.SkipWithError("the warning never showed");
    if (auto* cancel = dynamic_cast<Gtk::Button*>(named(page.window, "site_visit_attach_cancel"))) cancel->clicked();
    drain();
}
BENCHMARK(BM_TickToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.sitevisitcardsbench", Gio::APPLICATION_NON_UNIQUE);
    // Registering runs the application's startup, where GTK is initialised; run() is never called,
    // so this has to come before the first widget.
    app->register_application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
