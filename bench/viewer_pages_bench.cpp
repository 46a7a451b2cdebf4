// The CAD viewer page: its files served by the loopback page server against
// the same files read from disk, and a 20 MB drawing read and drawn by the
// page in WebKit (dxf-parser's parse and our drawing timed in the page).
// Run under Xvfb: xvfb-run -a build/bench/viewer_pages_bench

#include "app/widgets/cad_viewer/tests/dxf_fixture.h"
#include "app/widgets/viewer_host/tests/host_test_support.h"
#include "app/widgets/viewer_host/viewer_page_host.h"
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "vondi_common/utils/asset_path.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <glib/gstdio.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The copy, the clean-up and both file benchmarks walk this one list, so disk and loopback carry
// the same bytes. A file in a subfolder other than vendor also needs that folder made and removed
// in PageFolder.
const std::vector<std::string> kPageFiles = {"index.html", "cad_viewer.js", "cad_viewer.css", "vendor/dxf-parser.js"};

// Runs the default main context until done() is true. done() is tested before each turn, so a
// condition that already holds returns at once, and a blocking turn sleeps until some source is
// ready instead of spinning.
void iterateUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) throw std::runtime_error("timed out");
        g_main_context_iteration(nullptr, TRUE);
    }
}

template <typename T>
T wait(const engine::Future<T>& future) {
    iterateUntil([&] { return future.isDone(); });
    return future.value();
}

// A copy of the bundle's CAD page with the drawing beside it, so the page fetches it from its own origin.
struct PageFolder {
    PageFolder() {
        g_autofree char* dir = g_dir_make_tmp("viewer-bench-XXXXXX", nullptr);
        root = dir;
        // Creates cad and vendor in one call, before the copy, because g_file_set_contents does
        // not make missing folders.
        g_mkdir_with_parents((root + "/cad/vendor").c_str(), 0700);
        for (const auto& file : kPageFiles) {
            gchar* bytes = nullptr;
            gsize length = 0;
            const std::string from = std::string(QUILLORY_BUNDLE_DATA) + "/assets/cad/" + file;
            if (!g_file_get_contents(from.c_str(), &bytes, &length, nullptr)) throw std::runtime_error("missing " + from);
            g_file_set_contents((root + "/cad/" + file).c_str(), bytes, static_cast<gssize>(length), nullptr);
            g_free(bytes);
        }
        vondi::setAssetRoot(root);
    }
    // g_rmdir removes nothing but empty folders, so the files go first and then vendor, cad and
    // root, innermost first. The drawing exists in one benchmark; in the others its g_remove fails
    // and the result is ignored.
    ~PageFolder() {
        for (const auto& file : kPageFiles) g_remove((root + "/cad/" + file).c_str());
        g_remove((root + "/cad/drawing.dxf").c_str());
        g_rmdir((root + "/cad/vendor").c_str());
        g_rmdir((root + "/cad").c_str());
        g_rmdir(root.c_str());
    }
    std::string root;
};

void BM_CadPageFilesFromDisk(benchmark::State& state) {
    PageFolder folder;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& file : kPageFiles) {
            gchar* contents = nullptr;
            gsize length = 0;
            g_file_get_contents(vondi::assetPath("cad/" + file).c_str(), &contents, &length, nullptr);
            // Summed over all iterations, since SetBytesProcessed takes the total for the run and
            // not the size of one pass.
            bytes += length;
            benchmark::DoNotOptimize(contents);
            g_free(contents);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CadPageFilesFromDisk)->Unit(benchmark::kMicrosecond);

void BM_CadPageFilesOverLoopback(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_CadPageFilesFromDisk", 3);
    PageFolder folder;
    auto host = std::make_shared<quillory::ViewerPageHost>(host_testing::freePorts(1));
    // Waiting for the origin before the timed loop keeps the server's start out of the result.
    const std::string origin = wait(host->origin("cad"));
    g_autoptr(SoupSession) session = soup_session_new();
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& file : kPageFiles) {
            g_autoptr(SoupMessage) message = soup_message_new("GET", (origin + "/" + file).c_str());
            GBytes* body = nullptr;
            bool done = false;
            // A C callback cannot capture, so the locals are reached through this struct. They
            // live on the stack of this pass, which is why the code waits for done before moving
            // on.
            struct Reply {
                GBytes** body;
                bool* done;
            } reply{&body, &done};
            soup_session_send_and_read_async(session, message, G_PRIORITY_DEFAULT, nullptr,
                                             [](GObject* source, GAsyncResult* result, gpointer data) {
                                                 auto* r = static_cast<Reply*>(data);
                                                 *r->body = soup_session_send_and_read_finish(SOUP_SESSION(source),
                                                                                              result, nullptr);
                                                 *r->done = true;
                                             },
                                             &reply);
            iterateUntil([&] { return done; });
            // An error reply can carry a body too, so the status is tested as well as the pointer.
            if (body == nullptr || soup_message_get_status(message) != SOUP_STATUS_OK) {
                state.SkipWithError("a page file was not served");
                return;
            }
            bytes += g_bytes_get_size(body);
            g_bytes_unref(body);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CadPageFilesOverLoopback)->Unit(benchmark::kMicrosecond);

// Runs a script in the page and turns the main loop until its result is in, so callers can use it
// like a plain call. An undefined or null result, or a script that fails, gives an empty string.
std::string evaluate(WebKitWebView* web, const std::string& script) {
    std::string out;
    bool done = false;
    struct Result {
        std::string* out;
        bool* done;
    } result{&out, &done};
    // A length of -1 means the script is null-terminated, and the null world name picks the page's
    // own script world, where window.cadViewer lives.
    webkit_web_view_evaluate_javascript(
        web, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<Result*>(data);
            g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
            if (value && !jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
                g_autofree char* text = jsc_value_to_string(value);
                *r->out = text ? text : "";
            }
            *r->done = true;
        },
        &result);
    iterateUntil([&] { return done; });
    return out;
}

void BM_CadPageReadsAndDrawsA20MbDxf(benchmark::State& state) {
    if (gdk_display_get_default() == nullptr) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    PageFolder folder;
    // About 20 MB of DXF text: the two sheets and a field of short lines.
    const std::string dxf = dxf_fixture::twoSheetDxf(356000);
    g_file_set_contents((folder.root + "/cad/drawing.dxf").c_str(), dxf.data(), static_cast<gssize>(dxf.size()), nullptr);
    auto host = std::make_shared<quillory::ViewerPageHost>(host_testing::freePorts(1));
    const std::string origin = wait(host->origin("cad"));

    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    WebKitWebView* web = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web));
    gtk_widget_show_all(window);
    bool loaded = false;
    g_signal_connect(web, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                     }),
                     &loaded);
    webkit_web_view_load_uri(web, (origin + "/index.html").c_str());
    iterateUntil([&] { return loaded; });

    const std::string drawing = dxf_fixture::twoSheetDrawing(origin + "/drawing.dxf", "Bearer bench").dump();
    double parseMs = 0, drawMs = 0;
    int runs = 0;
    for (auto _ : state) {
        // Clearing lastTimings first keeps the poll below from taking the previous run's numbers.
        // The closing 1 gives the script a simple result in place of whatever open() returns.
        evaluate(web, "window.cadViewer.lastTimings = null; window.cadViewer.open(" + drawing + "); 1");
        std::string timings;
        // Each test runs a script, which turns the main loop inside this one. Until the page has
        // set lastTimings the script yields null, evaluate returns an empty string and the polling
        // goes on.
        iterateUntil([&] {
            timings = evaluate(web, "window.cadViewer.lastTimings ? JSON.stringify(window.cadViewer.lastTimings) : null");
            return !timings.empty();
        });
        double parse = 0, draw = 0;
        long shapes = 0;
        // The format relies on the key order and the lack of spaces in JSON.stringify's output:
        // {"parseMs":420.5,"drawMs":130,"shapes":9} fills 420.5, 130 and 9. Values that do not
        // match stay 0.
        std::sscanf(timings.c_str(), "{\"parseMs\":%lf,\"drawMs\":%lf,\"shapes\":%ld}", &parse, &draw, &shapes);
        parseMs += parse;
        drawMs += draw;
        ++runs;
        state.counters["shapes"] = static_cast<double>(shapes);
    }
    state.counters["dxf_mb"] = static_cast<double>(dxf.size()) / 1e6;
    state.counters["parse_ms"] = parseMs / runs;
    state.counters["draw_ms"] = drawMs / runs;
    // The ratio of the sums equals the ratio of the averages: 1500 ms of parsing and 600 ms of
    // drawing give 0.4. A parse total of 0 gives 0 and avoids the division.
    state.counters["draw_over_parse"] = parseMs > 0 ? drawMs / parseMs : 0;
    // Destroys the web view with its window while loaded, which the signal handler points to, is
    // still in scope.
    gtk_widget_destroy(window);
}
BENCHMARK(BM_CadPageReadsAndDrawsA20MbDxf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // GTK takes its own options out of argv first, so the benchmark library sees what is left.
    gtk_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
