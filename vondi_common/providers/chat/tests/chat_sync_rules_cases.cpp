// The controller-free decisions of the durable sync and the session commands.

#include "vondi_common/providers/chat/chat_sync_rules.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

// The text after the prefix must be one whole integer. Space around the cursor is trimmed, so "
// v2:7 \n" gives 7, but space after the colon is not, so "v2: 5" gives nothing. The sign is
// accepted (-3), the prefix is case-sensitive, and a count too large for 64 bits gives no revision
// instead of a clamped one.
TEST(ChatSyncRules, OnlyV2CursorsWithAnIntegerCount) {
    struct Case {
        const char* cursor;
        std::optional<std::int64_t> revision;
    };
    const Case cases[] = {
        {"v2:12", 12},         {"  v2:7 \n", 7}, {"v2:0", 0},      {"v2:-3", -3},
        {"v2:", std::nullopt}, {"v2: 5", std::nullopt},            {"v1:5", std::nullopt},
        {"12", std::nullopt},  {"V2:5", std::nullopt},             {"v2:1.5", std::nullopt},
        {"v2:99999999999999999999", std::nullopt},                 {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(chatCursorRevision(c.cursor), c.revision) << c.cursor;
}

// Expectations are mostly taken from the parsed AgentMessage, so the test pins the conversion and
// not the JSON parsing. The subtype is present in the input and must still come out empty: a
// summary is recognised by its flag and its text.
TEST(ChatSyncRules, TranscriptMessagesDropSubtypeAndMetadata) {
    const AgentMessage summary = AgentMessage::fromJson(Json::parse(
        R"({"id":"m1","role":"assistant","content":"the summary","sequence":4,"timeline_order":"0004",
            "admission_id":"a1","request_id":"r1","subtype":"compact_summary","is_compact_summary":true,
            "metadata":{"x":1}})"));
    const ClientMessage converted = clientMessageFromTranscript(summary);
    EXPECT_EQ(converted.id, "m1");
    EXPECT_EQ(converted.admissionId, summary.admissionId);
    EXPECT_EQ(converted.requestId, summary.requestId);
    EXPECT_EQ(converted.sequence, 4);
    EXPECT_EQ(converted.timelineOrder, summary.timelineOrder);
    EXPECT_EQ(converted.isCompactSummary, summary.isCompactSummary);
    // The summary text is a copy of the content, filled in only when the message carries the
    // summary flag.
    EXPECT_EQ(converted.compactSummary, summary.isCompactSummary ? "the summary" : "");
    EXPECT_EQ(converted.subtype, "");

    // Without the flag, the content "hi" must not turn up as a summary.
    const AgentMessage plain = AgentMessage::fromJson(Json::parse(R"({"id":"m2","content":"hi"})"));
    EXPECT_EQ(clientMessageFromTranscript(plain).compactSummary, "");
}

// Decides whether a freshly loaded transcript makes the locally streamed text redundant. Settling
// too early would drop text the user still needs; settling too late would show the same answer
// twice.
TEST(ChatSyncRules, BootstrapSettlesStreamingText) {
    const std::vector<ClientMessage> transcript = {
        ClientMessage::fromJson(Json::parse(R"({"id":"u","role":"user","content":"q","sequence":1})")),
        ClientMessage::fromJson(Json::parse(R"({"id":"a","role":"assistant","content":"the answer","sequence":2})"))};
    const ChatSyncRevisions applied{.event = 5, .transcript = 3, .transcriptGeneration = 1};
    const ChatSyncRevisions same = applied;
    const ChatSyncRevisions newer{.event = 6, .transcript = 4, .transcriptGeneration = 1};
    // The transcript revision falls from 3 to 1 here, so comparing that number alone would call
    // the transcript older. The generation going from 1 to 2 is what shows that it changed.
    const ChatSyncRevisions rebuilt{.event = 6, .transcript = 1, .transcriptGeneration = 2};
    struct Case {
        const char* name;
        ChatSyncRevisions incoming;
        const char* streaming;
        bool isStreaming;
        bool settled;
    };
    // Blank text counts as nothing streamed, even with a newer transcript. " the answer\n" matches
    // the stored answer once trimmed, which settles it although the turn is still streaming and no
    // revision moved. "the ans" is only the start of that answer and so is no match; it settles
    // only when streaming has ended and the transcript revision or generation differs from the
    // applied one.
    const Case cases[] = {
        {"nothing streamed", newer, "  ", false, false},
        {"transcript holds the streamed text", same, " the answer\n", true, true},
        {"still streaming other text", newer, "the ans", true, false},
        {"finished, transcript moved", newer, "the ans", false, true},
        {"finished, generation changed", rebuilt, "the ans", false, true},
        {"finished, transcript unchanged", same, "the ans", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bootstrapSettlesStreaming(c.incoming, applied, c.streaming, c.isStreaming, transcript), c.settled)
            << c.name;
    }
}

// A page of changes with the given event revisions, after which the
// projection is at `after` with the cursor at `next`.
ChatSyncChangePage page(std::vector<std::int64_t> events, const char* next, ChatSyncRevisions after,
                        bool hasMore = false, std::optional<std::int64_t> current = std::nullopt) {
    ChatSyncChangePage out;
    for (std::int64_t e : events) out.changes.push_back(ChatSyncChange{.revisions = {.event = e}});
    out.nextCursor = next;
    out.projectionRevisions = after;
    // By default the server stands exactly where the page ends; passing `current` moves only its
    // event revision, to model a server that is further ahead.
    out.currentRevisions = after;
    if (current) out.currentRevisions.event = *current;
    out.hasMore = hasMore;
    return out;
}

// A page is applied only if it leads without a gap from the applied event 10 to its own cursor and
// changes nothing whose content the page does not carry. Every other page here falls back to a
// bootstrap.
TEST(ChatSyncRules, ChangePagesApplyOnlyWhenConsecutiveAndContentFree) {
    const ChatSyncRevisions applied{.event = 10, .transcript = 4, .triggers = 2, .admissions = 3,
                                    .transcriptGeneration = 1};
    auto at = [&](std::int64_t event) {
        ChatSyncRevisions r = applied;
        r.event = event;
        return r;
    };
    // Each of these differs from at(12) in a single field, so a changed verdict can be put down to
    // that field.
    ChatSyncRevisions moreTranscript = at(12);
    moreTranscript.transcript = 5;
    ChatSyncRevisions newGeneration = at(12);
    newGeneration.transcriptGeneration = 2;
    ChatSyncRevisions moreAdmissions = at(12);
    moreAdmissions.admissions = 4;
    ChatSyncRevisions moreTriggers = at(12);
    moreTriggers.triggers = 3;
    struct Case {
        const char* name;
        ChatSyncChangePage page;
        ChangePageVerdict verdict;
    };
    using V = ChangePageVerdict;
    // From 10, events 11 and 12 with cursor "v2:12" and a projection at 12 apply. With more pages
    // to come the server may be at 40, but on a last page a server at 14 means events 13 and 14
    // are unaccounted for. A moved trigger revision is harmless, while a moved transcript,
    // generation or admissions revision forces the bootstrap.
    const Case cases[] = {
        {"11 and 12, last page", page({11, 12}, "v2:12", at(12)), V::apply},
        {"more pages", page({11, 12}, "v2:12", at(12), true, 40), V::apply},
        {"trigger revision moved", page({11, 12}, "v2:12", moreTriggers), V::apply},
        {"11 and 13", page({11, 13}, "v2:13", at(13)), V::bootstrap},
        {"starts at 12", page({12}, "v2:12", at(12)), V::bootstrap},
        {"no changes", page({}, "v2:10", at(10)), V::bootstrap},
        {"next cursor unreadable", page({11}, "11", at(11)), V::bootstrap},
        {"next cursor not ahead", page({11}, "v2:10", at(10)), V::bootstrap},
        {"next cursor off the projection", page({11, 12}, "v2:12", at(13)), V::bootstrap},
        {"last page short of the server", page({11, 12}, "v2:12", at(12), false, 14), V::bootstrap},
        {"transcript moved", page({11, 12}, "v2:12", moreTranscript), V::bootstrap},
        {"transcript generation changed", page({11, 12}, "v2:12", newGeneration), V::bootstrap},
        {"admissions moved", page({11, 12}, "v2:12", moreAdmissions), V::bootstrap},
    };
    for (const Case& c : cases) EXPECT_EQ(judgeChangePage(c.page, 10, applied), c.verdict) << c.name;
}

TEST(ChatSyncRules, CommandWordsAndPermissionLabels) {
    struct Line {
        const char* line;
        bool clears;
    };
    // The command is the whole first word, compared without regard to case after leading spaces; a
    // space or tab ends it. "/resetting" therefore clears nothing, though it begins with "/reset".
    const Line lines[] = {{"/reset", true},         {"   /RESET x", true}, {"/Clear all of it", true},
                          {"/clear\tnow", true},    {"/resetting", false}, {"/clearall", false},
                          {"reset", false},         {"", false},           {"/compact", false}};
    for (const Line& l : lines) EXPECT_EQ(isChatClearingCommand(l.line), l.clears) << l.line;

    // Labels are matched exactly, and one that is not recognised becomes a denial, so lowercase
    // "approve" grants nothing.
    EXPECT_EQ(permissionDecisionForLabel("Approve"), "approve");
    EXPECT_EQ(permissionDecisionForLabel("Deny"), "deny");
    EXPECT_EQ(permissionDecisionForLabel("Always allow"), "allow_always");
    EXPECT_EQ(permissionDecisionForLabel("approve"), "deny");
    EXPECT_EQ(permissionDecisionForLabel("Yes, go ahead"), "deny");
}

TEST(ChatSyncRules, OnlyOutgoingCopiesOfTheRequestChangeDeliveryState) {
    auto message = [](const char* id, const char* metadata) {
        return ChatMessage{.id = id, .role = "user", .content = id, .metadata = makeSharedJson(Json::parse(metadata))};
    };
    // The second message shares the request id but is no outgoing copy, and the third is an
    // outgoing copy of another request. Both conditions have to hold, so only the first may
    // change.
    const std::vector<ChatMessage> list = {
        message("outgoing_r1", R"({"delivery_state":"sending","request_id":"r1"})"),
        message("server", R"({"request_id":"r1"})"),
        message("outgoing_r2", R"({"delivery_state":"sending","request_id":"r2"})")};
    const auto accepted = withOutgoingDeliveryState(list, "r1", "accepted", "adm-1");
    // The comparison is on dumped text, so key order counts: the state is replaced in place and
    // the admission id is appended last.
    EXPECT_EQ(accepted[0].metadata->dump(), R"({"delivery_state":"accepted","request_id":"r1","admission_id":"adm-1"})");
    EXPECT_EQ(accepted[1].metadata, list[1].metadata);
    EXPECT_EQ(accepted[2].metadata, list[2].metadata);
    // With no admission id given, no such key is added.
    EXPECT_EQ(withOutgoingDeliveryState(list, "r1", "failed")[0].metadata->dump(),
              R"({"delivery_state":"failed","request_id":"r1"})");
}

}  // namespace
}  // namespace vondi
