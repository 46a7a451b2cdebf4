// The recorder screen's drawing and transcript. Goals: one frame of the record
// area at 1920x1080 while recording within 1.5x of raw cairo drawing the same
// shapes; regrouping and laying out a one-hour transcript (3,600 final
// segments, 200 speaker turns) after one new partial within 3x of raw Pango
// laying out the same text. Every frame under 16 ms.
//   taskset -c 0,1 xvfb-run -a build-rel/bench/voice_recording_bench --benchmark_repetitions=5

#include "app/screens/voice_recording/record_area.h"
#include "app/screens/voice_recording/transcript_overlay.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace quillory::voice_recording;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Drains the events already queued without blocking, so that showing and sizing are dealt with
// before timing starts.
void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void BM_RecordAreaFrame(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawCairoRecordAreaShapes", 1.5);
    quillory::bench::goalMs(state, 16);
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    AmbientRecordArea area;
    window.add(area);
    window.set_size_request(kWidth, kHeight);
    window.show_all();
    settle();
    area.setStatus(quillory::VoiceRecordingStatus::recording);
    area.setLevelDb(-20);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
    for (auto _ : state) {
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(area.gobj()), cr->cobj());
        surface->flush();
    }
}
BENCHMARK(BM_RecordAreaFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline for the frame above. Sizes come from areaGeometry, ringAt and haloDiameter, so they
// follow the screen's helpers, while the colours and the inputs to those helpers are fixed here.
void BM_RawCairoRecordAreaShapes(benchmark::State& state) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
    const AreaGeometry area = areaGeometry(kWidth, kHeight);
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, b = area.buttonDiameter;
    for (auto _ : state) {
        auto cr = Cairo::Context::create(surface);
        // The radius is 1080 * 0.75 = 810 around (960, 540). The outer stop has no opacity, yet
        // paint() still covers the whole surface.
        auto glow = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, kHeight * 0.75);
        glow->add_color_stop_rgba(0, 0.7, 0.1, 0.1, 0.2);
        glow->add_color_stop_rgba(1, 0.7, 0.1, 0.1, 0);
        cr->set_source(glow);
        cr->paint();
        for (int i = 0; i < 6; ++i) {
            const Ring ring = ringAt(ringPhase(0.3, i), area, 0.8);
            cr->set_source_rgba(0.7, 0.1, 0.1, ring.opacity);
            cr->set_line_width(ring.border);
            // A stroke is centred on its path, so half of diameter minus border keeps the outer
            // edge at the diameter: 400 with a border of 2 gives radius 199, inked from 198 to
            // 200.
            cr->arc(cx, cy, (ring.diameter - ring.border) / 2, 0, 2 * M_PI);
            cr->stroke();
        }
        cr->set_source_rgba(0.7, 0.1, 0.1, 0.25);
        cr->arc(cx, cy, haloDiameter(0.5, b) / 2, 0, 2 * M_PI);
        cr->fill();
        // Four overlapping discs build a soft edge, largest first and centred 4 pixels low. Their
        // radii run from b / 2 + 16 at i = 4 down to b / 2 + 5.5 at i = 1, and the opacity adds up
        // towards the middle.
        for (int i = 4; i >= 1; --i) {
            cr->set_source_rgba(0.7, 0.1, 0.1, 0.35 / 4);
            cr->arc(cx, cy + 4, b / 2 + 2 + 28.0 * i / 8, 0, 2 * M_PI);
            cr->fill();
        }
        cr->set_source_rgb(0.7, 0.1, 0.1);
        cr->arc(cx, cy, b / 2, 0, 2 * M_PI);
        cr->fill();
        cr->set_source_rgb(1, 1, 1);
        cr->rectangle(cx - 12, cy - 20, 8, 40);
        cr->rectangle(cx + 4, cy - 20, 8, 40);
        cr->fill();
        surface->flush();
    }
}
BENCHMARK(BM_RawCairoRecordAreaShapes)->Unit(benchmark::kMillisecond)->UseRealTime();

quillory::VoiceRecordingState hourOfTalk() {
    quillory::VoiceRecordingState state;
    state.status = quillory::VoiceRecordingStatus::recording;
    for (int i = 0; i < 3600; ++i) {
        // Integer division changes the speaker every 18 segments: 0 to 17 are Speaker 1, 18 to 35
        // are Speaker 2, which makes 3600 / 18 = 200 turns, the last one Speaker 2's.
        state.segments.push_back({.text = "the skirting in room " + std::to_string(i) + " is swollen",
                                  .speaker = (i / 18) % 2 ? "Speaker 2" : "Speaker 1",
                                  .startTime = double(i)});
    }
    return state;
}

void BM_TranscriptAfterOnePartial(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawPangoTranscript", 3.0);
    quillory::bench::goalMs(state, 16);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    TranscriptOverlay overlay(scope.ref());
    window.add(overlay);
    window.set_size_request(800, 600);
    window.show_all();
    quillory::VoiceRecordingState talk = hourOfTalk();
    overlay.show(talk);
    settle();
    // The partial is added once and the loop rewrites its text, so the segment count stays at
    // 3,601. Its speaker differs from that of the last final segment.
    talk.segments.push_back({.text = "and", .speaker = "Speaker 1", .isPartial = true});
    int n = 0;
    for (auto _ : state) {
        talk.segments.back().text = "and " + std::to_string(n++);
        overlay.show(talk);
        // The timed loop does not run the main loop itself, so the allocation is made directly to
        // have the new text laid out within the iteration.
        window.size_allocate(Gtk::Allocation(0, 0, 800, 600));
        benchmark::DoNotOptimize(window.get_pixbuf());
    }
}
BENCHMARK(BM_TranscriptAfterOnePartial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawPangoTranscript(benchmark::State& state) {
    // Grouping is done once, outside the timing, so the baseline leaves regrouping out.
    const auto groups = groupedSegments(hourOfTalk().segments);
    std::string text;
    for (const auto& group : groups) text += group.speaker + "  " + group.finalText + "\n";
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 800, 600);
    auto cr = Cairo::Context::create(surface);
    int n = 0;
    for (auto _ : state) {
        PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
        const std::string shown = text + "and " + std::to_string(n++);
        pango_layout_set_width(layout, 800 * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_text(layout, shown.c_str(), int(shown.size()));
        int w = 0, h = 0;
        // Pango lays text out lazily; asking for the size is what makes it do the work being
        // timed.
        pango_layout_get_pixel_size(layout, &w, &h);
        benchmark::DoNotOptimize(h);
        g_object_unref(layout);
    }
}
BENCHMARK(BM_RawPangoTranscript)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // gtk_init_check returns false without a display where gtk_init would end the program, which
    // leaves room for the message and exit code 1.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "voice_recording_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // GTK was started through its C call, so gtkmm's own type tables have to be set up before any
    // of its widgets is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
