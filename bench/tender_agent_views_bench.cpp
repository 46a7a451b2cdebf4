// The agent's questions and the summary pane against their goals:
//   - the drawer with 200 clarifications to its first painted frame, under 100 ms;
//   - the questions strip's rebuild after an answer, under 16 ms;
//   - the drawer's reload of 200 clarifications with one changed, under 16 ms;
//   - the summary pane with a 100 KB markdown summary to its first paint, within
//     2x of bare cmark-gfm parsing it plus its text laid out in Pango layouts as
//     wide, measured in the same run.
// The clarifications come from memory, so the figures are the views' own work.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-rel/bench/tender_agent_views_bench

#include "app/screens/assessments/tender/widgets/assessment_questions_strip.h"
#include "app/screens/assessments/tender/widgets/assessment_summary_pane.h"
#include "app/screens/assessments/tender/widgets/clarifications_drawer.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <gtkmm.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace quillory;

// The width in pixels shared by the offscreen windows, the surface they are drawn on and, less 24,
// the bare Pango layouts. Changing it moves the summary pane and its baseline together, which
// keeps their ratio meaningful.
constexpr int kWidth = 560;

// Returns fractional seconds, the unit SetIterationTime expects, whatever unit the benchmark
// reports in.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Fields follow from the index, so every run sees the same mix. Kinds repeat every 4 and
// severities every 3, so a pairing returns after 12. Item 10 is an important risk_flag with
// options (10 % 2 is 0) and an interim assumption (10 % 5 is 0). Of 200 items, 100 have options
// and 40 an assumption.
std::vector<Clarification> clarifications(int count) {
    static const char* const kinds[] = {"info_request", "provisional_scope", "risk_flag", "deal_breaker"};
    static const char* const severities[] = {"blocking", "important", "info"};
    std::vector<Clarification> out;
    for (int i = 0; i < count; ++i) {
        Clarification c;
        c.id = "q" + std::to_string(i);
        c.kind = kinds[i % 4];
        c.severity = severities[i % 3];
        c.status = "open";
        c.title = "Question " + std::to_string(i) + ": is the north wall rendered or bare brick?";
        c.context = "The survey photos disagree with the elevation drawing.";
        if (i % 5 == 0) c.interimAssumption = "Rendered";
        if (i % 2 == 0) c.options = std::vector<std::string>{"Rendered", "Bare brick", "Both"};
        out.push_back(std::move(c));
    }
    return out;
}

// A container whose clarifications come from memory.
struct Session {
    // Shared with the provider override below. A benchmark edits this vector in place and then
    // calls reload(); the edit alone notifies nobody.
    std::shared_ptr<std::vector<Clarification>> list = std::make_shared<std::vector<Clarification>>();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    engine::Subscription keep;

    Session() {
        // The override captures its own shared_ptr rather than the Session, so the vector lives as
        // long as either of them. It ignores the key it is given, so any assessment id would get
        // the same list.
        auto held = list;
        std::vector<engine::Override> overrides{clarificationsProvider.overrideWith(
            [held](engine::Ref&, const std::string&) -> engine::Future<std::vector<Clarification>> { co_return *held; })};
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{.overrides = std::move(overrides)});
        container->setUserScope("u1");
        scope = std::make_unique<engine::ListenerScope>(*container);
        // The callback is empty because only the subscription matters: it keeps a listener on the
        // "a1" entry for the life of the Session. The widgets are built with the same id, and
        // reload() invalidates the same entry.
        keep = container->listen(clarificationsProvider("a1"), [](const auto&) {});
    }
    // Teardown runs from the users to the owner: first the subscription, then the scope that was
    // built on the container, and the container last.
    ~Session() {
        keep.cancel();
        scope.reset();
        container->dispose();
    }
    // Only marks the entry as stale. Callers pump the main loop afterwards and wait for the
    // widgets to show the new list.
    void reload() { container->invalidate(clarificationsProvider("a1")); }
};

// Runs any pending resize at once, then draws the whole window in software into a fresh 560 by 680
// image. It does not wait for the frame clock, so the cost of layout and drawing falls inside the
// caller's timed span. The surface keeps its 680 height even for the strip's shorter window.
void layOutAndDraw(Gtk::Window& window) {
    gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 680);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void onAfterPaint(GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }

// The window must already be shown, because a GTK widget has no frame clock until it is realized.
// The function waits for one full cycle of that clock and then draws once more into an image, so a
// first-frame figure includes both.
void paintFirstFrame(Gtk::Window& window) {
    bool painted = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), &painted);
    // Requests a frame after the handler is connected, so the after-paint that ends the wait
    // cannot slip past unseen.
    gtk_widget_queue_draw(GTK_WIDGET(window.gobj()));
    testing_support::pumpUntil([&] { return painted; });
    // The handler holds a pointer to the local flag, so it has to be disconnected before this
    // function returns.
    g_signal_handler_disconnect(clock, handler);
    layOutAndDraw(window);
}

void BM_DrawerFirstFrame200(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Session session;
    *session.list = clarifications(200);
    // The Session began listening while its list was still empty, so the provider has to be asked
    // again now that there are 200 items. Pumping to idle finishes that load before any timing
    // starts.
    session.reload();
    testing_support::pumpUntilIdle();
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        window.set_size_request(kWidth, 680);
        // The clock starts after the window exists but before the sheet is constructed, so the
        // figure covers building the sheet, receiving the 200 cards and painting them.
        const auto start = Clock::now();
        auto* sheet = Gtk::manage(new ClarificationsSheetContent(session.scope->ref(), {.assessmentId = "a1"}));
        window.add(*sheet);
        window.show_all();
        testing_support::pumpUntil([&] { return sheet->cardCount() == 200; });
        paintFirstFrame(window);
        // The time is recorded before the sheet is torn down. The teardown and the final pump to
        // idle stay out of this figure, and work they leave behind does not run into the next
        // round.
        state.SetIterationTime(secondsSince(start));
        state.counters["cards"] = static_cast<double>(sheet->cardCount());
        window.remove();
        delete sheet;
        testing_support::pumpUntilIdle();
    }
}
// With manual time, only the spans passed to SetIterationTime are reported. The fixed count of
// five also stops the library from choosing its own number of rounds.
BENCHMARK(BM_DrawerFirstFrame200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DrawerReload200OneChanged(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Session session;
    *session.list = clarifications(200);
    session.reload();
    testing_support::pumpUntilIdle();
    // Declared after the session, so it is destroyed first, and the sheet inside it goes while the
    // scope it refers to is still alive.
    Gtk::OffscreenWindow window;
    window.set_size_request(kWidth, 680);
    auto* sheet = Gtk::manage(new ClarificationsSheetContent(session.scope->ref(), {.assessmentId = "a1"}));
    window.add(*sheet);
    window.show_all();
    testing_support::pumpUntil([&] { return sheet->cardCount() == 200; });
    paintFirstFrame(window);
    // Settled: the answer controls of the cards in view come after the first frame.
    testing_support::pumpUntilIdle();
    // Lays out and draws what the settling above added, so the first timed round does not pay for
    // it.
    layOutAndDraw(window);
    testing_support::pumpUntilIdle();
    int round = 0;
    for (auto _ : state) {
        // A reference into the session's own vector, so the edit is what the next reload delivers.
        // The five rounds change q0 to q4, each going from open to answered. The wait below
        // accepts only an answered card, so the rounds must not wrap past 200 and start reopening
        // cards.
        Clarification& changed = (*session.list)[static_cast<std::size_t>(round++ % 200)];
        changed.status = changed.status == "open" ? "answered" : "open";
        changed.answer = "Rendered";
        const auto start = Clock::now();
        session.reload();
        testing_support::pumpUntil([&] {
            auto* card = sheet->card(changed.id);
            return card && card->control() == nullptr && changed.status == "answered";
        }, std::chrono::milliseconds(200));
        // The wait above looks at the changed card alone. Pumping to idle before the draw brings
        // any other work the reload queued into the measured time.
        testing_support::pumpUntilIdle();
        layOutAndDraw(window);
        state.SetIterationTime(secondsSince(start));
        // Overwritten each round, so the reported value is the one from the last round.
        state.counters["built"] = static_cast<double>(sheet->builtCards());
    }
}
BENCHMARK(BM_DrawerReload200OneChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StripRebuildAfterAnswer(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Session session;
    *session.list = clarifications(40);
    session.reload();
    testing_support::pumpUntilIdle();
    Gtk::OffscreenWindow window;
    window.set_size_request(kWidth, 240);
    auto* strip = Gtk::manage(new AssessmentQuestionsStrip(session.scope->ref(), "a1"));
    window.add(*strip);
    window.show_all();
    testing_support::pumpUntil([&] { return !strip->openList().empty(); });
    paintFirstFrame(window);
    // Used directly as an index, without wrapping, so the iteration count must stay within the 40
    // clarifications. Each round answers one that is still open.
    int round = 0;
    for (auto _ : state) {
        // Read before the edit, as the wait needs the old size: a strip showing 40 open questions
        // is done when it shows 39.
        const std::size_t before = strip->openList().size();
        (*session.list)[static_cast<std::size_t>(round++)].status = "answered";
        const auto start = Clock::now();
        session.reload();
        testing_support::pumpUntil([&] { return strip->openList().size() == before - 1; });
        layOutAndDraw(window);
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_StripRebuildAfterAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Adds whole sections until the size is reached, so the result may run over by up to one section
// but never stops in the middle of one. Each section has a heading, a paragraph with inline
// styles, two list items and a quote. A size of 2 or less yields just the two leading newlines.
std::string markdownText(std::size_t size) {
    std::string out = "\n\n";
    for (int i = 0; out.size() < size; ++i) {
        const std::string n = std::to_string(i);
        out += "## Section " + n + "\n\nThe **north slope** of roof " + n +
               " shows *slipped tiles* near the `ridge` and moss along the gutter; "
               "the felt is sound but the battens at the eaves are soft and need replacing before winter.\n\n"
               "- Replace 40 tiles\n- Clear gutter run " + n + "\n\n> Access from the rear garden only.\n\n";
    }
    return out;
}

// The pane and its baseline both read this one string, so their ratio compares work on identical
// input.
const std::string& markdown100K() {
    static const std::string text = markdownText(100 * 1024);
    return text;
}

void BM_SummaryPaneMarkdownFirstPaint100KB(benchmark::State& state) {
    // The baseline is registered further down, so in the default order it has not run yet when
    // this goal is declared.
    quillory::bench::goalWithin(state, "BM_SummaryBareCmarkAndPangoLayouts100KB", 2);
    // The clarification list stays empty here, which leaves the summary as the pane's only
    // sizeable content.
    Session session;
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        window.set_size_request(kWidth, 680);
        const auto start = Clock::now();
        auto* pane = Gtk::manage(new AssessmentSummaryPane(session.scope->ref(), {.summary = markdown100K(), .assessmentId = "a1"}));
        window.add(*pane);
        window.show_all();
        paintFirstFrame(window);
        state.SetIterationTime(secondsSince(start));
        window.remove();
        delete pane;
        testing_support::pumpUntilIdle();
    }
}
BENCHMARK(BM_SummaryPaneMarkdownFirstPaint100KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SummaryBareCmarkAndPangoLayouts100KB(benchmark::State& state) {
    // The extensions must be registered before the lookups by name in the loop, since cmark finds
    // only registered ones.
    cmark_gfm_core_extensions_ensure_registered();
    const std::string& text = markdown100K();
    // One context serves all rounds and is released after the loop, so creating it is not part of
    // the timed work.
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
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
        // Container nodes produce an enter and an exit event, while text leaves produce only an
        // enter. Text is therefore gathered on enter and laid out when its paragraph or heading
        // exits. "The **north slope** of roof 3" arrives in three pieces and becomes one block,
        // and each generated section yields five layouts.
        for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter);
            const auto type = cmark_node_get_type(node);
            if (event == CMARK_EVENT_ENTER && (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE)) {
                block += cmark_node_get_literal(node);
            } else if (event == CMARK_EVENT_ENTER && type == CMARK_NODE_SOFTBREAK) {
                // A soft break carries no literal of its own; without the space, the words on
                // either side would run together.
                block += ' ';
            }
            if (event == CMARK_EVENT_EXIT && (type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING) &&
                !block.empty()) {
                PangoLayout* layout = pango_layout_new(context);
                // Pango measures in units of 1/1024 pixel, so (560 - 24) * 1024 gives 548,864
                // units, or 536 pixels.
                pango_layout_set_width(layout, (kWidth - 24) * PANGO_SCALE);
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                pango_layout_set_text(layout, block.data(), static_cast<int>(block.size()));
                int w = 0, h = 0;
                // Pango lays text out lazily. Asking for the size forces the line breaking and
                // shaping; without it the loop would time little more than setting properties.
                pango_layout_get_pixel_size(layout, &w, &h);
                height += h;
                g_object_unref(layout);
                block.clear();
            }
        }
        // The finished document belongs to the caller, so the iterator, the tree and the parser
        // are each freed separately. These frees come before the time is taken and count towards
        // the baseline.
        cmark_iter_free(iter);
        cmark_node_free(document);
        cmark_parser_free(parser);
        benchmark::DoNotOptimize(height);
        state.SetIterationTime(secondsSince(start));
    }
    g_object_unref(context);
}
BENCHMARK(BM_SummaryBareCmarkAndPangoLayouts100KB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// GTK is initialized first and removes the arguments it knows, leaving the rest to the benchmark
// library. No Gtk::Main or Gtk::Application object is created, so gtkmm's wrapper types have to be
// set up by hand before a benchmark constructs a widget.
int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
