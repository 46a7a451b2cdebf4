// HTML summaries: sanitising and building the page for a 200 KB fragment
// should take under 5 ms; one coverage check of an embedded frame with 64
// samples under 0.5 ms; the first height report of a 50 KB summary in a warm
// web view under 300 ms.
//
//   xvfb-run -a build/bench/summary_html_bench

#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "plugins/web_view/client/web_view.h"
#include "plugins/web_view/web_view_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/html/summary_html.h"
#include "vondi_common/widgets/html_frame_occlusion.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace vondi;

// A summary of about size bytes in the service's vocabulary, with some markup to drop.
std::string summaryFragment(size_t size) {
    std::string out;
    int i = 0;
    // Whole blocks are appended until the size is reached, so no tag is cut and the result
    // overshoots by less than one block; a size of 0 gives an empty string. The counter makes the
    // root title and citation link differ from block to block.
    while (out.size() < size) {
        out += "<div class=\"scope-overview\"><span class=\"scope-caption\">Scope at a glance</span>"
               "<span class=\"scope-root\">Roof replacement " + std::to_string(i) + "</span>"
               "<div class=\"scope-branch\"><span class=\"scope-branch-name\"><span class=\"scope-index\">1</span>"
               "Strip</span><span class=\"scope-branch-items\">Remove tiles · battens · <a href=\"citation:c" +
               std::to_string(i) + "\">felt</a></span></div></div>"
               "<div class=\"deal-breakers\"><ul><li><strong>Asbestos</strong> in soffits</li></ul></div>"
               "<div class=\"risk-flags\"><ul><li onclick=\"x()\">Access <em>restricted</em></li></ul></div>"
               "<table><thead><tr><th>Item</th><th>Qty</th></tr></thead><tbody><tr><td>Tiles</td><td>120 m²</td></tr>"
               "<tr><td>Battens</td><td>300 m</td></tr></tbody></table><script>track()</script>";
        ++i;
    }
    return out;
}

void BM_SanitiseAndBuildPage200KB(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    const AppThemeData theme = AppTheme::build(std::nullopt, Brightness::light, AppStyle::cupertino, 1);
    // Built once outside the loop, so the 204800 or more input bytes cost nothing in the timed
    // part; sanitising itself is repeated in each iteration.
    const std::string fragment = summaryFragment(200 * 1024);
    for (auto _ : state) {
        std::string page = summaryHtmlDocument(theme, sanitizeSummaryHtml(fragment), detailsAppScripts(true), true, 0);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_SanitiseAndBuildPage200KB)->Unit(benchmark::kMillisecond);

// The parser's own share: every element left out at once, so little but gumbo's parse remains.
void BM_ParseOnly200KB(benchmark::State& state) {
    const std::string fragment = summaryFragment(200 * 1024);
    HtmlSanitizeOptions nothing;
    nothing.allowedElements.clear();
    // These three are the only elements summaryFragment puts at its top level, so everything
    // nested falls under them. A new top-level element there needs adding here too.
    nothing.droppedElements = {"div", "table", "script"};
    for (auto _ : state) benchmark::DoNotOptimize(sanitizeHtml(fragment, nothing));
}
BENCHMARK(BM_ParseOnly200KB)->Unit(benchmark::kMillisecond);

void BM_OcclusionCheck64Samples(benchmark::State& state) {
    // The goal is given in milliseconds but results print in microseconds, so 0.5 compares with a
    // printed 500.
    quillory::bench::goalMs(state, 0.5);
    // Declaration order matters: locals are destroyed in reverse, so the window and its managed
    // widgets go first, then the scope whose ref the frame was given, then the container.
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    Gtk::Window window;
    window.set_default_size(1280, 800);
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    for (int i = 0; i < 40; ++i) column->pack_start(*Gtk::manage(new Gtk::Label("Row " + std::to_string(i))));
    auto* web = Gtk::manage(new Gtk::DrawingArea());
    web->set_size_request(600, 400);
    auto* frame = Gtk::manage(new HtmlFrameOcclusion(scope.ref(), nullptr, *web));
    frame->set_halign(Gtk::ALIGN_CENTER);
    frame->set_valign(Gtk::ALIGN_CENTER);
    overlay->add(*column);
    overlay->add_overlay(*frame);
    // Added after the frame, so it stacks above it. In a 1280 by 800 window a centred 600 by 400
    // area spans x 340 to 940 and y 200 to 600, which leaves a small label in the top corner clear
    // of it.
    auto* badge = Gtk::manage(new Gtk::Label("badge"));
    badge->set_halign(Gtk::ALIGN_END);
    badge->set_valign(Gtk::ALIGN_START);
    overlay->add_overlay(*badge);
    window.add(*overlay);
    window.show_all();
    // The check can come back empty, so events are pumped until it yields a result; remaining work
    // is then drained to keep it out of the timed loop.
    testing_support::pumpUntil([&] { return frame->evaluateNow().has_value(); });
    testing_support::pumpUntilIdle();
    for (auto _ : state) benchmark::DoNotOptimize(frame->evaluateNow());
}
BENCHMARK(BM_OcclusionCheck64Samples)->Unit(benchmark::kMicrosecond);

void BM_FirstHeightReport50KB(benchmark::State& state) {
    quillory::bench::goalMs(state, 300);
    testing_support::PluginHost host;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(host.view()), box);
    host.registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
    host.show();
    {
        // The inner block ends the client and its subscription while the host is still alive, and
        // before the last pump below.
        web_view::MethodChannelWebView client(host.messenger(), host.view());
        int64_t lastHeight = 0;
        int reports = 0;
        // The callback holds both counters by reference, so they are declared first and outlive
        // the subscription. Other events and other handler names are ignored.
        auto subscription = client.events().listen([&](const web_view::WebViewEvent& e) {
            if (e.type == web_view::WebViewEvent::Type::scriptMessage && e.name == kSummaryContentHeightHandler) {
                ++reports;
                lastHeight = std::atoll(e.body.c_str());
            }
        });
        // The handler registered here must be the name the listener compares with, or no report is
        // ever counted.
        const int64_t id = testing_support::runUntilComplete(
            client.create({.javaScriptEnabled = true, .scriptMessageHandlers = {kSummaryContentHeightHandler},
                           .forwardNavigation = true, .transparentBackground = true}));
        gtk_box_pack_start(GTK_BOX(box), client.widget(id), TRUE, TRUE, 0);
        const AppThemeData theme = AppTheme::build(std::nullopt, Brightness::light, AppStyle::cupertino, 1);
        const std::string page = summaryHtmlDocument(theme, sanitizeSummaryHtml(summaryFragment(50 * 1024)), {}, true, 0);
        // Warm: the helper processes start with the first page.
        testing_support::runUntilComplete(client.loadHtml(id, page));
        testing_support::pumpUntil([&] { return reports > 0; }, std::chrono::seconds(60));
        for (auto _ : state) {
            // The count is taken before loading because a report may arrive while loadHtml is
            // still being awaited. With 1 before and 2 after the load, the wait ends at once; a
            // count taken afterwards would wait for a third.
            const int before = reports;
            testing_support::runUntilComplete(client.loadHtml(id, page));
            testing_support::pumpUntil([&] { return reports > before; }, std::chrono::seconds(10));
        }
        state.counters["height"] = static_cast<double>(lastHeight);
        testing_support::runUntilComplete(client.dispose(id));
    }
    testing_support::pumpUntilIdle();
}
// Wall time is used because helper processes do much of the work, and their CPU time is not
// charged to this process. The iteration count is fixed at 10.
BENCHMARK(BM_FirstHeightReport50KB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // GTK takes its own options out of argv before the benchmark library parses the rest.
    gtk_init(&argc, &argv);
    // Starting GTK through the C call leaves gtkmm's wrappers unregistered, so this must run
    // before a benchmark creates a gtkmm widget.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
