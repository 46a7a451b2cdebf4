// The customer quote dialog and the quote request dialog opened on a scope of
// 500 line items (no preselection, so the checklist shows): from the call to
// the first painted frame, the check rows in view built. Goal: under 100 ms each.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 13,14 build-rel/bench/customer_quote_dialog_bench --benchmark_repetitions=5

#include "app/widgets/shared/components/create_customer_quote_dialog.h"
#include "app/widgets/shared/components/create_quote_request_dialog.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/quote_request.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using quillory::bench::painted;
using Clock = std::chrono::steady_clock;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Items whose index leaves 4 when divided by 9 (4, 13, up to 499) get no name, so the checklist
// has 56 unnamed rows among 444 named ones.
std::vector<vondi::LineItemPtr> scope() {
    std::vector<vondi::LineItemPtr> items;
    for (int i = 0; i < 500; ++i) {
        auto item = std::make_shared<vondi::LineItem>();
        item->id = "li-" + std::to_string(i);
        if (i % 9 != 4) item->name = "Replace damaged roof sheet section " + std::to_string(i) + " incl. flashings";
        items.push_back(item);
    }
    return items;
}

// A window with the shell's dialog layer; nothing is sent while a dialog opens.
struct Host {
    // The root scope stays empty until the constructor has made the container global, so this
    // member only has to be ready before it.
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>();
    std::unique_ptr<engine::ListenerScope> root;
    Gtk::Window window;
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* content = nullptr;
    std::vector<vondi::LineItemPtr> items = scope();

    Host() {
        // The global container is in place before the scope and the widgets are made, so code that
        // looks it up finds it from the start.
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        window.set_default_size(1400, 1000);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        // The nesting is window, toast layer, overlay layer, content box. Dialogs are opened from
        // the content box, which therefore has to sit inside the overlay layer.
        layer->setContent(*content);
        toasts->setContent(*layer);
        window.add(*toasts);
        // The window is shown and its events are handled now, so a timed pass pays for the dialog
        // and not for the window around it.
        window.show_all();
        drain();
    }
    ~Host() {
        // The order matters: the window is hidden and its events handled while the scope still
        // exists, then the scope goes, then the global pointer, and the container last.
        window.hide();
        drain();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        drain();
    }
    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(window, name); }
    // Closes from the top down until the layer counts no open dialog, then handles the events this
    // leaves, so the next pass starts with an empty layer.
    void closeDialogs() {
        while (layer->openDialogs() > 0) layer->closeTop();
        drain();
    }
};

// The prefix ties a benchmark to its widgets: "create_customer_quote" is looked up as
// "create_customer_quote_dialog" and "create_customer_quote_items_list". Renaming either widget
// ends the run with an error.
template <typename Open>
void firstFrame(benchmark::State& state, const std::string& prefix, Open open) {
    quillory::bench::goalMs(state, 100);
    Host host;
    double built = 0, firstMs = 0, frameCount = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // The widgets are looked up straight after this call with no events handled between, so
        // open has to put the dialog into the tree before it returns.
        open(host);
        Gtk::Widget* dialog = host.find(prefix + "_dialog");
        auto* list = dynamic_cast<engine::ui::VirtualList*>(host.find(prefix + "_items_list"));
        // Without the list there is nothing to wait for, so the run is marked as failed and left
        // before the counters are set.
        if (!dialog || !list) {
            state.SkipWithError("no checklist");
            return;
        }
        // If the rows are there with the dialog's first frame, both times are equal and frames
        // stays 1. If they need two more paints, frames ends at 3 and the pass is timed up to the
        // third.
        Clock::time_point at = painted(*dialog);
        const Clock::time_point first = at;
        int frames = 1;
        // The rows in view come with the list's first frame.
        while (list->builtCount() == 0) {
            at = painted(*list);
            ++frames;
        }
        state.SetIterationTime(std::chrono::duration<double>(at - start).count());
        // The row count is overwritten by each pass, while the two sums below grow and are divided
        // by the number of passes at the end.
        built = static_cast<double>(list->builtCount());
        firstMs += std::chrono::duration<double, std::milli>(first - start).count();
        frameCount += frames;
        // Runs after the time has been handed over, so closing is not measured. Left open, the old
        // dialog would also be found by name in the next pass.
        host.closeDialogs();
    }
    state.counters["rows_built"] = built;
    // Of which the dialog's own first frame, and the frames until the rows came.
    state.counters["dialog_ms"] = firstMs / static_cast<double>(state.iterations());
    state.counters["frames"] = frameCount / static_cast<double>(state.iterations());
}

void BM_CustomerQuoteFirstFrame(benchmark::State& state) {
    firstFrame(state, "create_customer_quote", [](Host& host) {
        // The result of show is not awaited, because the measurement ends with a painted frame and
        // not with the user's answer.
        engine::unawaited(quillory::CreateCustomerQuoteDialog::show(*host.content, host.root->ref(), host.items, "a1", {}));
    });
}

void BM_QuoteRequestFirstFrame(benchmark::State& state) {
    firstFrame(state, "create_quote_request", [](Host& host) {
        engine::unawaited(quillory::CreateQuoteRequestDialog::show(*host.content, host.root->ref(), host.items, "a1", {}));
    });
}

// Ten passes are fixed, so the averages above are over ten openings in each repetition.
BENCHMARK(BM_CustomerQuoteFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_QuoteRequestFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // gtk_init ends the process if no display can be opened, so the lines below can count on one.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
