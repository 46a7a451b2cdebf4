// The rich markdown editor against its goals:
//   - 200 KB of markdown imported and exported, within 2x of bare cmark-gfm
//     parsing it and cmark_render_commonmark writing it, in the same run;
//   - a keystroke and a toolbar toggle in that document, model, buffer and
//     the view's next frame laid out and drawn, under 16 ms each;
//   - the editor opening it, to its first frame, under 200 ms.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-rel/bench/rich_markdown_bench

#include "app/widgets/markdown/markdown_rich_editor.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_markdown_codec.h"
#include "vondi_common/widgets/markdown/rich_text_surface.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace quillory;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// About size bytes of survey notes: headings, prose with inline styles, lists, todos and quotes.
std::string markdownText(std::size_t size) {
    std::string out;
    for (int i = 0; out.size() < size; ++i) {
        const std::string n = std::to_string(i);
        out += "## Section " + n + "\n\nThe **north slope** of roof " + n +
               " shows *slipped tiles* near the `ridge` and <u>moss</u> along the gutter; "
               "the felt is sound but the battens at the ~~eaves~~ are soft and need replacing before winter.\n\n"
               "- Replace 40 tiles\n- Clear gutter run " + n + "\n\n1. Strip\n2. Relay\n\n- [ ] Quote scaffold\n- [x] Photos\n\n"
               "> Access from the rear garden only.\n\n";
    }
    return out;
}

const std::string& markdown200K() {
    static const std::string text = markdownText(200 * 1024);
    return text;
}

void BM_ImportExport200KB(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_BareCmarkParseAndRender200KB", 2);
    const std::string& text = markdown200K();
    for (auto _ : state) {
        const auto blocks = vondi::importRichMarkdown(text);
        benchmark::DoNotOptimize(vondi::exportRichMarkdown(blocks).size());
    }
}
BENCHMARK(BM_ImportExport200KB)->Unit(benchmark::kMillisecond);

void BM_BareCmarkParseAndRender200KB(benchmark::State& state) {
    cmark_gfm_core_extensions_ensure_registered();
    const std::string& text = markdown200K();
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_VALIDATE_UTF8);
        for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        }
        cmark_parser_feed(parser, text.data(), text.size());
        cmark_node* document = cmark_parser_finish(parser);
        char* rendered = cmark_render_commonmark(document, CMARK_OPT_DEFAULT, 0);
        benchmark::DoNotOptimize(rendered);
        std::free(rendered);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
}
BENCHMARK(BM_BareCmarkParseAndRender200KB)->Unit(benchmark::kMillisecond);

void onAfterPaint(GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }

// The window's next frame painted.
void nextFrame(Gtk::Window& window) {
    bool painted = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), &painted);
    gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
    testing_support::pumpUntil([&] { return painted; });
    g_signal_handler_disconnect(clock, handler);
}

// The frame's work without waiting for the display's pacing: what is queued
// runs, then the window is laid out and drawn.
void drawFrame(Gtk::Window& window) {
    testing_support::pumpUntilIdle();
    gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 700);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

struct Shown {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    MarkdownRichEditorController controller{markdown200K()};
    Gtk::Window window;
    MarkdownRichEditor* editor = nullptr;
    Shown() {
        window.set_default_size(900, 700);
        editor = Gtk::manage(new MarkdownRichEditor(scope.ref(), controller, true));
        window.add(*editor);
        window.show_all();
        testing_support::pumpUntil([&] { return editor->get_allocated_height() > 1; });
        nextFrame(window);
    }
    ~Shown() {
        window.hide();
        controller.dispose();
        testing_support::pumpUntilIdle();
    }
};

void BM_EditorOpen200KB(benchmark::State& state) {
    quillory::bench::goalMs(state, 200);
    for (auto _ : state) {
        const auto start = Clock::now();
        Shown shown;
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_EditorOpen200KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A character typed in the middle of the document, through the view's own key handling.
void BM_Keystroke200KB(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Shown shown;
    auto buffer = shown.editor->textView().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_offset(buffer->get_char_count() / 2));
    shown.editor->textView().grab_focus();
    testing_support::pumpUntilIdle();
    for (auto _ : state) {
        const auto start = Clock::now();
        buffer->insert_interactive_at_cursor("x", true);
        drawFrame(shown.window);
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_Keystroke200KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Bold on a word in the middle, from the toolbar button.
void BM_ToolbarToggle200KB(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Shown shown;
    auto buffer = shown.editor->textView().get_buffer();
    const int middle = buffer->get_char_count() / 2;
    buffer->select_range(buffer->get_iter_at_offset(middle), buffer->get_iter_at_offset(middle + 5));
    auto* bold = dynamic_cast<Gtk::Button*>(testing_support::findByName(*shown.editor, "markdown_toolbar_bold"));
    testing_support::pumpUntilIdle();
    for (auto _ : state) {
        const auto start = Clock::now();
        bold->clicked();
        drawFrame(shown.window);
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_ToolbarToggle200KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
