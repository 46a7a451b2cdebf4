// The damage item details view of an item with 200 code compliance entries
// and 20 KB of markdown (10 KB each of description and explanation):
//   first paint   the view built, laid out and painted: within 2 x of
//   raw           the same markdown through the shared renderer, painted,
//                 plus the 200 entries' codes and descriptions laid out in
//                 Pango layouts, in the same run
//   fact update   the item passed again with its severity changed, up to the
//                 painted frame: under 16 ms
//
//   taskset -c 13,14 xvfb-run -a build-rel/bench/damage_item_details_bench --benchmark_repetitions=5

#include "app/screens/assessments/widgets/damage_item_details_view.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "bench/bench_goal.h"
#include "bench/frame_timing.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <string>

namespace {

using vondi::Json;
using Clock = std::chrono::steady_clock;

// The window asks for this width, and the yardstick derives its text width from it, so both sides
// wrap to the same setting.
constexpr int kWidth = 420;
constexpr int kEntries = 200;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// In seconds, the unit SetIterationTime expects.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// About `bytes` of the prose an assessor writes: headings, paragraphs with
// emphasis and links, and lists.
std::string markdown(std::size_t bytes, const std::string& topic) {
    std::string text;
    // Adds whole sections until the size is reached, so the text is never cut inside a link or a
    // list and may run over by less than one section. Asking for 0 bytes gives an empty text.
    for (int n = 1; text.size() < bytes; ++n) {
        text += "## " + topic + " " + std::to_string(n) + "\n\n";
        text += "The **ceiling lining** in the north bedroom shows *moisture staining* over roughly 2.4 m2, "
                "spreading from the junction with the external wall. See the [inspection notes](https://example.test/n" +
                std::to_string(n) + ") and the `moisture-meter` readings taken on site.\n\n";
        text += "- Replace the damaged plasterboard sheet and refix the cornice\n"
                "- Seal, prime and paint the whole ceiling in a matching finish\n"
                "- Check the roof flashing above before closing up\n\n";
    }
    return text;
}

const std::string& description() {
    // Built on the first call and kept, so the view's item and the yardstick show exactly the same
    // text.
    static const std::string text = markdown(10 * 1024, "Observation");
    return text;
}
const std::string& explanation() {
    static const std::string text = markdown(10 * 1024, "Reasoning");
    return text;
}

// Status and category go round separately: entry 4 is GENERAL (4 % 2 = 0) and NON_COMPLIANT (4 % 3
// = 1), and the pairs repeat after six entries. The number at the end of code and description
// makes each text different.
Json entry(int n) {
    static const char* statuses[] = {"COMPLIANT", "NON_COMPLIANT", "REQUIRED"};
    return Json::object({{"id", "cc" + std::to_string(n)},
                         {"code", "AS 3740-2021 clause " + std::to_string(n)},
                         {"category", n % 2 ? "SPECIFIC" : "GENERAL"},
                         {"status", statuses[n % 3]},
                         {"description", "Waterproofing of wet areas: membranes shall be applied to the floor and "
                                         "walls to the required height, entry " + std::to_string(n)}});
}

// Severity is the only input, so two items made here differ in that one fact. The fact update
// benchmark depends on this.
Json itemJson(const std::string& severity) {
    Json entries = Json::array();
    for (int n = 0; n < kEntries; ++n) entries.push_back(entry(n));
    return Json::object({{"id", "d1"},
                         {"name", "Ceiling stain"},
                         {"damageType", "MOISTURE_WATER"},
                         {"severity", severity},
                         {"damageCause", "GRADUAL"},
                         {"damageZone", "North bedroom"},
                         {"fixArea", 2.4},
                         {"confidenceScore", 0.87},
                         {"materials", "Plasterboard\nCornice\nPaint"},
                         {"fixMethod", "Replace the sheet, refix the cornice and repaint"},
                         {"codeCompliances", entries},
                         {"description", description()},
                         {"explanation", explanation()}});
}

// The callbacks do nothing, so the times hold the view's own work and no reaction to it.
quillory::DamageItemDetailsViewInputs inputs(const vondi::DamageItemPtr& item) {
    return {.damageItem = item,
            .onUpdate = [](quillory::FieldChanges) {},
            .onShowCodeCompliance = [] {},
            .onClose = [] {}};
}

// The scope is made from the container, so the container is declared first. Members are destroyed
// in reverse, which takes the window down before the scope and the container.
struct Stage {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::OffscreenWindow window;
    Gtk::Box* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));

    Stage() {
        window.set_size_request(kWidth, 900);
        window.add(*holder);
        // The empty window is shown and its events handled here, so the first timed pass does not
        // pay for creating it.
        window.show_all();
        drain();
    }
    // Puts the widget in, lays it out and paints it.
    void paint(Gtk::Widget& widget) {
        // The widget fills the whole holder, so the view and the yardstick get the same area to
        // lay out and paint.
        holder->pack_start(widget, true, true);
        widget.show_all();
        drain();
        // Reading the offscreen picture back is part of each timed paint, on both sides of the
        // comparison.
        benchmark::DoNotOptimize(window.get_pixbuf());
    }
    // The widget has to come from new and must not be used afterwards, since it is deleted here.
    // It leaves the holder first, so the next pass finds the holder empty.
    void clear(Gtk::Widget& widget) {
        holder->remove(widget);
        delete &widget;
        drain();
    }
};

void BM_DetailsToFirstPaint(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawMarkdownAndLabels", 2);
    Stage stage;
    // Decoded once before the loop, so the measurement covers building and painting the view but
    // not reading JSON.
    const auto item = vondi::DamageItem::fromJson(itemJson("High"));
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* view = Gtk::manage(new quillory::DamageItemDetailsView(stage.scope.ref(), inputs(item)));
        stage.paint(*view);
        // The time stops before clear, so tearing the view down is not counted.
        state.SetIterationTime(secondsSince(start));
        stage.clear(*view);
    }
}
BENCHMARK(BM_DetailsToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// The yardstick: what showing the item costs at least.
void BM_RawMarkdownAndLabels(benchmark::State& state) {
    Stage stage;
    // The window's own Pango context gives the plain layouts the same font settings as the
    // widgets. It belongs to the window, so it is not released here.
    PangoContext* context = gtk_widget_get_pango_context(GTK_WIDGET(stage.window.gobj()));
    // Holds 400 strings, two for each entry, gathered ahead so that no JSON is built in the timed
    // part.
    std::vector<std::string> labels;
    for (int n = 0; n < kEntries; ++n) {
        const Json e = entry(n);
        labels.push_back(e["code"].get<std::string>());
        labels.push_back(e["description"].get<std::string>());
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        // As wide as the view's column: a scroller that never scrolls sideways holds it.
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        column->set_border_width(16);
        column->pack_start(*quillory::makeAppMarkdownBody({.data = description()}), false, false);
        column->pack_start(*quillory::makeAppMarkdownBody({.data = explanation()}), false, false);
        scroller->add(*column);
        stage.paint(*scroller);
        int height = 0;
        for (const auto& label : labels) {
            PangoLayout* layout = pango_layout_new(context);
            // Pango measures in 1/1024 of a pixel: 420 - 64 = 356 pixels become 364,544 units.
            pango_layout_set_width(layout, (kWidth - 64) * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_text(layout, label.data(), static_cast<int>(label.size()));
            int w = 0, h = 0;
            // Pango lays text out only when something asks for the result, so this question is
            // what causes the work being measured.
            pango_layout_get_pixel_size(layout, &w, &h);
            height += h;
            g_object_unref(layout);
        }
        // Keeps the summed height in use, so the compiler cannot drop it as a dead value.
        benchmark::DoNotOptimize(height);
        state.SetIterationTime(secondsSince(start));
        stage.clear(*scroller);
    }
}
BENCHMARK(BM_RawMarkdownAndLabels)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OneChangedFactToFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    Stage stage;
    // Both items are ready before the loop, so a pass swaps one for the other and decodes nothing.
    const vondi::DamageItemPtr items[] = {vondi::DamageItem::fromJson(itemJson("High")),
                                          vondi::DamageItem::fromJson(itemJson("Low"))};
    auto* view = Gtk::manage(new quillory::DamageItemDetailsView(stage.scope.ref(), inputs(items[0])));
    stage.paint(*view);
    int n = 0;
    double changeMs = 0;
    for (auto _ : state) {
        // The counter is raised first, so the first pass takes items[1] while the view still shows
        // items[0]. From there they alternate, and every pass brings a real change.
        const auto& next = items[++n % 2];
        // workSeconds runs the change handed to it, and its result becomes the time of the pass.
        state.SetIterationTime(quillory::bench::workSeconds(*view, [&] {
            const auto start = Clock::now();
            view->setInputs(inputs(next));
            // Adds up only the setInputs call, in milliseconds; the counter below divides the sum
            // by the number of passes.
            changeMs += secondsSince(start) * 1000;
        }));
    }
    // The part of the frame spent in the view's own update, before layout and paint.
    state.counters["change_ms"] = benchmark::Counter(changeMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneChangedFactToFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    // Runs after GTK has taken its own options out of argv, so the benchmark library sees only
    // what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
