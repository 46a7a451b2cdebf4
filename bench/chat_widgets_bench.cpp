// The chat's message views against the raw cost of their text (cmark-gfm's
// parse plus a PangoLayout at the bubble's width), measured in the same run.
// Goals: a 20 KB answer into widgets within 3x its raw cost; 200 mixed
// bubbles under 100 ms; one 8 KB streaming text re-rendered within 1.5x one
// PangoLayout set-text and size query of it.
//   xvfb-run -a build/bench/chat_widgets_bench

#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_indicators.h"
#include "vondi_common/widgets/chat/chat_widgets_markdown.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm.h>
#include <gtkmm.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// In pixels. The raw layout wraps at this width and the widgets are measured at it, so both sides
// of a comparison answer for the same width.
constexpr int kBubbleWidth = 480;

std::string answer(std::size_t size) {
    std::string text;
    // Whole sections are added until the size is reached, so no table or code block is cut short.
    // A section with a one-digit number is 226 bytes: answer(600) is three of them, 678 bytes.
    for (int i = 0; text.size() < size; ++i) {
        text += "## Section " + std::to_string(i) + "\n\nThe **east wall** needs `" + std::to_string(i) +
                "` boards and *two* coats.\n\n| Item | Qty | Rate |\n|:--|--:|--:|\n| Board | 12 | 18.50 |\n| Screws "
                "| 400 | 0.04 |\n\n```\ntotal = qty * rate\n```\n\n- first point\n- second point\n  - nested point\n\n";
    }
    return text;
}

// One paragraph with no line breaks or markdown marks, so its cost is nearly all wrapping. The
// sentence is 71 bytes, so a request for 8,000 gives 113 of them, 8,023 bytes.
std::string plainRun(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "The boards for the east wall come to twelve sheets at the quoted rate. ";
    return text;
}

// What the benchmarks share. The order of members matters: the scope is built from the container,
// and the box is destroyed before the window that holds it.
struct Setting {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::OffscreenWindow window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    Glib::RefPtr<Pango::Layout> layout;

    Setting() {
        provideAppTheme(box, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        window.add(box);
        window.show_all();
        // Made from the box's Pango context, so the raw layout starts from the box's font and
        // resolution and not from defaults of its own.
        layout = Pango::Layout::create(box.get_pango_context());
        // Pango counts in units of 1/1024 pixel, so 480 becomes 491,520.
        layout->set_width(kBubbleWidth * PANGO_SCALE);
        layout->set_wrap(Pango::WRAP_WORD_CHAR);
    }
    static void settle() {
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    }
    // Asking for the height at a width makes GTK wrap and measure the text at once, with no need
    // to wait for a frame.
    int measure(Gtk::Widget& widget) {
        int minimum = 0, natural = 0;
        widget.get_preferred_height_for_width(kBubbleWidth, minimum, natural);
        return natural;
    }
    void clear() {
        for (Gtk::Widget* child : box.get_children()) {
            box.remove(*child);
            // The bubbles and the streaming view are made with plain new and not managed, so
            // taking them out of the box does not free them.
            delete child;
        }
    }
};

// Every widget under root, root included.
int widgetsUnder(GtkWidget* root) {
    int count = 1;
    if (GTK_IS_CONTAINER(root)) {
        // forall also visits a container's internal children, which foreach would leave out. The
        // callback is a C function pointer and cannot capture, so the running count travels
        // through the data pointer.
        gtk_container_forall(
            GTK_CONTAINER(root), [](GtkWidget* child, gpointer total) { *static_cast<int*>(total) += widgetsUnder(child); },
            &count);
    }
    return count;
}

Setting& setting() {
    // Built on the first call, which comes after main has started GTK; a global would create its
    // widgets before that. All benchmarks here share the one box, so each must leave it empty.
    static Setting s;
    return s;
}

void rawCost(benchmark::State& state, const std::string& text) {
    Setting& s = setting();
    for (auto _ : state) {
        // This plain call attaches no syntax extensions, so the pipe tables in the answer are
        // parsed as ordinary paragraphs.
        cmark_node* document = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
        cmark_node_free(document);
        // Setting the text drops the layout's earlier result, and the size query below forces the
        // new one. Without the query Pango would put the work off and it would go uncounted.
        s.layout->set_text(text);
        int width = 0, height = 0;
        s.layout->get_pixel_size(width, height);
        benchmark::DoNotOptimize(height);
    }
}

void BM_RawCostOf20KAnswer(benchmark::State& state) { rawCost(state, answer(20000)); }
BENCHMARK(BM_RawCostOf20KAnswer)->Unit(benchmark::kMillisecond);

void BM_Render20KAnswer(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawCostOf20KAnswer", 3);
    Setting& s = setting();
    const std::string text = answer(20000);
    for (auto _ : state) {
        Gtk::Widget* body = vondi::buildChatMarkdownBody(s.box, text, vondi::ChatSide::assistant, {}, {});
        s.box.pack_start(*body, Gtk::PACK_SHRINK);
        benchmark::DoNotOptimize(s.measure(*body));
        // Only building counts: the old body is taken down untimed, and the next round starts with
        // an empty box.
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Render20KAnswer)->Unit(benchmark::kMillisecond);

void BM_TwoHundredMixedBubbles(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    Setting& s = setting();
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            vondi::ChatMessage m;
            m.id = "m" + std::to_string(i);
            m.role = i % 2 ? "assistant" : "user";
            // Of the 200 messages, 40 carry the long markdown and the rest one line. The metadata
            // below goes to 29, and six, such as the one at index 35, have both.
            m.content = i % 5 == 0 ? answer(600) : "Message " + std::to_string(i) + " about the **kitchen** walls.";
            m.timestamp = vondi::DateTime::fromMillisecondsSinceEpoch(1767225600000LL + i * 60000LL);
            if (i % 7 == 0) m.metadata = vondi::makeSharedJson(vondi::Json::object({{"delivery_state", "accepted"}}));
            auto* bubble = new vondi::ChatMessageBubble(s.scope.ref(), {.message = m});
            s.box.pack_start(*bubble, Gtk::PACK_SHRINK);
        }
        // GTK gives hidden widgets a size of zero, so the bubbles must be shown before the box is
        // measured.
        s.box.show_all();
        benchmark::DoNotOptimize(s.measure(s.box));
        state.PauseTiming();
        // The box itself is counted by widgetsUnder, hence the one taken off.
        state.counters["widgets"] = widgetsUnder(GTK_WIDGET(s.box.gobj())) - 1;
        s.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TwoHundredMixedBubbles)->Unit(benchmark::kMillisecond);

void BM_RawLayoutOf8KStreamingText(benchmark::State& state) {
    Setting& s = setting();
    const std::string text = plainRun(8000);
    for (auto _ : state) {
        s.layout->set_text(text);
        int width = 0, height = 0;
        s.layout->get_pixel_size(width, height);
        benchmark::DoNotOptimize(height);
    }
}
BENCHMARK(BM_RawLayoutOf8KStreamingText)->Unit(benchmark::kMicrosecond);

void BM_Rerender8KStreamingText(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawLayoutOf8KStreamingText", 1.5);
    Setting& s = setting();
    std::string text = plainRun(8000);
    auto* view = new vondi::ChatStreamingMessage(s.scope.ref(), {text, true, {}, {}, {}});
    s.box.pack_start(*view, Gtk::PACK_SHRINK);
    s.box.show_all();
    int token = 0;
    for (auto _ : state) {
        // The text grows by two bytes a round, as a stream does, so no update repeats the text
        // before it.
        text += (token++ % 2) ? " a" : " b";
        view->setInputs({text, true, {}, {}, {}});
        // Measuring belongs to the timed work, as the size query does in the baseline.
        benchmark::DoNotOptimize(s.measure(*view));
    }
    // Deletes the view and empties the shared box; the pointer must not be used after this.
    s.clear();
}
BENCHMARK(BM_Rerender8KStreamingText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "chat_widgets_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // Must come before the benchmarks run, since the first call to setting() creates gtkmm
    // widgets.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
