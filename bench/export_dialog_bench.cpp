// A 50 MB XLSX line-item export as the export dialog runs it (its URL with
// the form-encoded column query, HttpClientWrapper::get with the file reply
// limit, the content-disposition name, the save dialog and the write off the
// UI loop) against a bare libsoup GET of the same URL and a plain write of
// the same bytes in the same run (goal: within 1.3x), with the longest stall
// of the main loop while the export runs (goal: at most 16 ms). The file is
// served from a thread of its own, so the stall is the client's alone.
#include "app/core/send_from/browser_download.h"
#include "app/screens/assessments/widgets/integrations/export_options.h"
#include "bench/bench_goal.h"
#include "engine/embedding/method_channel.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/jwt_text.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"

#include <benchmark/benchmark.h>

#include <glib.h>
#include <libsoup/soup.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using testing_support::ScriptedFileSelector;

// Two benchmarks time the same download and disk write, one through the app's client and save
// path, one through libsoup and an ofstream. Each builds one Fixture, which starts the server,
// points the shared Config at it and installs the scripted file selector as default messenger, so
// it must exist before a request goes out. Each iteration saves one file, which the fixture
// compares with the served bytes and deletes while the timer is paused. The client side runs on
// the benchmark's thread and its main loop.
constexpr std::size_t kFileBytes = std::size_t{50} << 20;
constexpr auto kLimit = std::chrono::seconds(120);
constexpr auto kFormat = quillory::LineItemExportFormat::xlsx;

// Incompressible, as a workbook (a zip) is.
std::string workbook() {
    std::string out(kFileBytes, '\0');
    // The seed must not be zero: shifts and xors of zero stay zero, and the body would be one
    // repeated byte. Being fixed, it gives both benchmarks the same 52,428,800 bytes.
    std::uint32_t x = 2463534242u;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return out;
}

// A token valid for a day, so the wrapper never asks for another.
std::string dayToken() {
    vondi::Json payload{{"sub", "bench"}, {"exp", static_cast<long long>(std::time(nullptr)) + 86400}};
    return testing_support::unsignedJwt(payload);
}

// The longest gap between ticks of a 1 ms timer on the main loop.
class StallMeter {
public:
    // The timer sits on the default main context, so it ticks only while that loop runs. The
    // source keeps this pointer until the destructor removes it, so a meter must stay where it was
    // built.
    StallMeter() : last_(now()) { id_ = g_timeout_add(1, &StallMeter::tick, this); }
    ~StallMeter() { g_source_remove(id_); }
    // Counts the gap still open since the last tick as well: with a longest recorded gap of 4 ms
    // and a last tick 20 ms ago it returns 20, so a stall at the very end is not lost.
    double longestMs() const { return std::max(longest_, now() - last_); }

private:
    static double now() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static gboolean tick(gpointer data) {
        auto* self = static_cast<StallMeter*>(data);
        const double t = now();
        self->longest_ = std::max(self->longest_, t - self->last_);
        self->last_ = t;
        // Keeps the source alive, so the id is still valid when the destructor removes it.
        return G_SOURCE_CONTINUE;
    }
    guint id_ = 0;
    double last_ = 0;
    double longest_ = 0;
};

// Serves `bytes` to every GET under /go-api/ from its own thread and main context.
class FileServer {
public:
    explicit FileServer(const std::string& bytes) : bytes_(bytes) {
        std::promise<std::string> ready;
        auto url = ready.get_future();
        thread_ = std::thread([this, &ready] { serve(ready); });
        // Blocks until serve() has published the URL. The thread has set context_ and loop_ by
        // then, and the future's hand-over makes both visible to the destructor.
        baseUrl_ = url.get();
    }
    ~FileServer() {
        // The server thread owns the context from the moment it pushes it as its default, so the
        // quit is queued there and runs inside the loop. A quit called directly could come before
        // g_main_loop_run and be lost.
        g_main_context_invoke(context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, loop_);
        thread_.join();
    }
    const std::string& baseUrl() const { return baseUrl_; }

private:
    void serve(std::promise<std::string>& ready) {
        context_ = g_main_context_new();
        // Must come before the listen call, because the server handles its connections on the
        // context that is the thread's default at that moment.
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        SoupServer* server = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(
            server, "/go-api/",
            [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
                const auto* bytes = static_cast<const std::string*>(data);
                auto* headers = soup_server_message_get_response_headers(msg);
                soup_message_headers_replace(headers, "Content-Disposition", "attachment; filename=\"Estimate 12.xlsx\"");
                soup_server_message_set_status(msg, 200, nullptr);
                // Static memory is sent without a copy, so the string behind bytes_ has to outlive
                // the server.
                soup_server_message_set_response(msg, quillory::formatInfo(kFormat).mimeType, SOUP_MEMORY_STATIC,
                                                 bytes->data(), bytes->size());
            },
            const_cast<std::string*>(&bytes_), nullptr);
        GError* error = nullptr;
        // Port 0 lets the system pick a free port, which is why the URL is read back from the
        // server afterwards.
        if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("cannot listen: " + message);
        }
        GSList* uris = soup_server_get_uris(server);
        char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
        std::string base(text);
        g_free(text);
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        if (!base.empty() && base.back() == '/') base.pop_back();
        ready.set_value(base);
        g_main_loop_run(loop_);
        soup_server_disconnect(server);
        g_object_unref(server);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    const std::string& bytes_;
    std::thread thread_;
    std::string baseUrl_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
};

// Members are built in this order and destroyed in reverse. The server refers to bytes, so bytes
// comes first, and the client is gone before the server stops.
struct Fixture {
    std::string bytes = workbook();
    FileServer server{bytes};
    std::string token = dayToken();
    std::shared_ptr<vondi::HttpClientWrapper> http;
    ScriptedFileSelector files;
    std::filesystem::path dir;
    std::string url;

    Fixture() {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = server.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // Both callbacks capture this and read token, so the fixture must not move while the
        // client lives.
        http = std::make_shared<vondi::HttpClientWrapper>([this] { return engine::makeReadyFuture(std::optional(token)); },
                                                          [this] { return engine::makeReadyFuture(std::optional(token)); });
        engine::setDefaultBinaryMessenger(files.messenger());
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/quillory-export-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        // The panel's first report: its default columns, nothing hidden, no tax.
        quillory::ExportOptions options;
        options["columns"] = std::vector<std::string>{"Level", "Name", "Type", "Quantity", "Unit", "Unit Price",
                                                       "Total Cost", "Source"};
        options["hideLeafItems"] = false;
        options["includeTotalWithTax"] = false;
        // The bare benchmark passes this URL to libsoup as it stands, so it is built only after
        // the server's base URL is in Config.
        url = quillory::fileExportUrl("a1", kFormat, options);
    }
    ~Fixture() {
        // Members are destroyed after this body, so files still exists while the default messenger
        // is cleared.
        engine::setDefaultBinaryMessenger(nullptr);
        std::filesystem::remove_all(dir);
        vondi::Config::resetForTesting();
    }
    void check(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        // A file that is absent reads as an empty string and so fails the comparison too. Removing
        // it after a match keeps a later iteration from passing on an old copy.
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (saved != bytes) throw std::runtime_error("the saved file differs from the served bytes");
        std::filesystem::remove(path);
    }
};

// What the dialog does for a file target, up to the saved file.
engine::Future<vondi::DownloadOutcome> exportAndSave(Fixture& f) {
    // The coroutine holds f by reference across its suspensions, so the fixture must outlive the
    // returned future.
    const auto& info = quillory::formatInfo(kFormat);
    vondi::GetOptions options;
    options.operationName = std::string(info.label) + " export";
    options.maxReplyBytes = vondi::http_io::maxFileReplyBytes;
    options.bodyText = false;
    auto reply = co_await f.http->get(f.url, std::move(options));
    if (reply.statusCode != 200) throw std::runtime_error("export failed: " + reply.body);
    std::optional<std::string> disposition;
    if (auto found = reply.headers.find("content-disposition"); found != reply.headers.end()) disposition = found->second;
    co_return co_await quillory::triggerBrowserDownload(std::move(reply.bodyBytes),
                                                        quillory::exportFileName(disposition, kFormat), info.mimeType);
}

void BM_ExportDialogXlsx50MB(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_BareSoupGetAndWrite50MB", 1.3);
    quillory::bench::goalAtMost(state, "max_stall_ms", 16);
    Fixture f;
    double stall = 0;
    const auto path = f.dir / "Estimate 12.xlsx";
    for (auto _ : state) {
        f.files.script({engine::Value::map({{"result", "selected"}, {"path", path.string()}})});
        // A new meter for each iteration, read before check() blocks the loop, so reading 50 MiB
        // back does not count as a stall.
        StallMeter meter;
        auto outcome = testing_support::runUntilComplete(exportAndSave(f), kLimit);
        // Keeps the worst iteration: stalls of 4, 9 and 6 ms report 9.
        stall = std::max(stall, meter.longestMs());
        if (outcome != vondi::DownloadOutcome::saved) state.SkipWithError("not saved");
        state.PauseTiming();
        f.check(path);
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = stall;
    state.counters["MiB"] = static_cast<double>(kFileBytes) / (1 << 20);
}
// Wall time, since the server and other threads do part of the work and the CPU time of this
// thread would miss it.
BENCHMARK(BM_ExportDialogXlsx50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The yardstick: one bare libsoup GET of the same URL and headers, then the bytes written to a file.
void BM_BareSoupGetAndWrite50MB(benchmark::State& state) {
    Fixture f;
    SoupSession* session = soup_session_new_with_options("timeout", 0u, nullptr);
    const std::string authorization = "Bearer " + f.token;
    const auto path = f.dir / "raw.xlsx";
    for (auto _ : state) {
        SoupMessage* msg = soup_message_new("GET", f.url.c_str());
        soup_message_headers_replace(soup_message_get_request_headers(msg), "Authorization", authorization.c_str());
        GBytes* body = nullptr;
        soup_session_send_and_read_async(
            session, msg, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                *static_cast<GBytes**>(data) = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
            },
            &body);
        while (!body) g_main_context_iteration(nullptr, TRUE);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
        {
            // The inner scope closes the stream, so the last flush is timed and the file is
            // complete when check() reads it.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(data, static_cast<std::streamsize>(size));
        }
        g_bytes_unref(body);
        g_object_unref(msg);
        state.PauseTiming();
        f.check(path);
        state.ResumeTiming();
    }
    g_object_unref(session);
}
BENCHMARK(BM_BareSoupGetAndWrite50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
