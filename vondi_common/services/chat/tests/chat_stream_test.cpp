#include "engine/async/clock.h"
#include "testing/fake_backend.h"
#include "testing/jwt_text.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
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
    std::int64_t sequence;
    bool operator==(const ReadEvent&) const = default;
};

void PrintTo(const ReadEvent& e, std::ostream* os) { *os << e.name << "|" << e.data << "|" << e.sequence; }

struct RecordingSink final : SseEventSink {
    SseEventReader* reader = nullptr;
    std::vector<ReadEvent> events;
    std::vector<std::size_t> oversized;
    int lines = 0;
    void onLine() override { ++lines; }
    void onEvent(const std::string& name, const std::string& data, std::int64_t sequence) override {
        events.push_back({name, data, sequence});
    }
    void onOversized(std::size_t length, const std::string&) override { oversized.push_back(length); }
};

// Feeds the text whole, then again one byte at a time: both give the same.
std::vector<ReadEvent> readAll(const std::string& text, bool byteByByte) {
    SseEventReader reader;
    RecordingSink sink;
    if (byteByByte) {
        for (char c : text) reader.add(std::string_view(&c, 1), sink);
    } else {
        reader.add(text, sink);
    }
    reader.end(sink);
    return sink.events;
}

TEST(SseLineGrammar, EventsFromEverySplitOfTheBytes) {
    struct Case {
        const char* text;
        std::vector<ReadEvent> events;
    };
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
    }
}

TEST(SseLineGrammar, NulInAnIdAndCapsOnDataAndLines) {
    const std::string withNul = std::string("id: 4\nid: 5") + '\0' + "\nevent: a\ndata: x\n\n";
    EXPECT_EQ(readAll(withNul, false), (std::vector<ReadEvent>{{"a", "x", 4}}));
    EXPECT_EQ(readAll(withNul, true), (std::vector<ReadEvent>{{"a", "x", 4}}));

    const std::size_t cap = SseEventReader::maxEventDataBytes;
    struct Case {
        std::string text;
        bool oversized;
    };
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
        if (!c.oversized) reader.end(sink);
        reader.add(std::string_view("event: after\ndata: y\n\n"), sink);
        EXPECT_EQ(sink.oversized.size(), c.oversized ? 1u : 0u) << c.text.size();
        EXPECT_EQ(sink.events.size(), c.oversized ? 0u : 2u) << c.text.size();
    }
}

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
    const Case cases[] = {{0, 2000, 2499}, {1, 4000, 4999}, {2, 8000, 9998},    {3, 16000, 19996},
                          {4, 30000, 37492}, {5, 30000, 37492}, {60, 30000, 37492}, {1 << 30, 30000, 37492}};
    const std::int64_t second = 1767225600000000;
    for (const Case& c : cases) {
        EXPECT_EQ(GoAgentSseService::reconnectDelay(c.attempts, second), engine::milliseconds(c.low)) << c.attempts;
        EXPECT_EQ(GoAgentSseService::reconnectDelay(c.attempts, second + 999999), engine::milliseconds(c.high))
            << c.attempts;
    }
}

TEST(SseDataShape, StringsBecomeLengthsAndTheTextIsCut) {
    EXPECT_EQ(sseDataShapeForLog(R"({"content":"secret answer","n":5,"a":[true,null,"ü"]})"),
              R"({"content":13,"n":5,"a":[true,null,1]})");
    EXPECT_EQ(sseDataShapeForLog("secret but not json"), "(not JSON, 19 characters)");
    std::string many = "[";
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
        return millisecond ? now - now % 1000000 + *millisecond * 1000 : now;
    }
    TimerId schedule(engine::Duration delay, std::function<void()> callback) override {
        return inner_->schedule(delay, std::move(callback));
    }
    void cancel(TimerId id) override { inner_->cancel(id); }
    std::optional<int> millisecond;

private:
    std::shared_ptr<engine::VirtualClock> inner_;
};

constexpr const char* kPath = "/go-api/agent/sessions/s%2F1/stream";

std::string token(int n) { return testing_support::unsignedJwt(Json::object({{"exp", 4102444800LL}, {"n", n}})); }

std::string sseEvent(const std::string& name, const std::string& data, std::optional<int> id = std::nullopt) {
    std::string text = id ? "id: " + std::to_string(*id) + "\n" : "";
    return text + "event: " + name + "\ndata: " + data + "\n\n";
}

Reply openStream(std::string first = ": hi\n") {
    return Reply::eventStream({StreamChunk{engine::Duration(0), std::move(first)}}, false);
}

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
    std::vector<engine::Duration> streamTimes;
    engine::Subscription eventSubscription;
    engine::Subscription statusSubscription;

    void SetUp() override {
        engine::Clock::setCurrent(clock);
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        client = std::make_shared<HttpClientWrapper>(
            [] { return engine::makeReadyFuture(std::optional<std::string>(token(1))); },
            [this] { return engine::makeReadyFuture(std::optional<std::string>(token(1 + ++refreshes))); });
        sse = std::make_shared<GoAgentSseService>(client);
        eventSubscription = sse->events().listen([this](const GoAgentEvent& e) { events.push_back(e); });
        statusSubscription = sse->status().listen([this](const Status& s) { statuses.push_back(s); });
    }

    void TearDown() override {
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
        auto queue = std::make_shared<std::vector<Reply>>(std::move(replies));
        auto next = std::make_shared<std::size_t>(0);
        backend.on("GET", path, [this, queue, next](const LoggedRequest&) {
            streamTimes.push_back(engine::Clock::current().monotonicNow());
            const std::size_t i = std::min(*next, queue->size() - 1);
            ++*next;
            return (*queue)[i];
        });
    }
    std::vector<LoggedRequest> streamRequests(const std::string& path = kPath) const {
        return backend.requestsTo("GET", path);
    }
    void waitForRequests(std::size_t count, const std::string& path = kPath) {
        ASSERT_TRUE(pumpUntil([&] { return streamRequests(path).size() >= count; })) << streamRequests(path).size();
        settle();
    }
    // Lets what the last step started finish: an attempt ends in a
    // connection or a pending reconnect.
    void settle() {
        pumpUntil([&] { return !sse->attemptInFlight(); }, std::chrono::milliseconds(2000));
        testing_support::pumpUntilIdle();
        pumpUntil([] { return false; }, std::chrono::milliseconds(20));
        testing_support::pumpUntilIdle();
    }
    void push(const std::string& text) {
        ASSERT_FALSE(backend.streams().empty());
        backend.streams().back()->push(text);
    }
    void connect(const std::string& u) {
        auto connecting = sse->connect(u);
        pumpUntil([&] { return connecting.isDone(); });
        connecting.ignoreError();
        settle();
    }
    std::vector<std::string> messages(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            const Json* message = record.findMember("message");
            if (message && message->is_string() && message->get<std::string>().rfind(prefix, 0) == 0) {
                out.push_back(message->get<std::string>());
            }
        }
        return out;
    }
    bool anyRecordHolds(const std::string& text) const {
        for (const Json& record : logs->bufferedRecords()) {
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
    push(sseEvent("token", R"({"content":"hi"})", 3) + sseEvent("token", R"({"content":"x","session_id":"other"})") +
         sseEvent("snapshot", R"([{"session_id":"a","status":"busy"}])"));
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events[0].type, GoAgentEventType::token);
    EXPECT_EQ(events[0].sessionId, "s/1");
    EXPECT_EQ(events[0].sequence, 3);
    EXPECT_EQ(events[0].content, "hi");
    EXPECT_EQ(events[1].sessionId, "other");
    EXPECT_EQ(events[2].type, GoAgentEventType::peerStatusSnapshot);
}

TEST_F(ChatStreamTest, HeartbeatCommentKeepsTheStreamSilenceReconnects) {
    clock->millisecond = 0;
    serve({openStream()});
    connect(url());
    virtualClock->advance(engine::milliseconds(24900));
    push(":\n");
    settle();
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

}  // namespace chat_stream_testing
