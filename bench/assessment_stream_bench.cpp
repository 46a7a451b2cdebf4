// 10,000 "assessment_entity_changed" events of about 290 bytes, written in
// 4 KiB chunks to one open assessment event stream on loopback, through the
// stream client and the assessment stream to a listener; and, as the raw cost
// it is held against, the same bytes read from a loopback stream straight
// through libsoup with each event's JSON parsed (goal: at most 1.5 times it).
#include "app/services/providers/assessment_event_stream.h"
#include "bench/bench_goal.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <libsoup/soup.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kEvents = 10000;
// Not a multiple of the event size: at about 290 bytes a chunk holds some 14 events, and the last
// one is usually cut and finished by the next push.
constexpr std::size_t kChunk = 4096;

// The number appears in both entity ids, so event 9999 is six bytes longer than event 0. The blank
// line at the end is what completes an event in the event-stream format, and each event has a
// single data line.
std::string entityEvents(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "event: assessment_entity_changed\ndata: {\"assessmentId\":\"assessment-0001\",\"entityType\":"
                "\"line_item\",\"action\":\"updated\",\"entityIds\":[\"line-item-" +
                n + "-aaaaaaaaaaaa\",\"line-item-" + n +
                "-bbbbbbbbbbbb\"],\"session_id\":\"session-0001\",\"timestamp\":\"2026-03-01T10:00:00Z\","
                "\"note\":\"" + std::string(10, 'x') + "\"}\n\n";
    }
    return text;
}

void BM_EntityEventsThroughTheAssessmentStream(benchmark::State& state) {
    // The other benchmark is referred to by its name as text, so a rename has to be made here too.
    quillory::bench::goalWithin(state, "BM_SameBytesReadByLibsoupAndParsed", 1.5);
    testing_support::FakeBackend backend;
    // The opening chunk is an event-stream comment: it gets the response going without adding an
    // event to the count.
    backend.on("GET", "/go-api/agent/sessions/by-assessment/:id/stream",
               testing_support::Reply::eventStream({testing_support::StreamChunk{engine::Duration(0), ": hi\n"}}, false));
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
    auto http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
    engine::ProviderContainerOptions options;
    // The assessment stream takes its HTTP client from this provider, and so connects to the
    // loopback backend.
    options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    // The stream belongs to the signed-in user's scope.
    container->setUserScope("bench-user");

    // Listened to before it is read, so that the provider, and with it the connection, is held for
    // the whole run.
    auto held = container->listen(quillory::assessmentEventStreamProvider("assessment-0001"), [](const auto&) {});
    auto stream = container->read(quillory::assessmentEventStreamProvider("assessment-0001"));
    // The connection object used for pushing exists once the request has reached the backend, so
    // streams()[0] must not be taken earlier.
    if (!testing_support::pumpUntil([&] { return !backend.streams().empty() && backend.streams()[0]->isOpen(); })) {
        state.SkipWithError("the stream never opened");
        return;
    }
    auto connection = backend.streams()[0];
    int received = 0;
    auto listener = stream->events().listen([&](const vondi::GoAgentEvent&) { ++received; });

    // Static because the library may call this function several times while it looks for an
    // iteration count; the text is built once.
    static const std::string bytes = entityEvents(kEvents);
    state.counters["bytes_per_event"] = static_cast<double>(bytes.size()) / kEvents;
    for (auto _ : state) {
        received = 0;
        // substr() stops at the end of the text, so the last chunk is simply shorter.
        for (std::size_t at = 0; at < bytes.size(); at += kChunk) connection->push(bytes.substr(at, kChunk));
        // Waits for the exact count. A lost event shows up as the 30 seconds running out, not as a
        // faster result.
        if (!testing_support::pumpUntil([&] { return received == kEvents; }, std::chrono::seconds(30))) {
            state.SkipWithError("events lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    // The listener counts into a local variable and is cancelled before that goes away. The
    // container follows, and the last pump lets the closing run while the backend is still there.
    listener.cancel();
    held.cancel();
    container->dispose();
    testing_support::pumpUntilIdle();
}
// Much of an iteration is waiting on the socket, so wall time is what gets compared.
BENCHMARK(BM_EntityEventsThroughTheAssessmentStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// The raw cost: the bytes as libsoup reads them into one buffer, the data
// lines found and their JSON parsed with the stream client's limits.
struct RawReader {
    // Set when the request is answered. The benchmark releases it, not this struct.
    GInputStream* body = nullptr;
    // One buffer serves all the reads, so its bytes have to be used up before the next read
    // starts. It has room for 16 pushed chunks.
    std::vector<char> buffer = std::vector<char>(64 * 1024);
    std::string carry;  // a line cut by the end of a read
    int parsed = 0;
    // Also set at the ordinary end of the stream, which the benchmark uses to know that no read is
    // pending.
    bool failed = false;

    // Passes over the event lines, the blank lines and the opening comment. With one data line to
    // an event, parsed equals the number of events.
    void line(std::string_view text) {
        if (text.substr(0, 6) != "data: ") return;
        vondi::JsonLimits limits;
        limits.maxDepth = 512;
        vondi::Json value = vondi::Json::parse(text.substr(6), limits);
        benchmark::DoNotOptimize(value);
        ++parsed;
    }
    // Cuts the bytes into lines across reads. Given "data: {a" and then "b}" with two line ends,
    // the first call stores its bytes in carry, and the second completes and parses "data: {ab}",
    // clears carry and passes over the blank line.
    void take(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            if (end == std::string_view::npos) {
                carry.append(bytes);
                return;
            }
            // A line that lies whole in the buffer is parsed where it is; only cut ones are
            // copied.
            if (carry.empty()) {
                line(bytes.substr(0, end));
            } else {
                carry.append(bytes.substr(0, end));
                line(carry);
                carry.clear();
            }
            bytes.remove_prefix(end + 1);
        }
    }
    // GIO gets a plain function and this object's address, so the reader must stay where it is
    // until the last read has finished.
    void readNext() {
        g_input_stream_read_async(
            body, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* self = static_cast<RawReader*>(data);
                const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
                // Zero is the end of the stream and a negative count is an error. Both end the
                // chain, as no further read is started.
                if (n <= 0) {
                    self->failed = true;
                    return;
                }
                // The view points into the buffer, so take() has to be done before readNext() lets
                // GIO write there again.
                self->take(std::string_view(self->buffer.data(), static_cast<std::size_t>(n)));
                self->readNext();
            },
            this);
    }
};

void BM_SameBytesReadByLibsoupAndParsed(benchmark::State& state) {
    testing_support::FakeBackend backend;
    backend.on("GET", "/raw-stream",
               testing_support::Reply::eventStream({testing_support::StreamChunk{engine::Duration(0), ": hi\n"}}, false));
    SoupSession* session = soup_session_new();
    SoupMessage* message = soup_message_new("GET", (backend.baseUrl() + "/raw-stream").c_str());
    RawReader reader;
    soup_session_send_async(
        session, message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* reader = static_cast<RawReader*>(data);
            reader->body = soup_session_send_finish(SOUP_SESSION(source), result, nullptr);
            // If the request fails, body stays null and the wait below reports it.
            if (reader->body) reader->readNext();
        },
        &reader);
    // Both ends have to be ready: the client's body to read from and the backend's stream to push
    // to.
    if (!testing_support::pumpUntil([&] { return reader.body && !backend.streams().empty() && backend.streams()[0]->isOpen(); })) {
        state.SkipWithError("the stream never opened");
        return;
    }
    auto connection = backend.streams()[0];
    static const std::string bytes = entityEvents(kEvents);
    for (auto _ : state) {
        reader.parsed = 0;
        for (std::size_t at = 0; at < bytes.size(); at += kChunk) connection->push(bytes.substr(at, kChunk));
        // A broken stream ends the wait at once instead of after 30 seconds.
        if (!testing_support::pumpUntil([&] { return reader.parsed == kEvents || reader.failed; }, std::chrono::seconds(30)) ||
            reader.failed) {
            state.SkipWithError("events lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    // A read is still pending here, with pointers to the reader and its buffer on this stack.
    // Closing the stream makes it finish and set failed, and only then are the objects released.
    connection->close();
    testing_support::pumpUntil([&] { return reader.failed; }, std::chrono::seconds(5));
    g_object_unref(reader.body);
    g_object_unref(message);
    g_object_unref(session);
    testing_support::pumpUntilIdle();
}
BENCHMARK(BM_SameBytesReadByLibsoupAndParsed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The library's own main is enough, as neither benchmark makes a widget.
BENCHMARK_MAIN();
