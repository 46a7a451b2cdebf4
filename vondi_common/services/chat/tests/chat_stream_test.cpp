/*
 * Tests the chat event stream at three levels: the reader that turns bytes into named events, the
 * helpers for reconnect delays and log text, and the reconnecting client against a local fake
 * backend. The fixture tests script replies with serve(), connect, push bytes and move a virtual
 * clock by hand, so backoff and silence limits are checked to the millisecond. Network traffic
 * still arrives in real time, so a test pumps the loop until the request or pending reconnect it
 * needs is there, and only then advances the clock. Listeners and request handlers record into the
 * fixture's vectors, which the tests compare with the expected sequence.
 */
#include "engine/async/clock.h"
#include "testing/fake_backend.h"
#include "testing/jwt_text.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/services/chat/sse_data_shape.h"
#include "vondi_common/services/chat/sse_event_reader.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chat_stream_testing {

using namespace vondi;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::StreamChunk;
using Status = SseConnectionStatus;

// --- The line grammar, without a connection ---

struct ReadEvent {
    std::string name;
    std::string data;
    // 0 when the event had no usable id line.
    std::int64_t sequence;
    bool operator==(const ReadEvent&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadEvent. Without it a failed comparison would print raw bytes.
void PrintTo(const ReadEvent& e, std::ostream* os) { *os << e.name << "|" << e.data << "|" << e.sequence; }

struct RecordingSink final : SseEventSink {
    SseEventReader* reader = nullptr;
    std::vector<ReadEvent> events;
    std::vector<std::size_t> oversized;
    int lines = 0;
    void onLine() override { ++lines; }
    void onEvent(const std::string& name, std::string_view data, std::int64_t sequence) override {
        // The view may point into the bytes being fed or into the reader's own buffer, so the data
        // is copied before the call returns. With byte-by-byte feeding the fed byte is a loop
        // variable that is gone one step later.
        events.push_back({name, std::string(data), sequence});
    }
    void onOversized(std::size_t length, const std::string&) override { oversized.push_back(length); }
};

// Feeds the text whole, then again one byte at a time: both give the same.
std::vector<ReadEvent> readAll(const std::string& text, bool byteByByte) {
    SseEventReader reader;
    RecordingSink sink;
    // The flag picks one way of feeding per call; the grammar test calls this once with each value
    // and expects equal results.
    if (byteByByte) {
        for (char c : text) reader.add(std::string_view(&c, 1), sink);
    } else {
        reader.add(text, sink);
    }
    // end() is what makes a last line without a line end count. It does not complete an event
    // whose closing blank line never came.
    reader.end(sink);
    return sink.events;
}

// Feeds the text in two pieces cut at `cut`.
std::vector<ReadEvent> readCut(const std::string& text, std::size_t cut) {
    SseEventReader reader;
    RecordingSink sink;
    // A cut of 0 or of text.size() makes one of the two pieces empty, so feeding nothing must
    // leave the reader's state as it was.
    reader.add(std::string_view(text).substr(0, cut), sink);
    reader.add(std::string_view(text).substr(cut), sink);
    reader.end(sink);
    return sink.events;
}

TEST(SseLineGrammar, EventsFromEverySplitOfTheBytes) {
    struct Case {
        const char* text;
        std::vector<ReadEvent> events;
    };
    // Data lines are joined with a newline only once there is text to join to: "data:" followed by
    // "data: b" gives "b", not "\nb". A blank line ends a block even when the block yields
    // nothing, and what it had gathered goes with it: in "id: 9\ndata: x\n\n" the name is missing,
    // so neither x nor the 9 reaches the event that follows.
    const Case cases[] = {
        {"event: a\ndata: x\n\n", {{"a", "x", 0}}},
        // One blank after the colon or none: the same value; two keep one.
        {"event:a\ndata:x\n\nevent: a\ndata:  x\n\n", {{"a", "x", 0}, {"a", " x", 0}}},
        {"event: a\ndata: a\ndata: b\n\n", {{"a", "a\nb", 0}}},
        {"event: a\ndata:\ndata: b\n\n", {{"a", "b", 0}}},
        // \r\n and a lone \r end lines too.
        {"event: a\r\ndata: x\r\n\r\nevent: b\rdata: y\r\r", {{"a", "x", 0}, {"b", "y", 0}}},
        // Multi-byte characters split anywhere.
        {"event: ü\ndata: {\"c\":\"€😀\"}\n\n", {{"ü", "{\"c\":\"€😀\"}", 0}}},
        // No name or no data: nothing, and the sequence starts again at 0.
        {"id: 9\ndata: x\n\nevent: a\ndata: y\n\n", {{"a", "y", 0}}},
        {"event: a\n\nevent: b\ndata: y\n\n", {{"b", "y", 0}}},
        // id lines: with or without "v2:"; 0, not a number and U+0000 leave it.
        {"id: 17\nevent: a\ndata: x\n\n", {{"a", "x", 17}}},
        {"id: v2:17\nid: 0\nid: x\nevent: a\ndata: x\n\n", {{"a", "x", 17}}},
        {"id: v2:17\nid: -3\nevent: a\ndata: x\n\n", {{"a", "x", 17}}},
        // Comments, retry lines, other fields and upper case prefixes are ignored.
        {": hi\nretry: 1\nEvent: b\nfoo\nevent: a\nDATA: z\ndata: x\n\n", {{"a", "x", 0}}},
        // An unterminated last line still counts; an unfinished event does not.
        {"event: a\ndata: x\n", {}},
    };
    for (const Case& c : cases) {
        const std::string text(c.text);
        EXPECT_EQ(readAll(text, false), c.events) << c.text;
        EXPECT_EQ(readAll(text, true), c.events) << c.text;
        // The cuts fall inside "\r\n" and inside multi-byte characters too. If a "\n" arriving in
        // the second piece counted as a line end of its own after "event: a\r", it would be a
        // blank line: the name would be dropped, and "data: x" after it would belong to no event.
        for (std::size_t cut = 0; cut <= text.size(); ++cut) EXPECT_EQ(readCut(text, cut), c.events) << c.text << cut;
    }
}

// The data of a one-line event is handed over where it lies in the bytes
// being read; joined lines come from the reader's own copy.
TEST(SseLineGrammar, OneLineDataIsHandedOverWhereItLies) {
    struct Sink final : SseEventSink {
        std::string_view bytes;
        std::vector<bool> inPlace;
        void onLine() override {}
        void onEvent(const std::string&, std::string_view data, std::int64_t) override {
            // Compares addresses, not contents: the data counts as in place if it starts inside
            // the buffer that was fed. That is why bytes has to view the very string passed to
            // add(), and why the text goes in as one piece.
            inPlace.push_back(data.data() >= bytes.data() && data.data() < bytes.data() + bytes.size());
        }
        void onOversized(std::size_t, const std::string&) override {}
    };
    const std::string text = "event: a\ndata: {\"k\":1}\n\nevent: b\ndata: 1\ndata: 2\n\n";
    SseEventReader reader;
    Sink sink;
    sink.bytes = text;
    reader.add(text, sink);
    EXPECT_EQ(sink.inPlace, (std::vector<bool>{true, false}));
}

TEST(SseLineGrammar, NulInAnIdAndCapsOnDataAndLines) {
    // The U+0000 is appended as a char because a string built from a literal stops at the first
    // NUL. The id line holding it is ignored as a whole, so the earlier 4 stands instead of a 5
    // cut short.
    const std::string withNul = std::string("id: 4\nid: 5") + '\0' + "\nevent: a\ndata: x\n\n";
    EXPECT_EQ(readAll(withNul, false), (std::vector<ReadEvent>{{"a", "x", 4}}));
    EXPECT_EQ(readAll(withNul, true), (std::vector<ReadEvent>{{"a", "x", 4}}));

    const std::size_t cap = SseEventReader::maxEventDataBytes;
    struct Case {
        std::string text;
        bool oversized;
    };
    // The cap applies to the data without the field name and the one blank after the colon. The
    // first case is a line of cap + 6 bytes and still passes; the second has one data byte too
    // many. In the third, two halves of cap / 2 fit on their own, but the newline between them
    // brings the total to cap + 1. The last shows that a comment line is limited as well, though
    // it carries no data.
    const Case cases[] = {
        {"event: a\ndata: " + std::string(cap, 'x') + "\n\n", false},
        {"event: a\ndata:" + std::string(cap + 1, 'x') + "\n\n", true},
        // Joining newlines count.
        {"event: a\ndata: " + std::string(cap / 2, 'x') + "\ndata: " + std::string(cap / 2, 'x') + "\n\n", true},
        // A line past the cap is refused before its end arrives.
        {"event: a\ndata: " + std::string(cap + 100, 'x'), true},
        {": " + std::string(2 * cap, 'x'), true},
    };
    for (const Case& c : cases) {
        SseEventReader reader;
        RecordingSink sink;
        // The oversized event is never read, nor anything after it.
        reader.add(c.text, sink);
        // After end() the reader takes a further event, so an accepted case counts two events. A
        // refused case gets no end(), and the later event must still be swallowed, which leaves
        // zero.
        if (!c.oversized) reader.end(sink);
        reader.add(std::string_view("event: after\ndata: y\n\n"), sink);
        EXPECT_EQ(sink.oversized.size(), c.oversized ? 1u : 0u) << c.text.size();
        EXPECT_EQ(sink.events.size(), c.oversized ? 0u : 2u) << c.text.size();
    }
}

// 0xC3 opens a two-byte character and 0x28 cannot continue one. The reader throws out of add()
// rather than reporting to the sink, so whoever feeds it has to catch; the client tests see this
// case as a stream error, not as a protocol violation.
TEST(SseLineGrammar, MalformedUtf8Throws) {
    SseEventReader reader;
    RecordingSink sink;
    EXPECT_THROW(reader.add(std::string_view("event: a\ndata: \xC3\x28\n\n"), sink), FormatException);
}

TEST(SseReconnectDelay, BothEndsOfEachRange) {
    struct Case {
        int attempts;
        int low;
        int high;
    };
    // The base is 2000 ms doubled per attempt and held at 30000. On top comes up to a quarter of
    // it, scaled by the millisecond of the wall clock and rounded down. At attempt 0 and
    // millisecond 999 that is 2000 + 500 * 999 / 1000 = 2499; at attempt 4 it is 30000 + 7500 *
    // 999 / 1000 = 37492. The counts 60 and 1 << 30 make sure that the doubling stops at the limit
    // instead of overflowing.
    const Case cases[] = {{0, 2000, 2499}, {1, 4000, 4999}, {2, 8000, 9998},    {3, 16000, 19996},
                          {4, 30000, 37492}, {5, 30000, 37492}, {60, 30000, 37492}, {1 << 30, 30000, 37492}};
    // A whole second in microseconds, so its millisecond part is 0, and adding 999999 gives
    // millisecond 999 of the same second.
    const std::int64_t second = 1767225600000000;
    for (const Case& c : cases) {
        EXPECT_EQ(GoAgentSseService::reconnectDelay(c.attempts, second), engine::milliseconds(c.low)) << c.attempts;
        EXPECT_EQ(GoAgentSseService::reconnectDelay(c.attempts, second + 999999), engine::milliseconds(c.high))
            << c.attempts;
    }
}

// Logs must show how a payload is built without showing what a user wrote. Strings shrink to their
// length in characters, not bytes ("ü" gives 1), while keys, numbers, booleans and null stay
// readable. Text that is not JSON is reduced to a character count.
TEST(SseDataShape, StringsBecomeLengthsAndTheTextIsCut) {
    EXPECT_EQ(sseDataShapeForLog(R"({"content":"secret answer","n":5,"a":[true,null,"ü"]})"),
              R"({"content":13,"n":5,"a":[true,null,1]})");
    EXPECT_EQ(sseDataShapeForLog("secret but not json"), "(not JSON, 19 characters)");
    // U+0000 counts like any other character.
    EXPECT_EQ(sseDataShapeForLog(std::string("ab\0c\xC3\xBC", 6)), "(not JSON, 5 characters)");
    EXPECT_EQ(sseDataShapeForLog(R"({"c":"a\u0000b"})"), R"({"c":3})");
    std::string many = "[";
    // 400 strings of 7 characters become "[7,7,...,7]", which is 801 characters long. The result
    // keeps the first 500 and adds "...", hence 503.
    for (int i = 0; i < 400; ++i) many += (i ? ",\"" : "\"") + std::string("private") + "\"";
    many += "]";
    const std::string shape = sseDataShapeForLog(many);
    EXPECT_EQ(shape.size(), 503u);
    EXPECT_EQ(shape.substr(0, 6), "[7,7,7");
    EXPECT_EQ(shape.substr(500), "...");
}

// --- The client against a loopback backend ---

// The virtual clock, with the wall clock's millisecond held where a test puts it.
class PinnedWallClock final : public engine::Clock {
public:
    explicit PinnedWallClock(std::shared_ptr<engine::VirtualClock> inner) : inner_(std::move(inner)) {}
    engine::Duration monotonicNow() const override { return inner_->monotonicNow(); }
    std::int64_t wallNowMicros() const override {
        const std::int64_t now = inner_->wallNowMicros();
        // Drops the part below a second and puts the chosen millisecond there: 7345678 µs with
        // millisecond 999 becomes 7999000 µs. Seconds still move on with the inner clock. Since
        // the jitter of the backoff comes from this millisecond, pinning it makes the delays
        // exact.
        return millisecond ? now - now % 1000000 + *millisecond * 1000 : now;
    }
    TimerId schedule(engine::Duration delay, std::function<void()> callback) override {
        // Timers live in the inner clock, so advancing the VirtualClock fires what was scheduled
        // through this one. Pinning the wall time does not touch monotonicNow(), by which the
        // timers and the recorded gaps are measured.
        return inner_->schedule(delay, std::move(callback));
    }
    void cancel(TimerId id) override { inner_->cancel(id); }
    // Empty lets the inner wall time through unchanged.
    std::optional<int> millisecond;

private:
    std::shared_ptr<engine::VirtualClock> inner_;
};

// The session id in the path is percent-encoded; the client reports it decoded, as "s/1".
constexpr const char* kPath = "/go-api/agent/sessions/s%2F1/stream";

// n only tells tokens apart, so a test can see from the Authorization header whether a request
// went out before or after a refresh.
std::string token(int n) { return testing_support::unsignedJwt(Json::object({{"exp", 4102444800LL}, {"n", n}})); }

// The data must be a single line, as a newline in it would start a new field line. Without an id
// the event arrives with sequence 0. The closing blank line is what makes the reader deliver it.
std::string sseEvent(const std::string& name, const std::string& data, std::optional<int> id = std::nullopt) {
    std::string text = id ? "id: " + std::to_string(*id) + "\n" : "";
    return text + "event: " + name + "\ndata: " + data + "\n\n";
}

// The false keeps the response open after its first chunk, so a test can push() more or break it
// off later. The default chunk is a comment line: it counts as a sign of life but produces no
// event.
Reply openStream(std::string first = ": hi\n") {
    return Reply::eventStream({StreamChunk{engine::Duration(0), std::move(first)}}, false);
}

// Each test gets its own backend, clock, log service and client. The clock, the configuration and
// the log instance are process-wide, so SetUp() installs them before the service is made and
// TearDown() puts them back. Helpers such as settle() and waitForReconnect() watch the member sse
// only; a test that makes its own service must wait on that one itself.
class ChatStreamTest : public ::testing::Test {
protected:
    std::shared_ptr<engine::VirtualClock> virtualClock = std::make_shared<engine::VirtualClock>();
    std::shared_ptr<PinnedWallClock> clock = std::make_shared<PinnedWallClock>(virtualClock);
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;
    int refreshes = 0;
    std::shared_ptr<HttpClientWrapper> client;
    std::shared_ptr<GoAgentSseService> sse;
    std::vector<GoAgentEvent> events;
    std::vector<Status> statuses;
    // Events and statuses as listeners got them.
    std::vector<std::string> order;
    // Monotonic time of each request answered by a serve() handler, whatever its path. A test that
    // compares gaps for several paths has to clear it in between.
    std::vector<engine::Duration> streamTimes;
    engine::Subscription eventSubscription;
    engine::Subscription statusSubscription;

    void SetUp() override {
        engine::Clock::setCurrent(clock);
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        // The configured REST address and the URLs from url() share the fake backend's origin.
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        // The first source gives token(1) however often it is asked; the second counts its calls
        // and gives token(2), then token(3). A request carrying token(2) therefore proves that a
        // refresh took place.
        client = std::make_shared<HttpClientWrapper>(
            [] { return engine::makeReadyFuture(std::optional<std::string>(token(1))); },
            [this] { return engine::makeReadyFuture(std::optional<std::string>(token(1 + ++refreshes))); });
        sse = std::make_shared<GoAgentSseService>(client);
        eventSubscription = sse->events().listen([this](const GoAgentEvent& e) {
            events.push_back(e);
            order.push_back(toString(e.type));
        });
        statusSubscription = sse->status().listen([this](const Status& s) {
            statuses.push_back(s);
            // Shares one list with the events, so a test can check the order between the two
            // kinds. The numbers seen in the tests are 0 for disconnected, 1 for connecting and 2
            // for connected.
            order.push_back("status " + std::to_string(static_cast<int>(s)));
        });
    }

    void TearDown() override {
        // The listeners capture this fixture, so they go first, and the status change caused by
        // dispose() is not recorded. The loop is then drained while the test's clock, logs and
        // configuration are still in place, because work left over from a request may still use
        // them.
        eventSubscription.cancel();
        statusSubscription.cancel();
        if (sse) sse->dispose();
        testing_support::pumpUntilIdle();
        sse.reset();
        client.reset();
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        Config::resetForTesting();
        engine::Clock::setCurrent(nullptr);
    }

    std::string url(const std::string& path = kPath, const std::string& query = "") const {
        return backend.baseUrl() + path + query;
    }
    // Each stream request gets the next reply; the last one repeats.
    void serve(std::vector<Reply> replies, const std::string& path = kPath) {
        // The handler holds the list and the position through shared pointers, so copies of it
        // advance the same position, and a const call operator can still count. The list must not
        // be empty, since size() - 1 would wrap around.
        auto queue = std::make_shared<std::vector<Reply>>(std::move(replies));
        auto next = std::make_shared<std::size_t>(0);
        backend.on("GET", path, [this, queue, next](const LoggedRequest&) {
            streamTimes.push_back(engine::Clock::current().monotonicNow());
            // With two replies the requests use index 0, 1, 1, 1 and so on.
            const std::size_t i = std::min(*next, queue->size() - 1);
            ++*next;
            return (*queue)[i];
        });
    }
    std::vector<LoggedRequest> streamRequests(const std::string& path = kPath) const {
        return backend.requestsTo("GET", path);
    }
    void waitForRequests(std::size_t count, const std::string& path = kPath) {
        // count is the total for the path since the test began, not the number still to come. A
        // failed ASSERT here leaves only this helper, and the test goes on after the call.
        ASSERT_TRUE(pumpUntil([&] { return streamRequests(path).size() >= count; })) << streamRequests(path).size();
        settle();
    }
    // Lets what the last step started finish: an attempt ends in a
    // connection or a pending reconnect.
    void settle() {
        pumpUntil([&] { return !sse->attemptInFlight(); }, std::chrono::milliseconds(2000));
        testing_support::pumpUntilIdle();
        // The condition never holds, so this pumps for the full 20 ms. That gives loopback traffic
        // that is already under way time to arrive before the final drain.
        pumpUntil([] { return false; }, std::chrono::milliseconds(20));
        testing_support::pumpUntilIdle();
    }
    // A response that ends on its own is read in real time: wait until its
    // end has been handled and the next attempt is on the clock.
    void waitForReconnect() { ASSERT_TRUE(pumpUntil([&] { return sse->reconnectPending(); })); }
    // Moves virtual time on by `by`, then lets the attempts it started settle.
    void advance(engine::Duration by) {
        virtualClock->advance(by);
        settle();
    }
    std::vector<engine::Duration> gaps() const {
        std::vector<engine::Duration> out;
        // One entry fewer than there were requests; empty for none or one.
        for (std::size_t i = 1; i < streamTimes.size(); ++i) out.push_back(streamTimes[i] - streamTimes[i - 1]);
        return out;
    }
    void push(const std::string& text) {
        // The bytes go to the stream opened last, so a test must see its own connection up before
        // it pushes.
        ASSERT_FALSE(backend.streams().empty());
        backend.streams().back()->push(text);
    }
    void connect(const std::string& u) {
        auto connecting = sse->connect(u);
        pumpUntil([&] { return connecting.isDone(); });
        // A failed first attempt is part of several tests, and the client goes on retrying after
        // it. Here the error is only marked as handled; tests that care about its text call
        // sse->connect() themselves.
        connecting.ignoreError();
        settle();
    }
    std::vector<std::string> messages(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            const Json* message = record.findMember("message");
            // rfind with position 0 can match only at the start, so this is a prefix test that
            // does not search the whole message.
            if (message && message->is_string() && message->get<std::string>().rfind(prefix, 0) == 0) {
                out.push_back(message->get<std::string>());
            }
        }
        return out;
    }
    bool anyRecordHolds(const std::string& text) const {
        for (const Json& record : logs->bufferedRecords()) {
            // Searches the record as JSON text, names and nested values included. Quotes inside a
            // string value are escaped there, so a search text containing quotes has to be escaped
            // as well.
            if (record.dump().find(text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(ChatStreamTest, RequestHeadersAndTheCursorHeader) {
    serve({openStream()});
    connect(url(kPath, "?readonly=true&parentSessionId=p%201"));
    ASSERT_EQ(streamRequests().size(), 1u);
    LoggedRequest request = streamRequests().front();
    EXPECT_EQ(request.rawQuery, "readonly=true&parentSessionId=p%201");
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token(1));
    EXPECT_FALSE(request.header("Last-Event-ID"));
    EXPECT_EQ(sse->sessionId(), "s/1");
    EXPECT_EQ(statuses, (std::vector<Status>{Status::connecting, Status::connected}));

    // Only a "v2:" cursor travels, trimmed.
    struct Case {
        std::optional<std::string> cursor;
        std::optional<std::string> sent;
    };
    const Case cases[] = {{" v2:12 ", "v2:12"}, {"12", std::nullopt}, {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        sse->disconnect();
        sse->acknowledgeDurableCursor("v2:-1");  // ignored
        // A new service holds no cursor of its own, so the header can come only from the argument
        // given in this case.
        auto fresh = std::make_shared<GoAgentSseService>(client);
        auto connecting = fresh->connectWithCursor(c.cursor, url());
        const std::size_t before = streamRequests().size();
        ASSERT_TRUE(pumpUntil([&] { return streamRequests().size() > before; }));
        pumpUntil([&] { return connecting.isDone(); });
        EXPECT_EQ(streamRequests().back().header("Last-Event-ID"), c.sent) << c.cursor.value_or("none");
        fresh->dispose();
    }
}

TEST_F(ChatStreamTest, EventsCarryTheSessionOfTheUrlAndSnapshotListsAreWrapped) {
    serve({openStream()});
    connect(url());
    // A session_id in the payload wins over the session of the URL. The snapshot payload is a bare
    // array, which is accepted under that event name; the same shape under "token" counts as a
    // protocol violation in a later test.
    push(sseEvent("token", R"({"content":"hi"})", 3) + sseEvent("token", R"({"content":"x","session_id":"other"})") +
         sseEvent("snapshot", R"([{"session_id":"a","status":"busy"}])"));
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events[0].type, GoAgentEventType::token);
    EXPECT_EQ(events[0].sessionId, "s/1");
    EXPECT_EQ(events[0].sequence, 3);
    EXPECT_EQ(events[0].content, "hi");
    EXPECT_EQ(events[1].sessionId, "other");
    EXPECT_EQ(events[2].type, GoAgentEventType::peerStatusSnapshot);
    ASSERT_TRUE(events[2].peerStatuses);
    ASSERT_EQ(events[2].peerStatuses->size(), 1u);
    EXPECT_EQ(events[2].peerStatuses->front().sessionId, "a");
    EXPECT_EQ(events[2].peerStatuses->front().status, "busy");
}

TEST_F(ChatStreamTest, HeartbeatCommentKeepsTheStreamSilenceReconnects) {
    clock->millisecond = 0;
    serve({openStream()});
    connect(url());
    virtualClock->advance(engine::milliseconds(24900));
    push(":\n");
    // The clock may move on only after the line has been read; otherwise the line would be stamped
    // with a later time and the limit would shift.
    ASSERT_TRUE(pumpUntil([&] { return sse->lastLineAt() == engine::milliseconds(24900); }));
    settle();
    // Silence is counted from the comment at 24900 ms. At 49899 ms it has lasted 24999 ms and the
    // stream stays; one more millisecond makes it 25000 and the client gives up the connection and
    // plans a retry.
    virtualClock->advance(engine::milliseconds(24999));
    settle();
    EXPECT_TRUE(sse->isConnected());
    EXPECT_TRUE(messages("SSE heartbeat timeout").empty());
    virtualClock->advance(engine::milliseconds(1));
    settle();
    EXPECT_FALSE(sse->isConnected());
    EXPECT_EQ(messages("SSE heartbeat timeout").size(), 1u);
    EXPECT_EQ(statuses.back(), Status::reconnecting);
    virtualClock->advance(engine::milliseconds(2000));
    waitForRequests(2);
    EXPECT_TRUE(sse->isConnected());
}


TEST_F(ChatStreamTest, BackoffAgainstAFailingServerAtBothEndsOfTheJitter) {
    struct Case {
        int millisecond;
        std::vector<int> gaps;
    };
    const Case cases[] = {
        {0, {2000, 4000, 8000, 16000, 30000, 30000, 30000}},
        {999, {2499, 4999, 9998, 19996, 37492, 37492, 37492}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.millisecond);
        clock->millisecond = c.millisecond;
        const std::string path = "/go-api/agent/sessions/b" + std::to_string(c.millisecond) + "/stream";
        // The handlers of both cases append to the same vector, so without this the second case
        // would also compare the gaps of the first.
        streamTimes.clear();
        serve({Reply::json(500, Json::object({{"error", "down"}}))}, path);
        auto service = std::make_shared<GoAgentSseService>(client);
        auto first = service->connect(url(path));
        // The future of connect() reports the first attempt only. It fails here while the service
        // keeps retrying in the background.
        EXPECT_EQ(testing_support::failureText(first), "SSE connection failed with status 500");
        for (std::size_t i = 0; i < c.gaps.size(); ++i) {
            // Not a millisecond early, then at once.
            advance(engine::milliseconds(c.gaps[i] - 1));
            EXPECT_EQ(streamRequests(path).size(), i + 1);
            advance(engine::milliseconds(1));
            // advance() settles the fixture's own sse, which is idle in this test, so this call is
            // what waits for the request of the local service.
            waitForRequests(i + 2, path);
        }
        EXPECT_EQ(gaps().size(), c.gaps.size());
        for (std::size_t i = 0; i < gaps().size(); ++i) EXPECT_EQ(gaps()[i], engine::milliseconds(c.gaps[i])) << i;
        service->dispose();
    }
}

TEST_F(ChatStreamTest, OnlyASnapshotClassEventResetsTheBackoff) {
    clock->millisecond = 0;
    const Reply failing = Reply::empty(500);
    const Reply plain = Reply::eventStream({StreamChunk{engine::Duration(0), ": hi\n\n"}});
    const Reply synced = Reply::eventStream({StreamChunk{engine::Duration(0), sseEvent("chat.changed", "{}")}});
    // A connection alone does not restart the delays. The third reply connects and ends after a
    // mere comment, so the next wait is still 8000 and then 16000. The fifth delivers chat.changed
    // before it ends, and the wait after it is 2000 again.
    serve({failing, failing, plain, failing, synced, failing});
    connect(url());
    for (int gap : {2000, 4000, 8000, 16000, 2000}) {
        const std::size_t before = streamRequests().size();
        // The timer must exist before time moves. Advancing while the end of the response is still
        // on its way would start the delay later and stretch the gap.
        waitForReconnect();
        advance(engine::milliseconds(gap));
        waitForRequests(before + 1);
    }
    EXPECT_EQ(gaps(), (std::vector<engine::Duration>{engine::milliseconds(2000), engine::milliseconds(4000),
                                                     engine::milliseconds(8000), engine::milliseconds(16000),
                                                     engine::milliseconds(2000)}));
}

TEST_F(ChatStreamTest, RefusedTokenRetriedAtOnceWithAForcedRefreshThenBackoff) {
    clock->millisecond = 500;
    serve({Reply::empty(401)});
    auto first = sse->connect(url());
    EXPECT_EQ(testing_support::failureText(first), "SSE auth failed");
    waitForRequests(2);
    // The immediate retry does not count as a step of the backoff, so the wait after the second
    // 401 is the first one: 2000 + 500 * 500 / 1000 = 2250 ms at millisecond 500.
    advance(engine::milliseconds(2249));
    EXPECT_EQ(streamRequests().size(), 2u);
    advance(engine::milliseconds(1));
    waitForRequests(3);
    EXPECT_EQ(gaps(), (std::vector<engine::Duration>{engine::Duration(0), engine::milliseconds(2250)}));
    const auto requests = streamRequests();
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token(1));
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer " + token(2));
    // The token source would still answer token(1), so this shows that the refreshed token is held
    // on to. The second 401 leads to the backoff and not to another refresh, which keeps refreshes
    // at 1.
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer " + token(2));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(messages("SSE auth error, refreshing token and retrying immediately").size(), 1u);
}

TEST_F(ChatStreamTest, GoneSessionEndsWithOneEventThenTheStatus) {
    serve({Reply::json(404, Json::object({{"error", "gone"}}))});
    auto first = sse->connect(url());
    EXPECT_EQ(testing_support::failureText(first), "SSE session s/1 no longer exists");
    settle();
    // Far longer than the longest backoff of 37492 ms, so a forgotten retry timer would have fired
    // by now.
    advance(engine::minutes(10));
    EXPECT_EQ(streamRequests().size(), 1u);
    EXPECT_FALSE(sse->reconnectPending());
    // A 404 is final. Listeners get the event that explains the end before the status that
    // announces it, and no retry is planned.
    EXPECT_EQ(order, (std::vector<std::string>{"status 1", "GoAgentEventType.disconnected", "status 0"}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sessionId, "s/1");
    EXPECT_EQ(events[0].sequence, 0);
    EXPECT_EQ(events[0].error, "Session no longer exists");
    EXPECT_TRUE(messages("SSE connection failed").empty());
}

TEST(SseDurableCursor, AcknowledgementsNeverMoveBackwards) {
    // No request is made here, so the client needs no token sources.
    auto client = std::make_shared<HttpClientWrapper>(nullptr, nullptr);
    auto sse = std::make_shared<GoAgentSseService>(client);
    struct Step {
        const char* acknowledged;
        std::optional<std::string> held;
    };
    // The steps build on each other: held is the cursor after this step and those before it.
    // Cursors compare as numbers, which the last step shows: as text "v2:10" would sort before
    // "v2:9" and be refused. Input without the exact "v2:" prefix or without a valid number
    // changes nothing.
    const Step steps[] = {
        {"v2:7", "v2:7"},   {"v2:5", "v2:7"},   {"v2:7", "v2:7"},  {"  v2:9\t", "v2:9"}, {"12", "v2:9"},
        {"v2:-1", "v2:9"},  {"v2:x", "v2:9"},   {"v2:", "v2:9"},   {"V2:20", "v2:9"},    {"v2:10", "v2:10"},
    };
    for (const Step& step : steps) {
        sse->acknowledgeDurableCursor(step.acknowledged);
        EXPECT_EQ(sse->lastEventId(), step.held) << step.acknowledged;
    }
}

TEST_F(ChatStreamTest, ReconnectsResumeFromTheCursorUntilA400OrAnotherSession) {
    clock->millisecond = 0;
    const Reply ends = Reply::eventStream({StreamChunk{engine::Duration(0), ": hi\n"}});
    serve({ends, ends, Reply::empty(400), openStream()});
    auto connecting = sse->connectWithCursor("v2:7", url());
    std::size_t count = 0;
    // Two streams that end and one 400 take the first three requests. The 400 makes the client
    // forget the cursor, but the next attempt still waits its turn in the backoff, 8000 ms, and
    // then goes out without the header.
    for (int gap : {2000, 4000, 8000}) {
        waitForRequests(++count);
        waitForReconnect();
        advance(engine::milliseconds(gap));
    }
    waitForRequests(4);
    std::vector<std::optional<std::string>> sent;
    for (const LoggedRequest& r : streamRequests()) sent.push_back(r.header("Last-Event-ID"));
    EXPECT_EQ(sent, (std::vector<std::optional<std::string>>{"v2:7", "v2:7", "v2:7", std::nullopt}));
    EXPECT_EQ(messages("SSE: Dropping cursor v2:7 rejected with 400").size(), 1u);
    EXPECT_FALSE(sse->lastEventId());

    // Another session's URL drops the cursor before a given one is taken.
    const std::string other = "/go-api/agent/sessions/s2/stream";
    serve({openStream()}, other);
    sse->acknowledgeDurableCursor("v2:8");
    connect(url(other));
    EXPECT_FALSE(streamRequests(other).back().header("Last-Event-ID"));
    // Going back from s2 changes the session again. The old cursor has to be dropped before v2:3
    // is stored: the other way round the new one would be lost. The 5 below counts the four
    // earlier requests on this path.
    auto withCursor = sse->connectWithCursor("v2:3", url(kPath));
    waitForRequests(5);
    EXPECT_EQ(streamRequests().back().header("Last-Event-ID"), "v2:3");
    EXPECT_EQ(sse->sessionId(), "s/1");
}

TEST_F(ChatStreamTest, ProtocolViolationsDropTheEventAndReconnectWithTheCursor) {
    clock->millisecond = 0;
    const std::string marker = "MARKER-7f3a";
    const std::size_t cap = SseEventReader::maxEventDataBytes;
    struct Case {
        std::string name;
        std::string bytes;
        const char* logged;
        // Null where the case checks only the message and not the detail in the log record.
        const char* reason = nullptr;
    };
    // The marker stands in every payload, so one search at the end can show whether any raw
    // payload text reached the log. Bad UTF-8 is reported as a stream error, while the other cases
    // are protocol violations.
    const Case cases[] = {
        {"bad JSON", "event: token\ndata: {" + marker + "\n\n", "SSE protocol violation; reconnecting"},
        {"wrong type", "event: token\ndata: {\"content\":5,\"x\":\"" + marker + "\"}\n\n",
         "SSE protocol violation; reconnecting"},
        {"not an object", "event: token\ndata: \"" + marker + "\"\n\n", "SSE protocol violation; reconnecting",
         "malformed event payload: SSE event payload must be a JSON object, got String"},
        {"array for another name", "event: token\ndata: [\"" + marker + "\"]\n\n",
         "SSE protocol violation; reconnecting",
         "malformed event payload: SSE event payload must be a JSON object, got List"},
        {"data over the cap",
         "event: token\ndata: {\"content\":\"" + marker + std::string(cap / 2, 'x') + "\ndata: " +
             std::string(cap / 2, 'y') + "\"}\n\n",
         "SSE protocol violation; reconnecting"},
        {"endless line", "event: token\ndata: " + marker + std::string(cap + 64, 'z'),
         "SSE protocol violation; reconnecting"},
        {"malformed UTF-8", "event: token\ndata: {\"content\":\"" + marker + "\xC3\x28\"}\n\n",
         "SSE stream error; reconnecting"},
    };
    serve({openStream()});
    std::size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = std::make_shared<GoAgentSseService>(client);
        std::vector<GoAgentEvent> got;
        auto subscription = service->events().listen([&](const GoAgentEvent& e) { got.push_back(e); });
        // Several cases log the same message, so each one checks for an increase of one over this
        // count.
        const std::size_t logged = messages(c.logged).size();
        auto connecting = service->connectWithCursor("v2:41", url());
        waitForRequests(++requests);
        ASSERT_TRUE(pumpUntil([&] { return service->isConnected(); }));
        // A valid event follows the bad bytes in the same push. It must not be delivered either:
        // after a violation the rest of the connection is given up, and the retry asks again from
        // the cursor v2:41.
        push(c.bytes + sseEvent("token", R"({"content":"after"})"));
        ASSERT_TRUE(pumpUntil([&] { return service->reconnectPending(); }));
        settle();
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(messages(c.logged).size(), logged + 1);
        if (c.reason) EXPECT_TRUE(anyRecordHolds(c.reason));
        virtualClock->advance(engine::milliseconds(2000));
        waitForRequests(++requests);
        EXPECT_EQ(streamRequests().back().header("Last-Event-ID"), "v2:41");
        service->dispose();
        settle();
    }
    EXPECT_FALSE(anyRecordHolds(marker));
    // From the "wrong type" case: the marker has 11 characters, so the log shows the payload as
    // its shape, with content kept as the number 5 and x as 11.
    EXPECT_TRUE(anyRecordHolds(R"({\"content\":5,\"x\":11})"));
}

TEST_F(ChatStreamTest, CloseEventThenTheEndStaysDown) {
    serve({openStream()});
    connect(url());
    push(sseEvent("close", "{}"));
    // The close event has to be handled before the response ends. An end without it is treated as
    // a lost connection and leads to a reconnect, as other tests show.
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
    backend.streams().back()->close();
    ASSERT_TRUE(pumpUntil([&] { return !statuses.empty() && statuses.back() == Status::disconnected; }));
    EXPECT_FALSE(sse->reconnectPending());
    advance(engine::minutes(10));
    EXPECT_EQ(streamRequests().size(), 1u);
    EXPECT_EQ(order, (std::vector<std::string>{"status 1", "status 2", "GoAgentEventType.close", "status 0"}));
}

// A second connect() to the same URL during a running attempt joins it. Both futures complete, and
// the status sequence appears only once.
TEST_F(ChatStreamTest, TwoConnectsShareOneRequest) {
    serve({openStream()});
    auto a = sse->connect(url());
    auto b = sse->connect(url());
    ASSERT_TRUE(pumpUntil([&] { return a.isDone() && b.isDone(); }));
    a.value();
    b.value();
    settle();
    EXPECT_EQ(streamRequests().size(), 1u);
    EXPECT_EQ(statuses, (std::vector<Status>{Status::connecting, Status::connected}));
}

TEST_F(ChatStreamTest, DisconnectOrDisposeDuringAHeldRequestPublishesNothingMore) {
    for (bool dispose : {false, true}) {
        SCOPED_TRACE(dispose ? "dispose" : "disconnect");
        const std::string path = dispose ? "/go-api/agent/sessions/d/stream" : "/go-api/agent/sessions/c/stream";
        backend.on("GET", path, Reply::never());
        auto service = std::make_shared<GoAgentSseService>(client);
        std::vector<std::string> seen;
        auto statusSub = service->status().listen([&](const Status& s) { seen.push_back(std::to_string(static_cast<int>(s))); });
        auto eventSub = service->events().listen([&](const GoAgentEvent& e) { seen.push_back(toString(e.type)); });
        auto connecting = service->connect(url(path));
        // The backend now holds the request unanswered, so the attempt is stopped while it waits
        // for the response headers.
        ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
        if (dispose) {
            service->dispose();
            service.reset();  // only the attempt holds it now
        } else {
            service->disconnect();
        }
        settle();
        const std::vector<std::string> before = seen;
        // The answer comes after the stop and even carries an event. The attempt must notice that
        // it is no longer wanted: its future completes without an error, and neither the event nor
        // a connected status gets out.
        backend.releasePending(openStream(sseEvent("token", R"({"content":"late"})")));
        ASSERT_TRUE(pumpUntil([&] { return connecting.isDone(); }));
        EXPECT_FALSE(connecting.hasError());
        // Long enough for a first or second retry to show if one had been planned.
        advance(engine::minutes(1));
        EXPECT_EQ(seen, before);
        EXPECT_EQ(before, (std::vector<std::string>{"1", "0"}));
        if (service) service->dispose();
    }
}

TEST_F(ChatStreamTest, DisposeFromAListenerDeliversNothingMore) {
    serve({openStream()});
    connect(url());
    std::vector<std::string> seen;
    // A raw pointer, so the listener does not keep the service alive; the fixture's sse does that
    // for the whole test. TearDown() disposes the same service, so dispose() runs twice on it.
    GoAgentSseService* service = sse.get();
    auto subscription = sse->events().listen([&seen, service](const GoAgentEvent& e) {
        seen.push_back(e.content.value_or(""));
        service->dispose();
    });
    // One push puts three events into the same bytes, so b and c may already have been read when
    // the listener disposes the service during a. Delivery must stop between events, not just
    // between reads.
    push(sseEvent("token", R"({"content":"a"})") + sseEvent("token", R"({"content":"b"})") +
         sseEvent("token", R"({"content":"c"})"));
    ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    settle();
    EXPECT_EQ(seen, (std::vector<std::string>{"a"}));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(statuses.back(), Status::disconnected);
}

TEST_F(ChatStreamTest, StaleAfterMoreThanFifteenSecondsOfSilence) {
    clock->millisecond = 0;
    serve({Reply::empty(500), openStream()});
    connect(url());
    advance(engine::milliseconds(2000));
    waitForRequests(2);
    ASSERT_TRUE(sse->isConnected());
    // The open stream has sent only a comment, so the failed first attempt still counts.
    EXPECT_EQ(sse->reconnectAttempts(), 1);
    // Exactly 15 s of silence is not yet stale; the millisecond added below is what tips it. Both
    // stay under the 25 s at which the client would drop the stream by itself.
    advance(engine::seconds(15));
    testing_support::runUntilComplete(sse->reconnectIfStale());
    settle();
    EXPECT_EQ(streamRequests().size(), 2u);
    advance(engine::milliseconds(1));
    auto resuming = sse->reconnectIfStale();
    waitForRequests(3);
    testing_support::runUntilComplete(resuming);
    // The new request leaves at the moment of the call, without a backoff delay, and the attempt
    // count starts again at 0.
    EXPECT_EQ(streamTimes.back(), streamTimes[1] + engine::milliseconds(15001));
    EXPECT_EQ(sse->reconnectAttempts(), 0);
    EXPECT_TRUE(sse->isConnected());
    EXPECT_EQ(messages("SSE stale after resume; reconnecting now").size(), 1u);
    EXPECT_EQ(std::vector<Status>(statuses.end() - 2, statuses.end()),
              (std::vector<Status>{Status::reconnecting, Status::connected}));
}

TEST_F(ChatStreamTest, RedirectToAnotherOriginCarriesNoTokenAndNoCookie) {
    FakeBackend elsewhere;
    elsewhere.on("GET", "/moved", openStream());
    backend.on("GET", "/go-api/ping", Reply::empty(200).withHeader("Set-Cookie", "AWSALB=sticky-1; Path=/"));
    backend.on("GET", kPath, Reply::empty(307).withHeader("Location", elsewhere.baseUrl() + "/moved"));
    // This plain request leaves the cookie with the shared client, so the stream request that
    // follows carries it. Without that step the missing Cookie header after the redirect would
    // prove nothing.
    testing_support::runUntilComplete(client->get(url("/go-api/ping")));
    connect(url());
    ASSERT_TRUE(sse->isConnected());
    const LoggedRequest first = streamRequests().front();
    EXPECT_EQ(first.header("Authorization"), "Bearer " + token(1));
    EXPECT_EQ(first.header("Cookie"), "AWSALB=sticky-1");
    ASSERT_EQ(elsewhere.requestsTo("GET", "/moved").size(), 1u);
    const LoggedRequest moved = elsewhere.requestsTo("GET", "/moved").front();
    // The token and the cookie belong to the first origin and are left behind at the redirect,
    // while the Accept header that describes the request travels on.
    EXPECT_FALSE(moved.header("Authorization"));
    EXPECT_FALSE(moved.header("Cookie"));
    EXPECT_EQ(moved.header("Accept"), "text/event-stream");
}

TEST_F(ChatStreamTest, ABrokenResponseIsAStreamErrorAndReconnects) {
    clock->millisecond = 0;
    serve({Reply::brokenEventStream({StreamChunk{engine::Duration(0), sseEvent("token", R"({"content":"a"})")}}),
           openStream()});
    connect(url());
    ASSERT_TRUE(pumpUntil([&] { return sse->reconnectPending(); }));
    settle();
    // What arrived whole before the break is still delivered. Only then does the failure show,
    // logged as a stream error and not as an ordinary close.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(messages("SSE stream error; reconnecting").size(), 1u);
    EXPECT_TRUE(messages("SSE stream closed").empty());
    advance(engine::milliseconds(2000));
    waitForRequests(2);
    EXPECT_TRUE(sse->isConnected());
}

TEST_F(ChatStreamTest, AChunkedStreamCutBetweenChunksIsAStreamErrorAndReconnectsByTheBackoff) {
    clock->millisecond = 0;
    serve({openStream(), openStream()});
    connect(url());
    push(sseEvent("token", R"({"content":"a"})"));
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 1; }));
    // Breaks off between two complete chunks, where the events read so far look finished. Only the
    // missing end of the chunked body tells this apart from a normal end of the stream.
    backend.streams().back()->breakOff();
    ASSERT_TRUE(pumpUntil([&] { return sse->reconnectPending(); }));
    settle();
    EXPECT_EQ(messages("SSE stream error; reconnecting").size(), 1u);
    EXPECT_TRUE(messages("SSE stream closed").empty());
    EXPECT_EQ(streamRequests().size(), 1u) << "the retry waits for the backoff";
    advance(engine::milliseconds(2000));
    waitForRequests(2);
    EXPECT_TRUE(sse->isConnected());
}

}  // namespace chat_stream_testing
