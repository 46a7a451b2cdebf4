/*
 * Pins down how the chat records read JSON and write it back. Most tests run a table of JSON texts
 * through a fromJson and compare fields, or the kind of failure, with SCOPED_TRACE naming the row
 * that broke. The tables draw the line between input that is tolerated (stray list items, odd
 * numbers, some unreadable dates) and input that is refused with TypeError or FormatException.
 * Written forms are compared as dumped text, so key order counts as well as content. The tests
 * share no state and can run in any order.
 */
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/models/chat/chat_sync_records.h"
#include "vondi_common/models/chat/go_agent_board_task.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace vondi;

namespace {

// The failure kind of a read: "" when it succeeds, else the class and message.
std::string readFailure(const std::function<void()>& read) {
    try {
        read();
    } catch (const TypeError&) {
        // For a TypeError only the class is reported, so its wording may change without breaking a
        // row. The text of a FormatException is part of what the tables expect. Any other
        // exception passes through and fails the test.
        return "TypeError";
    } catch (const FormatException& e) {
        return std::string("FormatException: ") + e.what();
    }
    return "";
}

TEST(GoAgentBoardTask, StatusPredicates) {
    struct Row {
        std::string json;
        bool completed, unsuccessful, terminal, queued, stalled, inProgress;
    };
    // The status is trimmed and compared without regard to case, but the run state is not:
    // "queued" makes the first task queued, while "Queued" in the second is not recognised and
    // leaves it in progress. A queued or stalled run state takes the place of in progress, so
    // these never hold together in a row. Both spellings of cancelled count as unsuccessful.
    const std::vector<Row> rows{
        {R"({"status":" in_progress ","runState":{"state":"queued"}})", false, false, false, true, false, false},
        {R"({"status":"IN_PROGRESS","runState":{"state":"Queued"}})", false, false, false, false, false, true},
        {R"({"status":"IN_PROGRESS","runState":{"state":"stalled"}})", false, false, false, false, true, false},
        {R"({})", false, false, false, false, false, false},
        {R"({"status":null})", false, false, false, false, false, false},
        {R"({"status":"canceled"})", false, true, true, false, false, false},
        {R"({"status":"CANCELLED"})", false, true, true, false, false, false},
        {R"({"status":"ARCHIVED"})", false, true, true, false, false, false},
        {R"({"status":"succeeded"})", true, false, true, false, false, false},
        {R"({"status":"under_review"})", false, false, false, false, false, true},
        {R"({"status":"TODAY_ACTIVE"})", false, false, false, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        const auto task = GoAgentBoardTask::fromJson(Json::parse(row.json));
        EXPECT_EQ(task.isCompleted(), row.completed);
        EXPECT_EQ(task.isUnsuccessful(), row.unsuccessful);
        EXPECT_EQ(task.isTerminal(), row.terminal);
        // Not being terminal is the exact opposite of being terminal, also for a missing or null
        // status.
        EXPECT_EQ(task.isNonTerminal(), !row.terminal);
        EXPECT_EQ(task.isQueued(), row.queued);
        EXPECT_EQ(task.isStalled(), row.stalled);
        EXPECT_EQ(task.isInProgress(), row.inProgress);
    }
    // The default explains the {} row above: a task without a status sits in the backlog, where
    // none of the positive predicates holds.
    EXPECT_EQ(GoAgentBoardTask::fromJson(Json::object()).status, "BACKLOG");
}

TEST(GoAgentBoardTask, FieldsAndTypeChecks) {
    struct Row {
        std::string json;
        std::optional<std::int64_t> orderKey;
        std::string displayName;
        std::string failure;
    };
    // The order key is read leniently: the text "12" gives 12, 2.9 is cut to 2, and 1e300, "x" and
    // true give none without failing the read. A blank name falls back to the description, while "
    // n " is shown with its blanks. A wrong type for tags, childIds, runState or id fails the
    // whole read, yet numbers in assignedUsers and an unreadable createdAt do not.
    const std::vector<Row> rows{
        {R"({"name":"  ","description":"desc","orderKey":"12"})", 12, "desc", ""},
        {R"({"name":" n ","orderKey":2.9})", 2, " n ", ""},
        {R"({"orderKey":1e300})", std::nullopt, "", ""},
        {R"({"orderKey":"x"})", std::nullopt, "", ""},
        {R"({"orderKey":true})", std::nullopt, "", ""},
        {R"({"tags":["a"]})", std::nullopt, "", "TypeError"},
        {R"({"childIds":"a"})", std::nullopt, "", "TypeError"},
        {R"({"runState":"queued"})", std::nullopt, "", "TypeError"},
        {R"({"id":5})", std::nullopt, "", "TypeError"},
        {R"({"assignedUsers":[1,2],"createdAt":"x"})", std::nullopt, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        std::optional<GoAgentBoardTask> task;
        EXPECT_EQ(readFailure([&] { task = GoAgentBoardTask::fromJson(Json::parse(row.json)); }), row.failure);
        // A refused read leaves task empty, so there are no fields to compare; the failure itself
        // was checked just before.
        if (!task) continue;
        EXPECT_EQ(task->orderKey, row.orderKey);
        EXPECT_EQ(task->displayName(), row.displayName);
    }
}

TEST(AgentSessionTrigger, ReadingRules) {
    // Both timestamps are required, so rows about other fields append this valid pair, and rows
    // about the timestamps spell out their own.
    const std::string times = R"("created_at":"2026-01-01T00:00:00Z","updated_at":"2026-01-02T00:00:00Z")";
    struct Row {
        std::string json;
        std::string failure;
    };
    // The state may differ in case and have blanks around it, but the type must match exactly, so
    // "Delay" is refused. A missing type is reported as null, whereas a number there is a
    // TypeError. A created_at of 7 is a FormatException, not a TypeError. The optional run_at and
    // wait_until may be unreadable without failing the read.
    const std::vector<Row> rows{
        {R"({"type":"delay","state":"active",)" + times + "}", ""},
        {R"({"type":"assessment_file_index_succeeded","state":" complete ",)" + times + "}", ""},
        {R"({"type":"Delay","state":"ACTIVE",)" + times + "}", "FormatException: Unknown agent trigger type: Delay"},
        {R"({"state":"ACTIVE",)" + times + "}", "FormatException: Unknown agent trigger type: null"},
        {R"({"type":1,"state":"ACTIVE",)" + times + "}", "TypeError"},
        {R"({"type":"delay","state":"SLEEPING",)" + times + "}",
         "FormatException: Unknown agent trigger state: SLEEPING"},
        {R"({"type":"delay","state":"ACTIVE","created_at":"2026-01-01T00:00:00Z"})",
         "FormatException: Invalid updated_at: null"},
        {R"({"type":"delay","state":"ACTIVE","created_at":"soon","updated_at":"2026-01-01T00:00:00Z"})",
         "FormatException: Invalid created_at: soon"},
        {R"({"type":"delay","state":"ACTIVE","created_at":7,"updated_at":"2026-01-01T00:00:00Z"})",
         "FormatException: Invalid created_at: 7"},
        {R"({"type":"delay","state":"ACTIVE","files_total":2.5,)" + times + "}", "TypeError"},
        {R"({"type":"delay","state":"ACTIVE","last_error":false,)" + times + "}", "TypeError"},
        {R"({"type":"delay","state":"ACTIVE","run_at":"never","wait_until":5,)" + times + "}", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(readFailure([&] { AgentSessionTrigger::fromJson(Json::parse(row.json)); }), row.failure);
    }
    const auto read = AgentSessionTrigger::fromJson(Json::parse(
        R"({"id":"t","type":"assessment_file_index_succeeded","state":"complete","message":{"content":"c","image_urls":[1,"u"],"metadata":{"a":1},"label":"  "},"files_total":3,)" +
        times + "}"));
    // The wire word ending in "succeeded" is read as the finished type; the request test below
    // shows that the same type is written with "finished".
    EXPECT_EQ(read.type, AgentTriggerType::assessmentFileIndexFinished);
    EXPECT_TRUE(read.isFinished());
    EXPECT_EQ(read.filesTotal, 3);
    EXPECT_EQ(read.message.imageUrls, (std::vector<std::string>{"u"}));
    // A label of blanks counts as no label: the message is not server-owned and its title falls
    // back to the content. The written form leaves the label out and has lost the stray 1 from
    // image_urls.
    EXPECT_FALSE(read.message.isServerOwned());
    EXPECT_EQ(read.message.displayTitle(), "c");
    EXPECT_EQ(read.message.toJson().dump(), R"({"content":"c","metadata":{"a":1},"image_urls":["u"]})");
    // A real label makes the message server-owned and is trimmed for the title. Neither the label
    // nor the empty agent reaches the written form.
    const auto owned = AgentTriggerMessage::fromJson(Json::parse(R"({"content":"c","label":" Nightly ","agent":""})"));
    EXPECT_TRUE(owned.isServerOwned());
    EXPECT_EQ(owned.displayTitle(), "Nightly");
    EXPECT_EQ(owned.toJson().dump(), R"({"content":"c"})");
    // A message that is not an object gives an empty message and does not fail the trigger.
    EXPECT_EQ(AgentSessionTrigger::fromJson(Json::parse(R"({"type":"delay","state":"PAUSED","message":"x",)" + times + "}"))
                  .message.content,
              "");
}

TEST(AgentTriggerRequests, WireForms) {
    // The label is set so that each expected text below also proves that requests leave it out.
    AgentTriggerMessage message;
    message.content = "go";
    message.agent = "plan";
    message.label = "never sent";
    EXPECT_EQ(AgentTriggerCreateRequest::delayed({2, AgentTriggerDelayUnit::hours}, message).toJson("rq").dump(),
              R"({"request_id":"rq","type":"delay","delay":{"value":2,"unit":"hours"},"message":{"content":"go","agent":"plan"}})");
    EXPECT_EQ(AgentTriggerCreateRequest::assessmentFileIndexFinished(message).toJson("rq").dump(),
              R"({"request_id":"rq","type":"assessment_file_index_finished","message":{"content":"go","agent":"plan"}})");
    // Parts that are not given leave no key behind, not even a null; the full update that follows
    // puts the message before the delay.
    EXPECT_EQ((AgentTriggerUpdateRequest{AgentTriggerUpdateAction::pause, std::nullopt, std::nullopt}).toJson().dump(),
              R"({"action":"pause"})");
    EXPECT_EQ((AgentTriggerUpdateRequest{AgentTriggerUpdateAction::update, message,
                                         AgentTriggerDelay{10, AgentTriggerDelayUnit::seconds}})
                  .toJson()
                  .dump(),
              R"({"action":"update","message":{"content":"go","agent":"plan"},"delay":{"value":10,"unit":"seconds"}})");
}

TEST(ChatSyncRecords, RevisionsPagesAndBootstrap) {
    struct Revisions {
        std::string json;
        ChatSyncRevisions expected;
    };
    // Revisions never fail on a bad number: 2.9 is cut to 2, -3 is kept, and the text "5", null,
    // true and 1e300 become 0. 18446744073709551615 is one less than 2^64, too large for a signed
    // 64-bit value, so it gives 0 and does not wrap to -1.
    const std::vector<Revisions> revisions{
        {R"({"event":12,"transcript":2.9,"triggers":"5","admissions":1e300,"transcript_generation":-3})",
         {12, 2, 0, 0, -3}},
        {R"({"event":18446744073709551615,"transcript":null,"triggers":true})", {0, 0, 0, 0, 0}},
        {R"({"event":123456789012345678901234567890})", {0, 0, 0, 0, 0}},
    };
    for (const auto& row : revisions) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(ChatSyncRevisions::fromJson(Json::parse(row.json)), row.expected);
    }

    // Each list holds one usable item and one stray (7, 3 and 2), which is dropped. The unreadable
    // created_at is left unset, and null for has_more means false.
    const auto page = ChatSyncChangePage::fromJson(Json::parse(
        R"({"changes":[{"revisions":{"event":11},"changed_projections":["transcript",3],"operations":[{"type":"insert"},2],"created_at":"bad"},7],
            "projection_revisions":{"event":12},"current_revisions":null,"next_cursor":"v2:12","has_more":null})"));
    // This has to be an ASSERT, because the lines after it index the first change.
    ASSERT_EQ(page.changes.size(), 1u);
    EXPECT_EQ(page.changes[0].revisions.event, 11);
    EXPECT_EQ(page.changes[0].changedProjections, (std::vector<std::string>{"transcript"}));
    EXPECT_EQ(page.changes[0].operations.size(), 1u);
    EXPECT_FALSE(page.changes[0].createdAt);
    EXPECT_EQ(page.currentRevisions.event, 12);  // falls back to the projection's
    EXPECT_FALSE(page.hasMore);
    EXPECT_EQ(ChatSyncChangePage::fromJson(Json::object()).nextCursor, "");

    // The version 2.7 is cut to 2, a null generation is accepted, and the message that is only a
    // string is dropped.
    const auto boot = ChatSyncBootstrap::fromJson(Json::parse(
        R"({"protocol_version":2.7,"event_cursor":"v2:4","projection_revisions":{"event":4},
            "transcript":{"revision":3,"generation":null,"messages":[{"id":"m1"},"skip"],"older_cursor":null,"complete":true}})"));
    EXPECT_EQ(boot.protocolVersion, 2);
    EXPECT_EQ(boot.eventCursor, "v2:4");
    EXPECT_EQ(boot.projectionRevisions.event, 4);
    ASSERT_EQ(boot.transcript.messages.size(), 1u);
    EXPECT_EQ(boot.transcript.messages[0].id, "m1");
    EXPECT_EQ(ChatSyncBootstrap::fromJson(Json::parse(R"({"protocol_version":1e300})")).protocolVersion, 0);

    // A stray list item is dropped, but a wrong type inside an item that is kept, such as a
    // numeric change_id, refuses the whole page.
    for (const char* bad : {R"({"next_cursor":5})", R"({"has_more":"yes"})", R"({"changes":{}})",
                            R"({"projection_revisions":[]})", R"({"changes":[{"change_id":1}]})",
                            R"({"changes":[{"operations":[{"projection":2}]}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ChatSyncChangePage::fromJson(Json::parse(bad)), TypeError);
    }
    // Numbers given as text are refused here, for the protocol version and for the transcript's
    // revision, unlike the "5" in the revisions table, which became 0.
    for (const char* bad : {R"({"protocol_version":"2"})", R"({"event_cursor":2})", R"({"transcript":[]})",
                            R"({"transcript":{"complete":"no"}})", R"({"transcript":{"revision":"3"}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ChatSyncBootstrap::fromJson(Json::parse(bad)), TypeError);
    }
}

TEST(AgentRestRecords, HistoryPagesPeerSessionsAndScopes) {
    struct Page {
        std::string json;
        std::int64_t page;
        std::size_t messages;
    };
    // The page number takes text as well: "3" gives 3 and 2.9 gives 2, while "x", a missing value
    // and 1e300 give 0. Only objects count as messages, so the first row keeps one of three.
    const std::vector<Page> pages{
        {R"({"page":"3","messages":[{"id":"a"},1,null]})", 3, 1},
        {R"({"page":2.9})", 2, 0},
        {R"({"page":"x"})", 0, 0},
        {R"({})", 0, 0},
        {R"({"page":1e300})", 0, 0},
    };
    for (const auto& row : pages) {
        SCOPED_TRACE(row.json);
        const auto page = AgentMessageHistoryPage::fromJson(Json::parse(row.json));
        EXPECT_EQ(page.page, row.page);
        EXPECT_EQ(page.messages.size(), row.messages);
    }
    EXPECT_THROW(AgentMessageHistoryPage::fromJson(Json::parse(R"({"session_id":1})")), TypeError);

    const auto peer = PeerSession::fromJson(Json::parse(
        R"({"session_id":"s","first_name":"  Ana ","status":" RUNNING ","is_active":true,"message_count":4,"agent_type":"plan","created_at":"2026-01-01T00:00:00Z"})"));
    EXPECT_EQ(peer.firstName, "Ana");
    EXPECT_EQ(peer.status, SessionRuntimeStatus::running);
    EXPECT_TRUE(peer.isActive);
    EXPECT_EQ(peer.messageCount, 4);
    EXPECT_EQ(peer.agentType, AgentType::plan);
    // A name of blanks is read as no name, not as an empty one.
    EXPECT_EQ(PeerSession::fromJson(Json::parse(R"({"first_name":"   "})")).firstName, std::nullopt);
    // The message count must be whole: 2.5 is refused here, where a page number would be cut.
    for (const char* bad : {R"({"is_active":1})", R"({"message_count":2.5})", R"({"user_name":3})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(PeerSession::fromJson(Json::parse(bad)), TypeError);
    }
    EXPECT_THROW(PeerSession::fromJson(Json::parse(R"({"updated_at":"nope"})")), FormatException);

    EXPECT_EQ((FilesScope{FilesScopeKind::assessment, "a1"}).toJson().dump(), R"({"kind":"assessment","value":"a1"})");
    // Both the kind and the value decide equality: root and path differ although both values are
    // empty.
    EXPECT_EQ((FilesScope{FilesScopeKind::root, ""}), (FilesScope{FilesScopeKind::root, ""}));
    EXPECT_NE((FilesScope{FilesScopeKind::root, ""}), (FilesScope{FilesScopeKind::path, ""}));
    EXPECT_EQ(AgentMessageHistoryRole(AgentMessageHistoryRole::user).toString(), "AgentMessageHistoryRole.user");
}

}  // namespace
