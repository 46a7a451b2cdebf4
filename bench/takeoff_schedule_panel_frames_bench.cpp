// The schedule panel over a 5,000-mark, 40-layer schedule served from a
// loopback backend, under xvfb-run -a: from the panel's start to its first
// drawn frame (reply, decode and build; goal under 100 ms), and one fold or
// open of a layer to its next frame, the wait for the frame clock's tick left
// out (goal under 16 ms).
#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>

namespace {

using vondi::Json;

Json scheduleJson() {
    Json layers = Json::array();
    int id = 0;
    for (int l = 0; l < 40; ++l) {
        Json marks = Json::array();
        for (int m = 0; m < 125; ++m, ++id) {
            marks.push_back(Json::object({{"id", "m" + std::to_string(id)},
                                          {"page", 1 + id % 12},
                                          {"name", "Mark " + std::to_string(id)},
                                          {"quantity", "12.4 m"},
                                          {"takeoff", "Run " + std::to_string(m % 20)},
                                          {"lineItemIds", Json::array({"li" + std::to_string(id % 300)})},
                                          {"component", Json::object({{"kind", "wall"}})}}));
        }
        layers.push_back(Json::object({{"name", "Layer " + std::to_string(l)}, {"colour", "#12ab3c"},
                                       {"marks", std::move(marks)}}));
    }
    return Json::object({{"layers", std::move(layers)}, {"pages", Json::array({1, 2, 3})}, {"marks", 5000}});
}

struct Host {
    testing_support::FakeBackend backend;
    std::unique_ptr<testing_support::DemoSession> session;
    Gtk::Window window;
    Gtk::Box* box = nullptr;

    Host() {
        backend.on("GET", "/go-api/assessments/a1/files/f1/takeoff", testing_support::Reply::json(200, scheduleJson()));
        session = std::make_unique<testing_support::DemoSession>(backend);
        window.set_default_size(900, 900);
        box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        window.add(*box);
        window.show_all();
    }
    quillory::TakeoffSchedulePanel* open() {
        quillory::TakeoffSchedulePanelInputs in;
        in.assessmentId = "a1";
        in.fileId = "f1";
        auto* panel = Gtk::manage(new quillory::TakeoffSchedulePanel(session->ref(), in));
        box->pack_start(*panel, true, true);
        panel->show_all();
        return panel;
    }
    // Pumps until the window has drawn a frame after now.
    void nextFrame() {
        bool drawn = false;
        auto id = window.signal_draw().connect([&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        }, false);
        window.queue_draw();
        testing_support::pumpUntil([&] { return drawn; });
        id.disconnect();
    }
};

void BM_ScheduleToFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    if (!gdk_display_get_default()) return state.SkipWithError("needs a display");
    Host host;
    for (auto _ : state) {
        auto* panel = host.open();
        testing_support::pumpUntil([&] { return panel->schedule().has_value(); });
        // To the frame that shows the rows, which the list builds once it has its size.
        testing_support::pumpUntil(
            [&] { return testing_support::findByName(host.window, "takeoff_schedule_layer_Layer 0") != nullptr; });
        host.nextFrame();
        state.PauseTiming();
        host.box->remove(*panel);
        delete panel;
        testing_support::pumpUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScheduleToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_FoldOrOpenALayer(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    if (!gdk_display_get_default()) return state.SkipWithError("needs a display");
    Host host;
    auto* panel = host.open();
    testing_support::pumpUntil([&] { return panel->schedule().has_value(); });
    host.nextFrame();
    // The list builds its rows once a frame has given it its size.
    testing_support::pumpUntil(
        [&] { return testing_support::findByName(host.window, "takeoff_schedule_layer_fold_Layer 0") != nullptr; });
    for (auto _ : state) {
        Gtk::Widget* header = testing_support::findByName(host.window, "takeoff_schedule_layer_fold_Layer 0");
        if (!header) return state.SkipWithError("no fold of Layer 0");
        // The tap and its frame's work; the wait for the frame clock's next tick is not the fold's.
        state.SetIterationTime(quillory::bench::workSeconds(host.window, [&] { testing_support::tap(*header); }));
    }
}
BENCHMARK(BM_FoldOrOpenALayer)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.takeoffschedulebench");
    gtk_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
