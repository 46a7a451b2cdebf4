// The site-visit screen on "sv-large" (40 sections, 600 entries), the visit
// already loaded. Goals: from building the screen to its first painted frame
// under 150 ms; a session change that only sets busy, or only offers an undo,
// until the next frame is painted, under 8 ms (its own run, and that frame's
// layout and paint: not the wait for the frame clock's tick). The inline
// composer: one keystroke in a 2,000-character reading (its parse, the preview
// and the Save state) under 2 ms; the visit's 200 stored drafts loaded under 10 ms.
// An observation card with four photos and two clips built and laid out under
// 3 ms (the photos arrive after it); the card brought up to date in place for
// a changed entry under 1 ms.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" taskset -c 0,1 build-rel/bench/inspection_screen_bench --benchmark_repetitions=5

#include "bench/frame_timing.h"
#include "bench/site_visit_bench_host.h"
#include "app/screens/inspections/capture/capture_draft.h"
#include "app/screens/inspections/capture/inline_capture.h"
#include "app/screens/inspections/entries/entry_card.h"
#include "app/screens/inspections/entries/entry_photo_strip.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/services/providers/inspection_provider.h"
#include "bench/bench_goal.h"
#include "engine/ui/frame_wait.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/utils/preferences.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

const quillory::InspectionTarget kTarget{.record = "sv-large"};

using quillory::bench::drainEvents;
using Window = quillory::bench::BenchWindow;

struct Host : quillory::bench::SiteVisitBenchHost {
    bool load() {
        testing_support::seedSiteVisits(visits);
        startContainer("inspection-bench");
        keep.push_back(container->listen(quillory::inspectionProvider(kTarget), [](const auto&) {}));
        return waitForRecord(kTarget);
    }
    std::shared_ptr<quillory::InspectionController> controller() { return SiteVisitBenchHost::controller(kTarget); }
};

using Clock = std::chrono::steady_clock;

using quillory::bench::painted;
using quillory::bench::workSeconds;

// The main thread's CPU time: on a shared machine a few milliseconds of wall
// time mostly measure the other processes; the cards' benches give it as "cpu_ms".
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

quillory::InspectionScreen* showScreen(Host& host, Window& w) {
    auto* screen = Gtk::manage(new quillory::InspectionScreen(host.root->ref(), {.target = kTarget}));
    w.content.pack_start(*screen, true, true);
    screen->show();
    return screen;
}

void BM_FirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 150);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto* screen = showScreen(host, w);
        state.SetIterationTime(std::chrono::duration<double>(painted(*screen) - start).count());
        gtk_widget_destroy(GTK_WIDGET(screen->gobj()));
        drainEvents();
    }
}

void BM_BusyFlip(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    auto* screen = showScreen(host, w);
    painted(*screen);
    auto controller = host.controller();
    std::optional<engine::Completer<void>> gate;
    for (auto _ : state) {
        state.SetIterationTime(workSeconds(*screen, [&] {
            if (!gate) {
                gate.emplace();
                engine::unawaited(controller->perform([future = gate->future()] { return future; }));
            } else {
                gate->complete();
                gate.reset();
                // The write's end reaches the session on the loop's next turn.
                while (controller->state().busy) Gtk::Main::iteration(false);
            }
        }));
    }
    if (gate) gate->complete();
    drainEvents();
}

void BM_UndoOffer(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    auto* screen = showScreen(host, w);
    painted(*screen);
    auto controller = host.controller();
    int n = 0;
    for (auto _ : state) {
        state.SetIterationTime(workSeconds(*screen, [&] {
            controller->offerUndo({.label = "Observation " + std::to_string(++n) + " removed",
                                   .undo = [] { return engine::makeReadyFuture(); }});
        }));
    }
}

// A reading of 2,000 characters, typed one key more and one key back.
void BM_ComposerKeystroke(benchmark::State& state) {
    quillory::bench::goalMs(state, 2);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    std::string text = "18 %WME dry 12";
    while (text.size() < 2000) text += " damp along the skirting behind the bath panel";
    text.resize(2000);
    auto draft = std::make_shared<quillory::CaptureDraft>(
        quillory::CaptureDraftOptions{.kind = vondi::EntryKind::reading, .text = text});
    Window w;
    auto* composer = Gtk::manage(new quillory::InlineCapture(scope.ref(), {.draft = draft, .keep = [] {}, .discard = [] {}}));
    w.content.pack_start(*composer, false, false);
    composer->show_all();
    drainEvents();
    auto* field = dynamic_cast<Gtk::TextView*>(testing_support::findByName(*composer, "inline_capture_text"));
    if (!field) {
        state.SkipWithError("no text field");
        return;
    }
    auto buffer = field->get_buffer();
    bool grown = false;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!grown) {
            buffer->insert(buffer->end(), "x");
        } else {
            auto last = buffer->end();
            last.backward_char();
            buffer->erase(last, buffer->end());
        }
        grown = !grown;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        drainEvents();
    }
    if (draft->text.value().size() < 2000) state.SkipWithError("the draft did not follow the typing");
}

// The screen's restore as it opens: 200 drafts, each with a label and all four texts.
void BM_DraftStoreLoad(benchmark::State& state) {
    quillory::bench::goalMs(state, 10);
    auto preferences = vondi::Preferences::inMemory();
    quillory::CaptureDraftMap drafts;
    for (int i = 0; i < 200; ++i) {
        drafts["check:s" + std::to_string(i % 40) + ":Gap " + std::to_string(i)] = std::make_shared<quillory::CaptureDraft>(
            quillory::CaptureDraftOptions{.kind = vondi::EntryKind::reading, .label = "Gap " + std::to_string(i),
                                          .text = "18 %WME dry 12 behind the bath panel, left of the tap",
                                          .value = "19", .unit = "%WME", .reference = "12"});
    }
    quillory::InspectionDraftStore store("sv-large", preferences);
    testing_support::runUntilComplete(store.save(drafts, std::nullopt));
    for (auto _ : state) {
        auto loaded = testing_support::runUntilComplete(store.load());
        if (loaded.drafts.size() != 200) state.SkipWithError("the drafts did not load");
    }
}

// An observation with four stored photos and two clips, one of them errored.
vondi::RecordEntry richEntry(int n) {
    vondi::Json photos = vondi::Json::array();
    for (int i = 0; i < 4; ++i) {
        const std::string id = "img-" + std::to_string(i);
        photos.push_back(vondi::Json::object(
            {{"id", id}, {"image", vondi::Json::object({{"id", "obj-" + id}, {"bucket", "b"}, {"key", "photos/" + id}})}}));
    }
    vondi::Json clips = vondi::Json::array(
        {vondi::Json::object({{"id", "clip-1"}, {"name", "hall.m4a"}, {"status", "SUCCEEDED"},
                              {"transcriptJson", R"({"segments":[{"text":"Floor wet."}]})"}}),
         vondi::Json::object({{"id", "clip-2"}, {"status", "ERRORED"}})});
    return vondi::RecordEntry::fromJson(vondi::Json::object(
        {{"id", "ent-bench"}, {"sectionId", "sec-large-1"}, {"kind", "PHOTO"}, {"status", n % 2 ? "OPEN" : "DONE"},
         {"label", "Ceiling stain " + std::to_string(n)}, {"text", "Water marks spreading from the light fitting."},
         {"images", photos}, {"audio", clips}, {"updatedAt", "v" + std::to_string(n)}}));
}

void BM_EntryCardBuild(benchmark::State& state) {
    quillory::bench::goalMs(state, 3);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    const vondi::RecordEntry entry = richEntry(1);
    double cpu = 0;
    for (auto _ : state) {
        quillory::EntryCard* card = nullptr;
        const double start = threadCpuSeconds();
        state.SetIterationTime(workSeconds(w.content, [&] {
            card = Gtk::manage(new quillory::EntryCard(host.root->ref(), {.target = kTarget, .entry = entry}));
            w.content.pack_start(*card, false, false);
            card->show_all();
        }));
        cpu += threadCpuSeconds() - start;
        gtk_widget_destroy(GTK_WIDGET(card->gobj()));
        drainEvents();
    }
    state.counters["cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
}

void BM_EntryCardUpdate(benchmark::State& state) {
    quillory::bench::goalMs(state, 1);
    Host host;
    if (!host.load()) {
        state.SkipWithError("the site visit did not load");
        return;
    }
    Window w;
    auto* card = Gtk::manage(new quillory::EntryCard(host.root->ref(), {.target = kTarget, .entry = richEntry(0)}));
    w.content.pack_start(*card, false, false);
    card->show_all();
    painted(*card);
    // The thumbnails' pictures come after the first frame: a few frames later under a slow
    // runner (callgrind), which would otherwise skip the loop and count only the set-up.
    auto* strip = dynamic_cast<quillory::EntryPhotoStrip*>(testing_support::findByName(*card, "entry-photos"));
    Gtk::Widget* kept = nullptr;
    for (int frame = 0; strip && !kept && frame < 50; ++frame) {
        painted(*card);
        kept = strip->picture("entry-thumb-img-0");
    }
    if (!kept) {
        state.SkipWithError("the card shows no picture");
        return;
    }
    int n = 0;
    double cpu = 0;
    for (auto _ : state) {
        const vondi::RecordEntry next = richEntry(++n);
        const double start = threadCpuSeconds();
        state.SetIterationTime(workSeconds(*card, [&] { card->update({.target = kTarget, .entry = next}); }));
        cpu += threadCpuSeconds() - start;
    }
    state.counters["cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
    if (strip->picture("entry-thumb-img-0") != kept) state.SkipWithError("the card rebuilt its photos");
}

}  // namespace

BENCHMARK(BM_EntryCardBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_EntryCardUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ComposerKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_DraftStoreLoad)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BusyFlip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_UndoOffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    auto kit = Gtk::Main(argc, argv);
    quillory::bench::installProgramLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
