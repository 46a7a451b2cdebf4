/*
 * Runs the notification stream client against a scripted HTTP backend on a virtual clock, after a
 * first group of cases that feeds lines straight into the event buffer. A fixture test scripts the
 * stream replies with serveStream, connects through the controller, then pushes text or advances
 * time and checks what followed. Results are read from the requests the backend logged, the
 * statuses the service published and the state of the controller's provider. Replies travel over a
 * socket and not by the virtual clock, so a step has to be waited for before its effect is
 * asserted.
 */
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/system_notifications/system_notification_stream.h"
#include "vondi_common/system_notifications/tests/notification_fixture.h"

using namespace vondi;
using namespace vondi::notification_testing;
using testing_support::pumpUntil;
using testing_support::EventStream;
using testing_support::StreamChunk;
using Status = SystemNotificationStreamConnectionStatus;

namespace {

constexpr const char* kStreamPath = "/go-api/notifications/me/stream";
// Three lines, counting the blank one that ends the event, so reading it raises the service's line
// total by 3.
constexpr const char* kChange = "event: user_notifications_changed\ndata: {}\n\n";

// addLine answers with a name when a blank line ends a named event whose data kept within the
// limit. An event needs a name but no data, unlike a browser's EventSource, which drops events
// with empty data.
TEST(SseEventBuffer, EventsFromLines) {
    struct Case {
        std::vector<std::string> lines;
        // The names addLine returned, in order; empty when the lines dispatch nothing.
        std::vector<std::string> ended;
    };
    const Case cases[] = {
        {{"event: user_notifications_changed", "data: {}", ""}, {"user_notifications_changed"}},
        {{"event:  x  ", "", ""}, {"x"}},
        {{"data: a", "data: b", ""}, {}},
        {{"event:   ", "data: a", ""}, {}},
        {{": comment", "id: 3", "retry: 10", "event: y", "eventually", ""}, {"y"}},
        // The name is cleared at the end of each event.
        {{"event: a", "", "data: x", ""}, {"a"}},
        // Ten bytes of data at most, the newline between data lines counted.
        {{"event: big", "data: 123456", "data: 1234", ""}, {}},
        {{"event: fits", "data: 12345", "data: 1234", ""}, {"fits"}},
        {{"event: big", "data: 12345678901", "", "event: next", ""}, {"next"}},
    };
    for (const Case& c : cases) {
        // With a limit of 10, "123456" and "1234" make 6 + 1 + 4 = 11 bytes and lose their event,
        // while "12345" and "1234" make 5 + 1 + 4 = 10 and pass. The overflow ends with its event:
        // after the 11-byte line, "next" is returned again.
        SseEventBuffer buffer(10);
        std::vector<std::string> ended;
        for (const std::string& line : c.lines) {
            if (auto name = buffer.addLine(line)) ended.push_back(*name);
        }
        EXPECT_EQ(ended, c.ended) << ::testing::PrintToString(c.lines);
        // Every case ends with a blank line, which must leave no data behind whether the event was
        // dispatched, nameless or too big.
        EXPECT_TRUE(buffer.data().empty());
    }
    // Without a closing blank line the data stays readable. Each value is trimmed at both ends,
    // and the newline stands between values, not after the last.
    SseEventBuffer buffer(10);
    buffer.addLine("data:  a ");
    buffer.addLine("data: b");
    EXPECT_EQ(buffer.data(), "a\nb");
}

class SystemNotificationStreamTest : public NotificationTest {
protected:
    // Virtual times at which the stream was asked for.
    std::vector<engine::Duration> streamTimes;
    // Statuses in the order the service sent them; empty until listenToStatuses is called.
    std::vector<Status> published;
    engine::Subscription statusSubscription;

    void SetUp() override {
        NotificationTest::SetUp();
        // These two requests make up one refresh, so the tests count them to see how often a
        // change event was acted on.
        backend.on("GET", "/go-api/notifications/active",
                   Reply::text(200, R"({"serverTime":"2030-01-01T00:00:00Z","notifications":[]})", "application/json"));
        backend.on("GET", "/go-api/notifications/me", Reply::json(200, Json::object({{"notifications", Json::array()}})));
    }
    void TearDown() override {
        // The listener writes into this fixture through its captured pointer, so it is ended
        // before the base tears down.
        statusSubscription.cancel();
        NotificationTest::TearDown();
    }

    // Each stream request is answered by the next reply; the last one repeats.
    void serveStream(std::vector<Reply> replies) {
        // The queue and the counter are shared so that copies of the handler advance the same
        // position. There must be at least one reply: with none, size() - 1 would wrap round and
        // the handler would index an empty vector.
        auto queue = std::make_shared<std::vector<Reply>>(std::move(replies));
        auto next = std::make_shared<std::size_t>(0);
        backend.on("GET", kStreamPath, [this, queue, next](const LoggedRequest&) {
            // Noted as the request is answered, so the gaps between entries are the reconnect
            // waits.
            streamTimes.push_back(engine::Clock::current().monotonicNow());
            const std::size_t i = std::min(*next, queue->size() - 1);
            ++*next;
            return (*queue)[i];
        });
    }
    // The closing false keeps the connection open after the first chunk, so that more can be
    // pushed. The default chunk is a comment line: it counts as received but dispatches nothing,
    // which gives waitForLines(1) something to wait for.
    static Reply openStream(std::string first = ": hello\n") {
        return Reply::eventStream({StreamChunk{engine::Duration(0), std::move(first)}}, false);
    }

    // Looked up at each call, so after an invalidate it gives the rebuilt controller. A test that
    // needs the old service must keep its own pointer.
    std::shared_ptr<SystemNotificationStreamController> controller() {
        return container->read(systemNotificationStreamControllerProvider.notifier());
    }
    std::shared_ptr<SystemNotificationStreamService> service() { return controller()->service(); }

    // Call this before connecting: the current status is not replayed to a new listener, and the
    // first entry a test sees is connecting.
    void listenToStatuses() {
        statusSubscription = service()->status().listen([this](const Status& s) { published.push_back(s); });
    }
    // Settles what the last step started: a running attempt ends in a
    // connection or a pending reconnect.
    void settle() {
        auto s = service();
        ASSERT_TRUE(pumpUntil([&] { return !s->isConnecting(); }));
        testing_support::pumpUntilIdle();
    }
    // Moves virtual time on one second at a time, letting every attempt settle.
    void advanceSeconds(int seconds) {
        // One jump of 90 s would fire the first reconnect and count the next wait from the end of
        // the jump, since the failed reply arrives over the socket. In steps of 1 s each wait
        // starts at the second in which its attempt failed.
        for (int i = 0; i < seconds; ++i) {
            clock->advance(engine::seconds(1));
            settle();
        }
    }
    // Waits until the service has read `count` lines in all.
    void waitForLines(std::size_t count) {
        auto s = service();
        // The count runs over the service's whole life, not from the last wait, so each call has
        // to add to the earlier total.
        ASSERT_TRUE(pumpUntil([&] { return s->linesReceived() >= count; })) << s->linesReceived();
        testing_support::pumpUntilIdle();
    }
    std::size_t gets(const char* path) const { return backend.requestsTo(path).size(); }
    // Goes to the stream that opened last.
    void push(const std::string& text) {
        ASSERT_FALSE(backend.streams().empty());
        backend.streams().back()->push(text);
    }
};

TEST_F(SystemNotificationStreamTest, RequestHeadersAndOneRefreshPerChange) {
    serveStream({openStream()});
    runUntilComplete(controller()->connect());
    waitForLines(1);
    EXPECT_TRUE(service()->isConnected());
    EXPECT_EQ(container->read(systemNotificationStreamControllerProvider), Status::connected);
    ASSERT_EQ(gets(kStreamPath), 1u);
    const LoggedRequest request = backend.requestsTo(kStreamPath).front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
    EXPECT_EQ(request.header("Authorization"), "Bearer token-1");
    EXPECT_FALSE(request.header("Last-Event-ID"));
    EXPECT_EQ(messages("System notification stream connected").size(), 1u);

    push(kChange);
    waitForLines(4);
    ASSERT_TRUE(pumpUntil([&] { return gets("/go-api/notifications/me") == 1; }));
    // Draining the loop gives a second, unwanted refresh the chance to show up in the counts
    // below, which ask for exactly one.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(gets("/go-api/notifications/active"), 1u);
    EXPECT_EQ(gets("/go-api/notifications/me"), 1u);

    // Unnamed events, a blank name and names not in the table dispatch nothing.
    push("data: x\n\nevent:    \ndata: y\n\nevent: heartbeat\n\n: comment\nid: 7\n\n");
    waitForLines(13);
    EXPECT_EQ(gets("/go-api/notifications/active"), 1u);

    // This event has no data line and still causes a refresh.
    push("event: system_notifications_changed\n\n");
    waitForLines(15);
    ASSERT_TRUE(pumpUntil([&] { return gets("/go-api/notifications/me") == 2; }));
    EXPECT_EQ(gets("/go-api/notifications/active"), 2u);
}

// The wait doubles from 2 s up to a cap of 30 s, so the attempts start at 0, 2, 6, 14, 30, 60 and
// 90 s.
TEST_F(SystemNotificationStreamTest, FailedAttemptsBackOffAndASuccessStartsAgain) {
    // A 204 is a success code in HTTP but counts as a failed attempt here, as it brings no stream.
    serveStream({Reply::empty(204), Reply::json(500, Json::object()), Reply::json(500, Json::object()),
                 Reply::json(500, Json::object()), Reply::json(500, Json::object()), Reply::json(500, Json::object()),
                 Reply::eventStream({StreamChunk{engine::Duration(0), ": hi\n"}}, true), Reply::empty(204)});
    runUntilComplete(controller()->connect());
    settle();
    // 2 + 4 + 8 + 16 + 30 + 30 = 90, so the seventh request falls on the last step.
    advanceSeconds(90);
    ASSERT_EQ(streamTimes.size(), 7u);
    // The seventh attempt's close comes over the socket, not with the virtual clock.
    ASSERT_TRUE(pumpUntil([&] { return service()->reconnectPending(); }));
    // Moving the clock before the reconnect was pending would start its 2 s too late, and the
    // eighth request would be missing.
    advanceSeconds(2);
    ASSERT_EQ(streamTimes.size(), 8u);
    std::vector<long long> gaps;
    for (std::size_t i = 1; i < 8; ++i) {
        gaps.push_back(std::chrono::duration_cast<std::chrono::seconds>(streamTimes[i] - streamTimes[i - 1]).count());
    }
    // The seventh attempt connects and the server closes: the next wait is 2 s again.
    EXPECT_EQ(gaps, (std::vector<long long>{2, 4, 8, 16, 30, 30, 2}));
    EXPECT_FALSE(messages("System notification stream connection failed: System notification stream failed with "
                          "status 204")
                     .empty());
    EXPECT_EQ(messages("System notification stream closed").size(), 1u);
}

TEST_F(SystemNotificationStreamTest, CommentsKeepItOpenAndSilenceReconnects) {
    serveStream({Reply::eventStream({StreamChunk{engine::Duration(0), ": open\n"},
                                     StreamChunk{engine::seconds(30), ": c\n"},
                                     StreamChunk{engine::seconds(30), ": c\n"},
                                     StreamChunk{engine::seconds(30), ": c\n"}},
                                    false),
                 openStream()});
    runUntilComplete(controller()->connect());
    waitForLines(1);
    // Each delay counts from the chunk before, so a step of 30 s releases one line. The stream
    // lives to 90 s, past the 60 s silence limit, which shows that a comment restarts that limit.
    for (std::size_t line = 2; line <= 4; ++line) {
        clock->advance(engine::seconds(30));
        waitForLines(line);
        EXPECT_TRUE(service()->isConnected());
    }
    EXPECT_EQ(gets(kStreamPath), 1u);
    // The last line came at 90 s: after 59 silent seconds the stream is still up, and the 60th
    // ends it.
    advanceSeconds(59);
    EXPECT_TRUE(service()->isConnected());
    advanceSeconds(1);
    EXPECT_FALSE(service()->isConnected());
    EXPECT_EQ(messages("System notification stream heartbeat timeout").size(), 1u);
    // A silent stream is retried after the first wait of 2 s, like one the server closed.
    advanceSeconds(2);
    EXPECT_EQ(gets(kStreamPath), 2u);
}

TEST_F(SystemNotificationStreamTest, DisconnectCancelsAPendingReconnect) {
    serveStream({Reply::json(500, Json::object()), openStream()});
    listenToStatuses();
    runUntilComplete(controller()->connect());
    settle();
    EXPECT_TRUE(service()->reconnectPending());
    controller()->disconnect();
    // Far longer than the 2 s wait, so a reconnect that survived the disconnect would show as a
    // second request.
    advanceSeconds(120);
    EXPECT_EQ(gets(kStreamPath), 1u);
    EXPECT_EQ(container->read(systemNotificationStreamControllerProvider), Status::disconnected);
    EXPECT_EQ(published, (std::vector<Status>{Status::connecting, Status::reconnecting, Status::disconnected}));

    // Connecting again keeps the attempt count, so the attempt says reconnecting.
    runUntilComplete(controller()->connect());
    waitForLines(1);
    EXPECT_TRUE(service()->isConnected());
    EXPECT_EQ(gets(kStreamPath), 2u);
    // The first three statuses were checked above.
    EXPECT_EQ(std::vector<Status>(published.begin() + 3, published.end()),
              (std::vector<Status>{Status::reconnecting, Status::connected}));
}

TEST_F(SystemNotificationStreamTest, AnAttemptOvertakenByDisconnectAndConnectClosesItsLateStream) {
    serveStream({openStream(": late\n").after(engine::seconds(5)), openStream()});
    auto first = controller()->connect();
    // The first request has to reach the backend before the disconnect, so that it takes the
    // delayed reply and the second attempt takes the immediate one.
    ASSERT_TRUE(backend.waitForRequests(1));
    controller()->disconnect();
    runUntilComplete(controller()->connect());
    waitForLines(1);
    ASSERT_EQ(gets(kStreamPath), 2u);
    // The first attempt's reply comes after the second attempt connected.
    clock->advance(engine::seconds(5));
    runUntilComplete(first);
    // Streams are listed in the order they opened, not the order they were asked for: the second
    // attempt's is at 0 and the late one at 1.
    ASSERT_EQ(backend.streams().size(), 2u);
    // The server finds a closed connection when it next writes.
    EventStream& late = *backend.streams()[1];
    ASSERT_TRUE(pumpUntil([&] {
        if (late.isOpen()) late.push(": ping\n");
        return !late.isOpen();
    }));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(backend.streams()[0]->isOpen());
    // The one line is the live stream's; ": late" was not counted.
    EXPECT_EQ(service()->linesReceived(), 1u);
    EXPECT_TRUE(service()->isConnected());
}

TEST_F(SystemNotificationStreamTest, AfterDisposeNothingIsPublishedOrSent) {
    serveStream({openStream()});
    listenToStatuses();
    runUntilComplete(controller()->connect());
    waitForLines(1);
    testing_support::pumpUntilIdle();
    const std::size_t before = published.size();
    auto s = service();
    s->dispose();
    // After dispose, connect still completes but sends no request.
    runUntilComplete(s->connect());
    // Longer than the 60 s silence limit and the 30 s longest wait, so a leftover timer of either
    // kind would have fired.
    advanceSeconds(70);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(published.size(), before);
    EXPECT_EQ(gets(kStreamPath), 1u);
    EXPECT_FALSE(s->isConnected());
}

TEST_F(SystemNotificationStreamTest, ARebuiltServiceEndsTheOldOneForGood) {
    serveStream({openStream()});
    runUntilComplete(controller()->connect());
    waitForLines(1);
    // This pointer keeps the old service alive after the container lets it go, so that it can be
    // asked to connect again.
    auto old = service();
    // A new HTTP client rebuilds the service and with it the controller.
    container->invalidate(systemNotificationStreamServiceProvider);
    EXPECT_NE(service(), old);
    EXPECT_FALSE(old->isConnected());
    // The rebuilt controller starts disconnected and opens no stream by itself, so the request
    // count below covers both services.
    EXPECT_EQ(container->read(systemNotificationStreamControllerProvider), Status::disconnected);
    runUntilComplete(old->connect());
    advanceSeconds(70);
    EXPECT_EQ(gets(kStreamPath), 1u);
}

TEST_F(SystemNotificationStreamTest, OverlongLinesAndEventsAreDroppedAndTheStreamGoesOn) {
    serveStream({openStream()});
    runUntilComplete(controller()->connect());
    waitForLines(1);
    const std::string big(SystemNotificationStreamService::maxLineBytes + 1, 'x');
    // A line past the cap never reaches the handler.
    push("event: user_notifications_changed\ndata: " + big + "\n: after\n");
    // The dropped line is not counted: the opening comment, the event line and ": after" make 3.
    waitForLines(3);
    // Two data lines that together pass the cap drop their event.
    const std::string half(SystemNotificationStreamService::maxEventDataBytes / 2 + 10, 'y');
    // The leading newline ends the first event. The five lines here, blank ones included, take the
    // total from 3 to 8, so both data lines pass the line cap and it is their sum that is too big.
    push("\nevent: user_notifications_changed\ndata: " + half + "\ndata: " + half + "\n\n");
    waitForLines(8);
    // The first event (its data line dropped) still dispatched; the second did not.
    ASSERT_TRUE(pumpUntil([&] { return gets("/go-api/notifications/me") == 1; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(gets("/go-api/notifications/active"), 1u);
    push(kChange);
    ASSERT_TRUE(pumpUntil([&] { return gets("/go-api/notifications/me") == 2; }));
    EXPECT_TRUE(service()->isConnected());
}

}  // namespace

TEST_F(SystemNotificationStreamTest, AHolderLettingGoClosesTheStreamOnlyWhenNoOtherHoldsIt) {
    serveStream({openStream()});
    auto older = controller()->hold();
    runUntilComplete(controller()->connect());
    auto newer = controller()->hold();  // a newer shell takes the same stream
    // Connecting while already connected opens no second stream, as the single request at the end
    // shows.
    runUntilComplete(controller()->connect());
    waitForLines(1);
    ASSERT_TRUE(service()->isConnected());

    older.cancel();
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(service()->isConnected());
    EXPECT_EQ(container->read(systemNotificationStreamControllerProvider), Status::connected);
    // If this counted as another release, it would use up the newer holder's claim and close the
    // stream.
    older.cancel();  // released twice: still one release
    EXPECT_TRUE(service()->isConnected());

    newer.cancel();
    // Nothing is pumped in between: the last release disconnects within cancel() itself and leaves
    // no reconnect waiting.
    EXPECT_FALSE(service()->isConnected());
    EXPECT_FALSE(service()->reconnectPending());
    EXPECT_EQ(container->read(systemNotificationStreamControllerProvider), Status::disconnected);
    EXPECT_EQ(gets(kStreamPath), 1u);
}
