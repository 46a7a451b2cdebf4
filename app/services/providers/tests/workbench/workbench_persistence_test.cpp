// Saving the workbench layout (coalesced, in order, on disposal) and reading
// it back (applied, ignored, rejected with a log, or overtaken by the user).
#include "app/services/providers/tests/workbench/workbench_fixture.h"

#include <glib.h>

#include <filesystem>
#include <fstream>

using namespace workbench_testing;
using engine::milliseconds;

namespace {

// The start is noted before the gate and the end only after it, so two writes that overlapped
// would show as two starts in a row. The name and the gate are taken by value and live as long as
// the coroutine; the vector must outlive it.
engine::Future<void> heldWrite(std::vector<std::string>* events, std::string name, engine::Future<void> gate) {
    events->push_back(name + " starts");
    co_await gate;
    events->push_back(name + " ends");
}

TEST_F(WorkbenchTest, ABurstOfSchedulesRunsOnlyTheNewestWrite200msAfterTheLast) {
    WorkbenchSaveScheduler scheduler;
    std::vector<std::pair<int, engine::Duration>> writes;
    // There is no advance before the first round, so ten schedules span nine gaps of 10 ms and the
    // last one falls at 90 ms.
    for (int i = 0; i < 10; ++i) {
        if (i > 0) clock->advance(milliseconds(10));
        // The number is captured by value, so the write that runs reports which schedule it came
        // from.
        scheduler.schedule([&writes, i, this] {
            writes.emplace_back(i, clock->monotonicNow());
            return engine::makeReadyFuture();
        });
    }
    clock->advance(milliseconds(199));
    EXPECT_TRUE(writes.empty());
    clock->advance(milliseconds(1));
    // The extra five seconds give a write left over from an earlier schedule time to show up
    // before the count is checked.
    clock->advance(engine::seconds(5));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, 9);
    // The wait counts from the last schedule, 90 + 200; counted from the first it would have ended
    // at 200.
    EXPECT_EQ(writes[0].second, milliseconds(290));
}

TEST_F(WorkbenchTest, AFlushDuringARunningWriteStartsTheNextOnlyAfterIt) {
    WorkbenchSaveScheduler scheduler;
    // Counted before anything is scheduled, so that the comparison at the end concerns only the
    // scheduler's own timer.
    const std::size_t otherTimers = clock->pendingTimers();
    std::vector<std::string> events;
    engine::Completer<void> firstMayEnd;
    scheduler.schedule([&] { return heldWrite(&events, "first", firstMayEnd.future()); });
    auto first = scheduler.flush();
    // The gate of the second write is already open, so nothing but the unfinished first write can
    // hold it back.
    scheduler.schedule([&] { return heldWrite(&events, "second", engine::makeReadyFuture()); });
    auto both = scheduler.flush();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"first starts"}));
    EXPECT_FALSE(both.isDone());

    // Opening the gate lets the first write end. Waiting for the second flush alone is enough,
    // because it finishes after both writes, and the first flush must be done by then.
    firstMayEnd.complete();
    testing_support::runUntilComplete(both);
    EXPECT_EQ(events, (std::vector<std::string>{"first starts", "first ends", "second starts", "second ends"}));
    EXPECT_TRUE(first.isDone());
    EXPECT_TRUE(scheduler.flush().isDone()) << "nothing pending: the finished tail";
    EXPECT_EQ(clock->pendingTimers(), otherTimers) << "a flush cancels the timer";
}

TEST_F(WorkbenchTest, CommitsAreWrittenAsTheNewestStateOnceTheBurstIsOver) {
    auto notifier = restoredWorkbench();
    // Even rounds show the panel and odd ones hide it, so the burst ends at i = 9 with it hidden.
    // The document opens at the same instant, 90 ms, and is the commit from which the 200 ms
    // count.
    for (int i = 0; i < 10; ++i) {
        if (i > 0) clock->advance(milliseconds(10));
        if (i % 2 == 0) {
            notifier->show(model);
        } else {
            notifier->hide(model);
        }
    }
    notifier->openDocument(fileTab("f:1"), {.page = 4});
    clock->advance(milliseconds(199));
    EXPECT_EQ(stored(), std::nullopt);
    clock->advance(milliseconds(1));
    EXPECT_EQ(stored(), encodeTakeoffWorkspaceLayout(stateOf()));
    EXPECT_TRUE(errors().empty());

    // The end of a divider drag writes at once.
    const std::size_t otherTimers = clock->pendingTimers();
    // The clock stands still from here on, so the write can only come from the flush and not from
    // the end of the wait.
    notifier->show(details);
    testing_support::runUntilComplete(notifier->flushPersistence());
    EXPECT_EQ(stored(), encodeTakeoffWorkspaceLayout(stateOf()));
    EXPECT_EQ(clock->pendingTimers(), otherTimers);
}

TEST_F(WorkbenchTest, DisposingTheStateWritesAPendingLayout) {
    auto notifier = restoredWorkbench();
    notifier->show(model);
    // Encoded before the container is disposed, while the state can still be read. No time passes
    // after the commit either, so the 200 ms wait cannot be what writes the layout.
    const std::string expected = encodeTakeoffWorkspaceLayout(stateOf());
    container->dispose();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(stored(), expected);
}

TEST_F(WorkbenchTest, AFailedWriteIsLoggedAndTheNextCommitWritesAgain) {
    auto notifier = restoredWorkbench();
    // GLib returns a newly allocated string, or null on failure. The path copies it, which is why
    // it can be freed right after.
    gchar* dir = g_dir_make_tmp("workbench-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    const std::filesystem::path root(dir);
    g_free(dir);
    // A regular file stands where the parent folder of the preferences would have to be, so saving
    // fails whatever permissions the test runs with. The temporary stream closes the file at the
    // end of the statement.
    std::ofstream(root / "blocker") << "a file where a folder should be";
    vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(root / "blocker" / "preferences.json"));

    notifier->show(model);
    clock->advance(milliseconds(200));
    const auto logged = errors();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].value("message", std::string()), "Saving the takeoff workspace layout failed");
    EXPECT_EQ(logged[0].value("assessmentId", std::string()), "a1");
    EXPECT_TRUE(stateOf().contains(model)) << "the layout in memory is unaffected";

    // With the working store back, only a new commit brings the next write. The stored text is
    // compared with the whole state, so it must also hold the change whose own write failed.
    vondi::Preferences::setInstance(store);
    notifier->show(details);
    clock->advance(milliseconds(200));
    EXPECT_EQ(stored(), encodeTakeoffWorkspaceLayout(stateOf()));
    std::filesystem::remove_all(root);
}

TEST_F(WorkbenchTest, AStoredLayoutIsAppliedWithoutACommitOrAWrite) {
    // The primary panel is stored with a flex of 0 and compared below with a panel built without
    // one, while the 2.5 of the other panel must come through as it is.
    const std::string text =
        R"({"version":1,"focusedPanelId":"panel_7","activationHistory":["model"],"documentPages":{"file:a":2},)"
        R"("panels":[{"id":"primary","tabs":["files","model"],"activeTab":"model","flex":0},)"
        R"({"id":"panel_7","tabs":["file:a"],"preview":"file:a","flex":2.5}]})";
    storeLayout(text);
    auto notifier = workbench();
    EXPECT_EQ(stateOf(), TakeoffWorkspaceState::defaultLayout()) << "the default comes first";
    testing_support::runUntilComplete(notifier->restored());
    EXPECT_EQ(stateOf(), W({P("primary", {files, model}).active(model), P("panel_7", {fileTab("a")}).flex(2.5)
                                                                               .preview(fileTab("a"))},
                           "panel_7", {model}, {{"file:a", 2}}));
    EXPECT_EQ(notifier->revision(), 0);
    // One second is five times the save delay, so a write scheduled by the restore would have run
    // by now.
    clock->advance(engine::seconds(1));
    EXPECT_EQ(stored(), text) << "restoring writes nothing back";

    notifier->openDocument(fileTab("b"), {.preview = false, .toTheSide = true});
    EXPECT_EQ(stateOf().panelFor(fileTab("b"))->id, "panel_8") << "ids continue above the stored ones";
}

// The stored number is one below the largest signed 32-bit value. The first side panel takes
// 2147483647, hiding its tab does not give that number back, and the second takes 2147483648, so
// the counter has to be wider than 32 bits.
TEST_F(WorkbenchTest, IdsCountOnPastTheLargestStoredPanelNumber) {
    storeLayout(R"({"version":1,"panels":[{"id":"primary","tabs":["files"]},{"id":"panel_2147483646","tabs":["model"]}]})");
    auto notifier = restoredWorkbench();
    notifier->openDocument(fileTab("a"), {.toTheSide = true});
    notifier->hide(fileTab("a"));
    notifier->openDocument(fileTab("b"), {.toTheSide = true});
    EXPECT_EQ(stateOf().panelFor(fileTab("b"))->id, "panel_2147483648");
}

// The text for "v2" differs from a usable layout in its version number, and nothing is stored for
// "none". Neither case counts as an error, so the log must stay empty.
TEST_F(WorkbenchTest, AnotherVersionOrNoTextKeepsTheDefaultSilently) {
    storeLayout(R"({"version":2,"focusedPanelId":"x","panels":[{"id":"x","tabs":["model"]}]})", "v2");
    for (const std::string assessment : {"v2", "none"}) {
        auto notifier = restoredWorkbench(assessment);
        EXPECT_EQ(stateOf(assessment), TakeoffWorkspaceState::defaultLayout()) << assessment;
    }
    EXPECT_TRUE(errors().empty());
}

// Each text breaks the expected shape in its own way, from text that does not parse to a member of
// the wrong type. In the one with the flex "wide" the first panel is well formed, yet it is not
// applied alone: one bad panel rejects the whole layout.
TEST_F(WorkbenchTest, AnUnusableLayoutIsLoggedOnceAndTheDefaultStays) {
    const std::vector<std::string> texts{
        "not json",
        R"(["files"])",
        R"({"version":1,"panels":{"id":"primary"}})",
        R"({"version":1,"panels":[{"id":"primary","tabs":"files"}]})",
        R"({"version":1,"panels":[{"id":5,"tabs":["files"]}]})",
        R"({"version":1,"panels":[{"id":"primary","tabs":["files"]},{"id":"secondary","flex":"wide"}]})",
        R"({"version":1,"activationHistory":{},"panels":[]})",
        R"({"version":1,"focusedPanelId":3,"panels":[]})",
    };
    int n = 0;
    for (const auto& text : texts) {
        // The log starts empty for each text, so the count of one belongs to this text. The
        // assessment id is new each time as well, "bad0" to "bad7", which keeps the rounds apart.
        freshLogs();
        const std::string assessment = "bad" + std::to_string(n++);
        storeLayout(text, assessment);
        restoredWorkbench(assessment);
        EXPECT_EQ(stateOf(assessment), TakeoffWorkspaceState::defaultLayout()) << text;
        const auto logged = errors();
        ASSERT_EQ(logged.size(), 1u) << text;
        EXPECT_EQ(logged[0].value("message", std::string()), "Restoring the takeoff workspace layout failed");
        EXPECT_EQ(logged[0].value("assessmentId", std::string()), assessment);
    }
}

// The stored layout is dropped as a whole and not merged: its model tab must be missing, while the
// line items of the default layout stay beside the newly opened file.
TEST_F(WorkbenchTest, AChangeBeforeTheStoreAnswersWins) {
    storeLayout(R"({"version":1,"panels":[{"id":"primary","tabs":["model"]}]})");
    auto notifier = workbench();
    notifier->openDocument(fileTab("a"));
    testing_support::runUntilComplete(notifier->restored());
    EXPECT_FALSE(stateOf().contains(model));
    EXPECT_TRUE(stateOf().contains(fileTab("a")));
    EXPECT_TRUE(stateOf().contains(lineItems));
}

}  // namespace
