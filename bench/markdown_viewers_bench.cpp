// The markdown, editor, HTML and e-mail viewers against their goals, each
// beside the bare libraries doing the same work in the same run:
//   - a 200 KB markdown file from bytes to first paint, within 2x of bare
//     cmark-gfm parsing it plus its text laid out in Pango layouts as wide
//     (and, for the record, to the whole document built);
//   - 1 MB of HTML sanitised with the file view's policy, within 1.5x of a
//     bare gumbo parse;
//   - the editor importing 200 KB, within 3x of bare cmark-gfm plus its
//     plain text inserted into a text buffer;
//   - a message preview with 50 attachments to its frame, under 50 ms.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/markdown_viewers_bench

#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/msg_file_viewer.h"
#include "bench/bench_goal.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/html_sanitizer.h"
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_markdown_codec.h"
#include "vondi_common/widgets/markdown/rich_text_surface.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gtkmm.h>
#include <gumbo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace quillory;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;

// Times the document viewers and, next to them, plain library code given the same input. Generated
// text feeds both sides of each pair, and goalWithin ties a run to its baseline by name. The
// viewer and Pango runs take their own time and report it through SetIterationTime; the others use
// the benchmark library's clock. Viewers load while the main loop runs, so their runs pump it
// until loading ends and then draw into an image. GTK has to be initialised before any of this,
// which main does.
constexpr int kWidth = 900;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// About size bytes of a survey report: headings, prose with inline styles,
// lists, a table, quotes and code.
std::string markdownText(std::size_t size) {
    std::string out;
    // Whole sections are appended until the size is reached, so the text runs over by less than
    // one section and no table or code fence is cut in the middle.
    for (int i = 0; out.size() < size; ++i) {
        const std::string n = std::to_string(i);
        out += "## Section " + n + "\n\nThe **north slope** of roof " + n +
               " shows *slipped tiles* near the `ridge` and moss along the gutter; "
               "the felt is sound but the battens at the eaves are soft and need replacing before winter.\n\n"
               "- Replace 40 tiles\n- Clear gutter run " + n + "\n- [ ] Quote scaffold\n\n"
               "| Area | State | Action |\n|---|---|---|\n| North | worn | replace |\n| South | fair | watch |\n\n"
               "> Access from the rear garden only.\n\n```\nridge: 12.4 m\neaves: 9.8 m\n```\n\n";
    }
    return out;
}

std::string htmlText(std::size_t size) {
    // Each section carries an event handler, a script link, a script, an inline style and an
    // iframe, so the sanitiser has elements and attributes to decide on all through the input, not
    // just text to copy.
    std::string out = "<!DOCTYPE html><html><head><style>td{padding:4px}</style></head><body>";
    for (int i = 0; out.size() < size; ++i) {
        out += "<h2 id=\"s" + std::to_string(i) + "\">Section</h2><p onclick=\"x()\">The <b>north</b> slope, see "
               "<a href=\"#s0\">top</a> and <a href=\"javascript:alert(1)\">this</a>.</p><script>track()</script>"
               "<table><tr><td>Tiles</td><td style=\"color:red\">120 m²</td></tr></table><iframe src=\"x\"></iframe>";
    }
    return out + "</body></html>";
}

const std::string& markdown200K() {
    // Built once and shared, so the viewer, the editor and both baselines work on identical text
    // and generating it isn't timed after the first call.
    static const std::string text = markdownText(200 * 1024);
    return text;
}

// The layout a frame runs, then the frame drawn.
void layOutAndDraw(Gtk::Container& widget) {
    // Settles pending size requests first; drawing straight away could show the sizes from before
    // the last change. The image is as large as the windows the benchmarks request, 900 by 800.
    gtk_container_check_resize(GTK_CONTAINER(widget.gobj()));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 800);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void drawFrame(Gtk::Container& widget) {
    // Pending work runs first, so the drawing includes what idle handlers still had to add.
    testing_support::pumpUntilIdle();
    layOutAndDraw(widget);
}

// The signature has to match the after-paint signal, since G_CALLBACK casts away the type. The
// flag it sets is a local of paintFirstFrame.
void onAfterPaint(GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }

// The window's next frame painted, then the frame drawn once more: what the
// first frame holds, without the slices the viewer builds in later frames.
void paintFirstFrame(Gtk::Window& window) {
    bool painted = false;
    // A widget has a frame clock only once it is realised, so the window must be shown before this
    // is called.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), &painted);
    // Asks for a frame even if nothing else has changed; otherwise the wait below might have no
    // paint to end it.
    gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
    testing_support::pumpUntil([&] { return painted; });
    // The handler points at painted on this stack frame, so it must be gone before the function
    // returns.
    g_signal_handler_disconnect(clock, handler);
    layOutAndDraw(window);
}

// wholeDocument: until every block is built and laid out (a slice per frame
// after the first screenful), not only the first frame.
void markdownBytesToPaint(benchmark::State& state, bool wholeDocument) {
    const std::string& text = markdown200K();
    // Copied before the loop, so the time starts with the bytes already in memory, as the
    // benchmark's name says.
    const vondi::Bytes bytes(text.begin(), text.end());
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        window.set_size_request(kWidth, 800);
        // The clock starts after the empty window exists and covers creating the viewer, loading
        // and drawing.
        const auto start = Clock::now();
        // The window holds the managed viewer once it is added, so both are destroyed at the end
        // of the iteration, after the time has been taken.
        auto* viewer = Gtk::manage(new MarkdownFileViewer(engine::Ref(), {.item = FileViewerItem::fromBytes("m", "notes.md", bytes)}));
        window.add(*viewer);
        window.show_all();
        testing_support::pumpUntil([&] { return !viewer->loading(); });
        if (wholeDocument) {
            // Blocks are built a slice per frame, so this wait spans many frames and gets a limit
            // of its own, 60 seconds.
            testing_support::pumpUntil([&] { return viewer->fullyBuilt(); }, std::chrono::seconds(60));
            drawFrame(window);
        } else {
            paintFirstFrame(window);
        }
        state.SetIterationTime(secondsSince(start));
    }
}

void BM_MarkdownBytesToFirstPaint200KB(benchmark::State& state) {
    // The baseline is found by this string, so renaming that function means changing the name here
    // too.
    quillory::bench::goalWithin(state, "BM_BareCmarkAndPangoLayouts200KB", 2);
    markdownBytesToPaint(state, false);
}
// UseManualTime makes the library read the reported iteration times. The fixed count keeps the run
// short, as the library would otherwise repeat it until enough time had been measured.
BENCHMARK(BM_MarkdownBytesToFirstPaint200KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MarkdownBytesToWholeDocument200KB(benchmark::State& state) { markdownBytesToPaint(state, true); }
BENCHMARK(BM_MarkdownBytesToWholeDocument200KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Bare cmark-gfm with the same extensions, then every text block laid out in a
// Pango layout as wide as the viewer's column.
void BM_BareCmarkAndPangoLayouts200KB(benchmark::State& state) {
    // Must come before the lookups by name below, which find no extension until the core ones are
    // registered.
    cmark_gfm_core_extensions_ensure_registered();
    const std::string& text = markdown200K();
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    // This context is owned here and released after the loop; the default font map is only
    // borrowed and must not be released.
    PangoContext* context = pango_font_map_create_context(fonts);
    for (auto _ : state) {
        const auto start = Clock::now();
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_VALIDATE_UTF8);
        for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        }
        cmark_parser_feed(parser, text.data(), text.size());
        cmark_node* document = cmark_parser_finish(parser);
        cmark_iter* iter = cmark_iter_new(document);
        std::string block;
        int height = 0;
        // Turns the text gathered so far into one layout and empties it for the next block. An
        // empty block is skipped, so a blank table cell costs no layout.
        auto layOut = [&] {
            if (block.empty()) return;
            PangoLayout* layout = pango_layout_new(context);
            // Pango measures in units of 1/1024 pixel, so 900 pixels become 921,600.
            pango_layout_set_width(layout, kWidth * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_text(layout, block.data(), static_cast<int>(block.size()));
            int w = 0, h = 0;
            // Pango lays text out only when a result is asked for, so this call does the line
            // breaking that is to be timed.
            pango_layout_get_pixel_size(layout, &w, &h);
            height += h;
            g_object_unref(layout);
            block.clear();
        };
        // Containers give an enter and an exit event, leaves only an enter. For a heading the text
        // is gathered between the two and laid out on exit.
        for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter);
            const auto type = cmark_node_get_type(node);
            if (event == CMARK_EVENT_ENTER && (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE ||
                                               type == CMARK_NODE_CODE_BLOCK)) {
                block += cmark_node_get_literal(node);
            } else if (event == CMARK_EVENT_ENTER && type == CMARK_NODE_SOFTBREAK) {
                // Keeps the words on either side of a line break apart.
                block += ' ';
            }
            // A code block is a leaf and has no exit event, so it is laid out on enter, right
            // after its literal was added above.
            if (event == CMARK_EVENT_EXIT || type == CMARK_NODE_CODE_BLOCK) {
                // Inline containers such as emphasis also exit here but don't end a block, so
                // their text stays in the surrounding paragraph. Cells come from the table
                // extension and are recognised by type name, each getting its own layout.
                if (type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING || type == CMARK_NODE_CODE_BLOCK ||
                    std::string(cmark_node_get_type_string(node)) == "table_cell") {
                    layOut();
                }
            }
        }
        cmark_iter_free(iter);
        cmark_node_free(document);
        cmark_parser_free(parser);
        // Uses the summed height, so the compiler can't drop the layout work as having no effect.
        benchmark::DoNotOptimize(height);
        state.SetIterationTime(secondsSince(start));
    }
    g_object_unref(context);
}
BENCHMARK(BM_BareCmarkAndPangoLayouts200KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SanitiseFileHtml1MB(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_BareGumboParse1MB", 1.5);
    // Generated outside the loop by the same call as in the gumbo run, so the two times compare
    // like with like.
    const std::string html = htmlText(1024 * 1024);
    for (auto _ : state) {
        std::string clean = vondi::sanitizeHtml(html, htmlFileSanitizePolicy());
        benchmark::DoNotOptimize(clean);
    }
}
BENCHMARK(BM_SanitiseFileHtml1MB)->Unit(benchmark::kMillisecond);

void BM_BareGumboParse1MB(benchmark::State& state) {
    const std::string html = htmlText(1024 * 1024);
    for (auto _ : state) {
        // The parse tree points into html for its original text, so the string has to outlive the
        // output.
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
        benchmark::DoNotOptimize(output);
        // Freed with the options it was parsed with, because they carry the allocator. Without
        // this each iteration would leave a whole tree behind.
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
}
BENCHMARK(BM_BareGumboParse1MB)->Unit(benchmark::kMillisecond);

void BM_EditorImport200KB(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_BareCmarkAndTextBuffer200KB", 3);
    const std::string& text = markdown200K();
    for (auto _ : state) {
        // Import, filling the surface and destroying it all fall within the timed loop.
        vondi::RichTextSurface editor(vondi::importRichMarkdown(text));
        benchmark::DoNotOptimize(editor.buffer()->get_char_count());
    }
}
BENCHMARK(BM_EditorImport200KB)->Unit(benchmark::kMillisecond);

// Bare cmark-gfm parsing, then its plain text put into a text buffer at once.
void BM_BareCmarkAndTextBuffer200KB(benchmark::State& state) {
    cmark_gfm_core_extensions_ensure_registered();
    const std::string& text = markdown200K();
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_VALIDATE_UTF8);
        for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        }
        cmark_parser_feed(parser, text.data(), text.size());
        cmark_node* document = cmark_parser_finish(parser);
        std::string plain;
        cmark_iter* iter = cmark_iter_new(document);
        for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter);
            // Containers have no literal and return null, hence the check before appending. Text,
            // inline code and code blocks all pass through here.
            if (event == CMARK_EVENT_ENTER && cmark_node_get_literal(node)) plain += cmark_node_get_literal(node);
            if (event == CMARK_EVENT_EXIT && cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH) plain += '\n';
        }
        cmark_iter_free(iter);
        auto buffer = Gtk::TextBuffer::create();
        // One call for the whole text, so the baseline has a single insertion and no formatting
        // tags.
        buffer->set_text(plain);
        benchmark::DoNotOptimize(buffer->get_char_count());
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
}
BENCHMARK(BM_BareCmarkAndTextBuffer200KB)->Unit(benchmark::kMillisecond);

void BM_EmailPreview50AttachmentsToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    FakeBackend backend;
    testing_support::DemoSession session(backend);
    vondi::Json attachments = vondi::Json::array();
    for (int i = 0; i < 50; ++i) {
        // Even numbers are PNG and odd ones PDF, 25 of each, with sizes from 1,536 bytes (1.5 KB)
        // to 76,800 bytes (75 KB).
        attachments.push_back(vondi::Json::object({{"name", "drawing-" + std::to_string(i) + (i % 2 ? ".pdf" : ".png")},
                                                   {"contentType", i % 2 ? "application/pdf" : "image/png"},
                                                   {"size", 1536 * (i + 1)}}));
    }
    const vondi::Json preview = vondi::Json::object({{"subject", "Roof quote"}, {"from", "Ann Lee <ann@example.org>"},
                                                     {"to", "site@example.org"}, {"date", "Tue, 3 Mar 2026 09:14:00 +0000"},
                                                     {"bodyFormat", "markdown"},
                                                     {"body", "Hello,\n\nplease find the **quote** attached.\n"},
                                                     {"attachments", attachments}});
    // The path carries the same a1 that the viewer gets as assessmentId; the two have to agree for
    // the request to get this reply. The handler refers to preview, which must stay alive while a
    // viewer can ask for it.
    backend.on("GET", "/go-api/assessments/a1/files/*", [&](const LoggedRequest&) { return Reply::json(200, preview); });
    auto file = std::make_shared<vondi::AssessmentFile>("f-mail", "quote.msg", vondi::S3Object("s-mail", "b", "mail"));
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        window.set_size_request(kWidth, 800);
        const auto start = Clock::now();
        auto* viewer = Gtk::manage(new MsgFileViewer(session.ref(), {.assessmentId = "a1", .file = file}));
        window.add(*viewer);
        window.show_all();
        // The request and its reply run through the main loop, so without pumping the viewer would
        // be drawn while still loading.
        testing_support::pumpUntil([&] { return !viewer->loading(); });
        drawFrame(window);
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_EmailPreview50AttachmentsToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Comes first because it takes GTK's own options out of argv before the benchmark library
    // reads it. It ends the program if no display can be opened, which is why the run needs a
    // virtual screen on a machine without one.
    gtk_init(&argc, &argv);
    // No Gtk::Main or Gtk::Application object is created here, so the gtkmm type wrappers have to
    // be registered by hand before the first C++ widget is made.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
