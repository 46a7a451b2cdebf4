// Reconciling a shown message list with server transcript lists.

#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/providers/chat/tool_part_index.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vondi {
namespace {

// Throws on malformed text, so a typo in a test's JSON stops that test instead of passing as an
// empty value.
Json parse(std::string_view text) { return Json::parse(text); }

// Describes a shown message with designated initializers, so a row names only the fields it is
// about. Empty content becomes "text of <id>", the same default serverList uses, so a shown and a
// server message with one id also carry the same text unless the row says otherwise.
struct Shown {
    std::string id;
    std::string role = "assistant";
    std::string content;
    std::int64_t sequence = 0;
    std::string order;
    std::optional<DateTime> timestamp;
    // JSON text, or null for a message without metadata, which differs from an empty object:
    // describe prints "a" for the first and "a {}" for the second. The pointer is not owned.
    // shown() parses it at once, so the text need only live through that call.
    const char* metadata = nullptr;
};

ChatMessage shown(const Shown& s) {
    return ChatMessage{.id = s.id,
                       .role = s.role,
                       .content = s.content.empty() ? "text of " + s.id : s.content,
                       .sequence = s.sequence,
                       .timelineOrder = s.order,
                       .timestamp = s.timestamp,
                       .metadata = s.metadata ? makeSharedJson(parse(s.metadata)) : nullptr};
}

std::vector<ChatMessage> shownList(std::initializer_list<Shown> items) {
    std::vector<ChatMessage> out;
    for (const Shown& s : items) out.push_back(shown(s));
    return out;
}

// A server list from JSON text; each message's content defaults to "text of <id>".
std::vector<ClientMessage> serverList(std::string_view text) {
    std::vector<ClientMessage> out;
    // The parsed value is a temporary, but the range-based loop binds it to a reference and keeps
    // it alive until the loop ends.
    for (const Json& element : parse(text)) {
        Json m = element;
        // Only absent content gets the default. Blank content stays as written, which the test of
        // a blank compaction summary relies on.
        if (!m.contains("content")) m["content"] = "text of " + m.value("id", std::string());
        out.push_back(ClientMessage::fromJson(m));
    }
    return out;
}

// "id" or "id <metadata JSON>" per message.
std::vector<std::string> describe(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> out;
    // Metadata is compared as dumped text, so key order is part of each expectation. The suffix
    // also hints at the origin: a shown message without metadata prints as its bare id, while one
    // built from a server message prints at least "{}".
    for (const ChatMessage& m : messages) out.push_back(m.metadata ? m.id + " " + m.metadata->dump() : m.id);
    return out;
}

DateTime at(int second) { return DateTime::utc(2024, 5, 1, 12, 0, second); }

// Dereferences the result unchecked, so the text must not be empty: compactionIdentity gives no
// value for empty text.
std::string sha(std::string_view text) { return *compactionIdentity(text); }

TEST(ChatReconcile, Table) {
    const char* sending = R"({"delivery_state":"sending","request_id":"R"})";
    ChatAttachment image1{.uid = "i1", .name = "a.png", .isImage = true, .imageDataUrl = "data:image/png;base64,L1"};
    ChatAttachment image2{.uid = "i2", .name = "b.png", .isImage = true, .imageDataUrl = "data:image/png;base64,L2"};
    // Built apart from the other shown messages because Shown has no field for attachments. The
    // list is set afterwards, before the rows copy the message.
    ChatMessage outgoingWithImages = shown({.id = "outgoing_R", .role = "user", .metadata = sending});
    outgoingWithImages.attachments = makeSharedList<ChatAttachment>({image1, image2});

    // The identity is taken from the summary without outer spaces, while the server row sends "
    // the summary ". The local notice is recognised only if the text is trimmed before it is
    // hashed.
    const std::string summaryIdentity = sha("the summary");
    const std::string localNotice = R"({"compaction":true,"compaction_local":true,"compaction_identity":")" +
                                    summaryIdentity + "\"}";

    // One merge per row: the shown list and the server list go in, and the ids with their metadata
    // are compared with the expected result. Content, role and attachments are not part of that
    // comparison, so a row that depends on them needs a check.
    struct Row {
        const char* name;
        // A sort key has to be present throughout to be usable. In the row where no ordering rule
        // fits, z has sequence 0, y has no timeline order and x has no timestamp, so z, y, x
        // stays, although y's sequence 5 is above x's 4.
        std::vector<ChatMessage> current;
        // JSON text for serverList. An empty id is filled from the zero-based position: the third
        // message becomes state_msg_2. It meets a shown system message with that id, and still has
        // to come out as a server message.
        std::string server;
        // With a, b, c shown and b, x from the server, the default gives a, b, x, c: what
        // surrounds the overlap survives. allowRemoval gives b, x. spliceSuffix cuts the shown
        // list at the server's first message, so a, b, c, d with c, e gives a, b, c, e and d is
        // gone.
        ReconcileOptions options;
        // Order counts here as well as content. Where one message displaces another, the survivor
        // takes the earlier slot: a2 stands where a was, before b, and r7 replaces r0 ahead of m
        // although it came last in the shown list.
        std::vector<std::string> expected;
        // Runs only when the expected list matched, so it may index the result without checking
        // its size. Rows without one stop at the comparison.
        std::function<void(const std::vector<ChatMessage>&)> check = nullptr;
    };
    // Local copies give way when the server has their counterpart. An outgoing copy matches by
    // request id or by admission id alone: A2 is enough although the request ids Q and other
    // differ. A local compaction notice matches by summary identity, and a local turn error by
    // trimmed text, so "  Turn failed \n" goes and "Other" stays. An outgoing copy without a match
    // is kept behind the server messages. Where the server leaves out a sequence, the shown one
    // counts: b keeps 2, so a, b, c, x sort as 1, 2, 3, 4.
    const std::vector<Row> rows = {
        {"outgoing copy replaced by its server copy, images refreshed",
         {outgoingWithImages},
         R"([{"id":"s1","role":"user","request_id":"R","admission_id":"A","images":[)"
         R"({"data":"S1","mime_type":"image/png"},{"data":"S2","mime_type":"image/png"}]}])",
         {},
         {R"(s1 {"request_id":"R","admission_id":"A"})"},
         [](const std::vector<ChatMessage>& out) {
             // Images pair up by position. The shown attachment keeps its uid i1 while its data
             // URL is rebuilt from the server's MIME type and data, giving
             // "data:image/png;base64,S1". ASSERT is needed because at(1) would throw on a shorter
             // list.
             ASSERT_EQ(out[0].attachments->size(), 2u);
             EXPECT_EQ(out[0].attachments->at(0).uid, "i1");
             EXPECT_EQ(out[0].attachments->at(0).imageDataUrl, "data:image/png;base64,S1");
             EXPECT_EQ(out[0].attachments->at(1).uid, "i2");
             EXPECT_EQ(out[0].attachments->at(1).imageDataUrl, "data:image/png;base64,S2");
         }},
        {"outgoing copy dropped by its admission id alone",
         shownList({{.id = "outgoing_Q", .role = "user", .metadata = R"({"delivery_state":"accepted","request_id":"Q","admission_id":"A2"})"}}),
         R"([{"id":"s1","role":"user","request_id":"other","admission_id":"A2"}])",
         {},
         {R"(s1 {"request_id":"other","admission_id":"A2"})"}},
        {"unconfirmed outgoing copy stays after the server messages",
         shownList({{.id = "outgoing_Q", .role = "user", .metadata = R"({"delivery_state":"sending","request_id":"Q"})"},
                    {.id = "a", .order = "1"}}),
         R"([{"id":"b","timeline_order":"2","request_id":"X","admission_id":"Y"}])",
         {},
         {"a", R"(b {"request_id":"X","admission_id":"Y"})", R"(outgoing_Q {"delivery_state":"sending","request_id":"Q"})"}},
        {"a server message without id is named by its position and stays a server message",
         shownList({{.id = "state_msg_2", .role = "system"}}),
         R"([{"id":"a"},{"id":"b"},{"id":"","role":"system"}])",
         {},
         {"a {}", "b {}", "state_msg_2 {}"}},
        {"overlap keeps the prefix and the suffix around the server list",
         shownList({{.id = "a"}, {.id = "b"}, {.id = "c"}}),
         R"([{"id":"b"},{"id":"x"}])",
         {},
         {"a", "b {}", "x {}", "c"}},
        {"removal allowed: only the server list",
         shownList({{.id = "a"}, {.id = "b"}, {.id = "c"}}),
         R"([{"id":"b"},{"id":"x"}])",
         {.allowRemoval = true},
         {"b {}", "x {}"}},
        {"overlap, then ordered when every message has a sequence",
         shownList({{.id = "a", .sequence = 1}, {.id = "b", .sequence = 2}, {.id = "c", .sequence = 3}}),
         R"([{"id":"b"},{"id":"x","sequence":4}])",
         {},
         {"a", "b {}", "c", "x {}"}},
        {"splice: the server list replaces the shown list from its first message",
         shownList({{.id = "a"}, {.id = "b"}, {.id = "c"}, {.id = "d"}}),
         R"([{"id":"c"},{"id":"e"}])",
         {.spliceSuffix = true},
         {"a", "b", "c {}", "e {}"}},
        {"an empty server list keeps the shown list",
         shownList({{.id = "a"}, {.id = "n1", .role = "system"}}),
         "[]",
         {},
         {"a", "n1"}},
        {"an empty server list with removal keeps only local messages",
         shownList({{.id = "a"}, {.id = "n1", .role = "system"}, {.id = "b"}}),
         "[]",
         {.allowRemoval = true},
         {"n1"}},
        {"disjoint lists are merged in order",
         shownList({{.id = "a", .order = "1"}, {.id = "c", .order = "3"}}),
         R"([{"id":"b","timeline_order":"2"},{"id":"d","timeline_order":"0"}])",
         {},
         {"d {}", "a", "b {}", "c"}},
        {"no ordering rule fits: the given order stays",
         shownList({{.id = "z", .sequence = 0, .order = "9", .timestamp = at(1)},
                    {.id = "y", .sequence = 5, .timestamp = at(0)},
                    {.id = "x", .sequence = 4, .order = "1"}}),
         "[]",
         {},
         {"z", "y", "x"}},
        {"equal timeline orders: the later replaces the earlier in place",
         shownList({{.id = "a", .order = "1"}, {.id = "b", .order = "2"}, {.id = "a2", .order = "1"}}),
         "[]",
         {},
         {"a2", "b"}},
        {"assistant replicas: the numbered one wins, in the first slot",
         shownList({{.id = "r0", .content = "same", .timestamp = at(5)},
                    {.id = "m", .content = "between", .timestamp = at(6)},
                    {.id = "r7", .content = "same", .sequence = 7, .timestamp = at(5)}}),
         "[]",
         {},
         {"r7", "m"}},
        {"assistant replicas: a later unnumbered one is absorbed",
         shownList({{.id = "r7", .content = "same", .sequence = 7, .timestamp = at(5)},
                    {.id = "r0", .content = "same", .timestamp = at(5)}}),
         "[]",
         {},
         {"r7"}},
        {"server compaction summary without detail; the local notice of the same summary goes",
         {shown({.id = "compaction_notice_1", .role = "system", .content = "Conversation compacted.",
                 .metadata = localNotice.c_str()})},
         R"([{"id":"c1","is_compact_summary":true,"compact_summary":" the summary ","content":"x","timeline_order":"1"}])",
         {},
         {"c1 {\"compaction\":true,\"compaction_identity\":\"" + summaryIdentity + "\"}"},
         [](const std::vector<ChatMessage>& out) {
             // The server message named no role and carried the content "x". A compaction summary
             // overrides both, so it reads the same as the local notice it displaces.
             EXPECT_EQ(out[0].role, "system");
             EXPECT_EQ(out[0].content, "Conversation compacted.");
         }},
        {"a local turn error goes once the server reports the same text",
         shownList({{.id = "e1", .role = "system", .content = "  Turn failed \n", .metadata = R"({"turn_error_local":true,"turn_error":true})"},
                    {.id = "e2", .role = "system", .content = "Other", .metadata = R"({"turn_error_local":true,"turn_error":true})"}}),
         R"([{"id":"t1","subtype":"turn_error","content":"Turn failed","request_id":"ignored"}])",
         {},
         {R"(t1 {"turn_error":true})", R"(e2 {"turn_error_local":true,"turn_error":true})"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The false asks for no compaction detail, which is why the c1 row expects an identity but
        // no compaction_summary.
        std::vector<ChatMessage> out = reconcileChatMessages(serverList(row.server), row.current, false, row.options);
        EXPECT_EQ(describe(out), row.expected);
        // EXPECT_EQ records a mismatch and carries on, so the comparison is repeated here to keep
        // a check from indexing a list of the wrong size.
        if (row.check && describe(out) == row.expected) row.check(out);
    }
}

// Replicas whose originals are in the list are displaced by them first (the
// collapse), so the fold is seen alone.
TEST(ChatReconcile, LegacyReplicasFoldIntoOneNotice) {
    // The two replicas come first, then messages u and a with the same roles and texts, and k with
    // a text of its own. The replicas' times run against their list order, 3 then 2, so the joined
    // text and the chosen timestamp can be told apart.
    std::vector<ChatMessage> messages = shownList({{.id = "u_msg_compacted_1", .role = "user", .content = "A", .timestamp = at(3)},
                                                   {.id = "a_msg_compacted_2", .content = " B ", .timestamp = at(2)},
                                                   {.id = "u", .role = "user", .content = "A", .timestamp = at(10)},
                                                   {.id = "k", .content = "kept", .timestamp = at(12)},
                                                   {.id = "a", .content = " B ", .timestamp = at(11)}});
    // Both replicas become one notice whose id is built from the hash of the joined summary. The
    // parts are trimmed and joined by a blank line, " B " giving "B", with A first although its
    // time is later. u and a, which repeat the replicas' texts, disappear too; k stays.
    std::vector<ChatMessage> folded = foldLegacyCompactionReplicas(messages);
    EXPECT_EQ(describe(folded), (std::vector<std::string>{"legacy_compaction_notice_" + sha("A\n\nB") +
                                                              R"( {"compaction":true,"compaction_summary":"A\n\nB"})",
                                                          "k"}));
    // The notice takes the earliest time among the replicas, 2 rather than the 3 of the first one
    // in the list.
    EXPECT_EQ(folded[0].timestamp, at(2));
    EXPECT_EQ(folded[0].content, "Conversation compacted.");
    // Zero means unnumbered, so the notice claims no place in the server's sequence.
    EXPECT_EQ(folded[0].sequence, 0);

    // With a compaction notice already in the list, the replicas are dropped without making a
    // second one, and n keeps its own id and metadata.
    messages.insert(messages.begin() + 2, shown({.id = "n", .role = "system", .content = "Conversation compacted.",
                                                 .metadata = R"({"compaction":true})"}));
    EXPECT_EQ(describe(foldLegacyCompactionReplicas(messages)),
              (std::vector<std::string>{R"(n {"compaction":true})", "k"}));

    // Through a merge: a server list holding only replicas folds them.
    auto server = serverList(R"([{"id":"x_msg_compacted_1","content":"old","created_at":"2024-05-01T12:00:01Z"},)"
                             R"({"id":"y","content":"new","created_at":"2024-05-01T12:00:09Z"}])");
    // Nothing is shown beforehand, so the fold has to happen on the server's messages themselves.
    // y has a different text and comes through as an ordinary server message.
    EXPECT_EQ(describe(reconcileChatMessages(server, {}, false)),
              (std::vector<std::string>{"legacy_compaction_notice_" + sha("old") +
                                            R"( {"compaction":true,"compaction_summary":"old"})",
                                        "y {}"}));
    // The only id that marks a replica.
    EXPECT_TRUE(isCompactedMessageId("abc_msg_compacted_9"));
    // The marker word alone is not enough; a replica's id has more text around it, as in the line
    // above.
    EXPECT_FALSE(isCompactedMessageId("msg_compacted"));
}

TEST(ChatReconcile, CompactionDetailAndFolding) {
    auto server = serverList(R"([{"id":"c","is_compact_summary":true,"content":"  from content  "}])");
    // With detail requested the metadata also holds the summary text. This message has no
    // compact_summary, so the content is used instead, trimmed before it is hashed and stored.
    ChatMessage withDetail = reconcileChatMessages(server, {}, true).at(0);
    EXPECT_EQ(withDetail.metadata->dump(), R"({"compaction":true,"compaction_identity":")" + sha("from content") +
                                               R"(","compaction_summary":"from content"})");
    // A blank summary is still a compaction: the identity is written as null, not left out, and
    // there is no compaction_summary even though detail was requested.
    auto blank = serverList(R"([{"id":"c","is_compact_summary":true,"content":"  "}])");
    EXPECT_EQ(reconcileChatMessages(blank, {}, true).at(0).metadata->dump(),
              R"({"compaction":true,"compaction_identity":null})");
    EXPECT_FALSE(compactionIdentity(""));

    // The server's values win; the existing copy fills what the server leaves out.
    ChatMessage existing = shown({.id = "m", .sequence = 3, .order = "5", .timestamp = at(1),
                                  .metadata = R"({"keep":1,"delivery_state":"sending","admission_id":"old"})"});
    existing.parts = makeSharedList<Part>({Part{.id = "p"}});
    // An empty parts array counts as left out, not as an order to clear the parts, so the existing
    // ones have to survive the fold.
    ClientMessage bare = serverList(R"([{"id":"m","parts":[]}])")[0];
    ChatMessage folded = foldServerMessage(&existing, "m", bare, false);
    EXPECT_EQ(folded.sequence, 3);
    EXPECT_EQ(folded.timelineOrder, "5");
    EXPECT_EQ(folded.timestamp, at(1));
    EXPECT_EQ(folded.parts, existing.parts);
    // Unrelated keys carry over, but delivery_state and admission_id belong to the outgoing copy
    // and are dropped. If delivery_state stayed, a message the server already holds would still
    // report itself as being sent.
    EXPECT_EQ(folded.metadata->dump(), R"({"keep":1})");
    EXPECT_FALSE(folded.attachments);

    ChatAttachment img{.uid = "i", .name = "i.png", .isImage = true, .imageDataUrl = "data:x"};
    ChatAttachment file{.uid = "f", .name = "f.pdf"};
    // The same image appears twice, on both sides of a file. Matching by uid could not tell the
    // two apart, so this list shows that images are paired by position.
    auto existingList = makeSharedList<ChatAttachment>({img, file, img});
    std::vector<ChatAttachment> two = {ChatAttachment{.uid = "s0", .imageDataUrl = "N1"},
                                       ChatAttachment{.uid = "s1", .imageDataUrl = "N2"}};
    // Two existing images and two from the server: the counts agree, so each image is refreshed in
    // place. The first gets N1 and the second N2, their uids stay, and the file keeps index 1.
    auto refreshed = foldMessageAttachments(existingList, two);
    ASSERT_EQ(refreshed->size(), 3u);
    EXPECT_EQ(refreshed->at(0).imageDataUrl, "N1");
    EXPECT_EQ(refreshed->at(0).uid, "i");
    EXPECT_EQ(refreshed->at(1).uid, "f");
    EXPECT_EQ(refreshed->at(2).imageDataUrl, "N2");
    two.push_back(ChatAttachment{.uid = "s2", .imageDataUrl = "N3"});
    // Three server images against two existing ones cannot be paired. The old images go, the file
    // stays in front and the server's three follow: f, s0, s1, s2, four in total.
    auto replaced = foldMessageAttachments(existingList, two);
    ASSERT_EQ(replaced->size(), 4u);
    EXPECT_EQ(replaced->at(0).uid, "f");
    EXPECT_EQ(replaced->at(3).uid, "s2");
    // No images from the server means nothing to refresh, so the existing list comes back as it
    // was, and a missing list stays missing.
    EXPECT_EQ(foldMessageAttachments(existingList, {}), existingList);
    EXPECT_FALSE(foldMessageAttachments(nullptr, {}));
}

TEST(ChatReconcile, ToolTimeline) {
    // Call c1 finishes in m1 and is reported as running again in m2; call c2 runs in m1 and
    // finishes in m2 under another part id. Between them stand a text part, which does not belong
    // in the timeline, and a reasoning part that enters only because its source is a subagent.
    auto messages = serverList(
        R"([{"id":"m1","created_at":"2024-05-01T12:00:00Z","parts":[)"
        R"({"id":"p1","type":"tool","status":"completed","timeline_order":"01","tool":{"tool_call_id":"c1","name":"grep","output":"done"}},)"
        R"({"id":"t","type":"text","text":"skip me"},)"
        R"({"id":"p2","type":"tool","status":"running","tool":{"tool_call_id":"c2","name":"read"},"metadata":{"started_at":"own"}},)"
        R"({"id":"s","type":"reasoning","metadata":{"source":"subagent"}}]},)"
        R"({"id":"m2","parts":[)"
        R"({"id":"p1b","type":"tool","status":"running","timeline_order":"09","tool":{"tool_call_id":"c1","output":"again"}},)"
        R"({"id":"p2b","type":"tool","status":"completed","timeline_order":"10","created_at":"2024-05-01T12:01:00Z",)"
        R"("tool":{"tool_call_id":"c2","output":"new output"}}]}])");
    std::vector<Part> timeline = toolTimelineFromMessages(messages);
    ASSERT_EQ(timeline.size(), 3u);
    // A finished call is never reopened.
    EXPECT_EQ(timeline[0].id, "p1");
    EXPECT_EQ(timeline[0].status, ToolPartState::completed);
    EXPECT_EQ(timeline[0].tool->output, "done");
    // The part has no creation time of its own, so started_at is filled from its message's
    // created_at, written out with milliseconds.
    EXPECT_EQ(timeline[0].metadata->dump(), R"({"started_at":"2024-05-01T12:00:00.000Z"})");
    EXPECT_EQ(timeline[0].messageId, "m1");
    // A running call completes, keeping its first place and start.
    EXPECT_EQ(timeline[1].id, "p2b");
    EXPECT_EQ(timeline[1].status, ToolPartState::completed);
    EXPECT_EQ(timeline[1].timelineOrder, "10");  // the first had none
    // The finishing part sends no tool name, so the name from the running part remains while the
    // new output is added.
    EXPECT_EQ(timeline[1].tool->name, "read");
    EXPECT_EQ(timeline[1].tool->output, "new output");
    // createdAt keeps the first sighting, 12:00 from m1, while the started_at checked below comes
    // from the finishing part's own created_at, 12:01, and replaces the earlier "own". The two
    // values need not agree.
    EXPECT_EQ(timeline[1].createdAt, DateTime::utc(2024, 5, 1, 12));
    EXPECT_EQ(timeline[1].messageId, "m2");
    EXPECT_EQ(timeline[1].metadata->dump(), R"({"started_at":"2024-05-01T12:01:00.000Z"})");
    EXPECT_EQ(timeline[2].id, "s");
    EXPECT_FALSE(timeline[2].messageId);  // subagent parts go in unchanged

    Part first{.id = "p", .timelineOrder = "1", .type = PartType::tool, .status = ToolPartState::running,
               .tool = ToolPartData{.toolCallId = "c", .name = "n"}, .createdAt = at(1)};
    Part second{.id = "", .timelineOrder = "2", .type = PartType::tool, .status = ToolPartState::error,
                .tool = ToolPartData{.toolCallId = "", .error = "boom"}, .createdAt = at(2), .updatedAt = at(3)};
    // Identity and origin come from the first part, progress from the second. The empty id and the
    // empty tool call id must not overwrite "p" and "c", and timeline order 1 holds against 2;
    // status, error and updatedAt are taken from the later part.
    Part merged = mergeToolPart(first, second);
    EXPECT_EQ(merged.id, "p");
    EXPECT_EQ(merged.timelineOrder, "1");
    EXPECT_EQ(merged.tool->toolCallId, "c");
    EXPECT_EQ(merged.tool->error, "boom");
    EXPECT_EQ(merged.createdAt, at(1));
    EXPECT_EQ(merged.updatedAt, at(3));
    EXPECT_EQ(merged.status, ToolPartState::error);

    // Two calls without part ids are different calls.
    std::vector<Part> loose;
    upsertToolPart(loose, Part{.type = PartType::tool, .tool = ToolPartData{.toolCallId = "x"}});
    upsertToolPart(loose, Part{.type = PartType::tool, .tool = ToolPartData{.toolCallId = "y"}});
    EXPECT_EQ(loose.size(), 2u);
}

// The index and the persistent timeline a streamed session keeps give what
// the walks over a plain timeline give, through merges that keep, change or
// drop keys, finished calls and timelines replaced from outside.
TEST(ChatReconcile, ToolPartIndexAgreesWithTheWalks) {
    // The empty string stands for a missing id, here and in calls. The pools are small so that 40
    // steps hit the same id or call again and again, including an id that matches one part while
    // the call matches another.
    const std::string ids[] = {"", "a", "b", "c", "d"};
    const std::string calls[] = {"", "x", "y", "z"};
    const ToolPartState states[] = {ToolPartState::pending, ToolPartState::running, ToolPartState::completed,
                                    ToolPartState::error, ToolPartState::blocked};
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The standard fixes this generator's output for a given seed, so the seed in the trace
        // repeats a failing run. The draws use plain remainders because the library's
        // distributions may give other values on another platform.
        std::mt19937 random(seed);
        std::vector<Part> plain;
        PartList timeline = makePersistentVector<Part>({});
        ToolPartIndex index;
        for (int step = 0; step < 40; ++step) {
            Part part{.id = ids[random() % 5], .type = PartType::tool, .status = states[random() % 5]};
            if (random() % 4) part.tool = ToolPartData{.toolCallId = calls[random() % 4]};
            // The view points into part's own tool data, so part must not change while call is in
            // use. One part in four has no tool and gets an empty view.
            const std::string_view call = part.tool ? std::string_view(part.tool->toolCallId) : std::string_view();

            // The rebuilt list has equal contents but is a new object that no noteUpsert
            // announced. follow has to run before any lookup, so that the index answers for this
            // list and not for the one it knew before.
            if (random() % 10 == 0) timeline = makePersistentVector(plain);  // a snapshot replaced it
            index.follow(timeline);
            // Inside this loop the name hides the helper function at(int).
            const std::optional<std::size_t> at = index.find(part.id, call);
            ASSERT_EQ(at, findToolPart(timeline, part.id, call));
            // The plain walk visits each part instead of stopping at the one find returned,
            // because the id and the call can match different parts and either match being
            // finished is enough. Empty ids and calls match nothing.
            bool finished = false;
            for (const Part& p : plain) {
                finished = finished || (p.status && p.status->isFinished() &&
                                        ((!part.id.empty() && p.id == part.id) ||
                                         (!call.empty() && p.tool && p.tool->toolCallId == call)));
            }
            ASSERT_EQ(index.hasFinished(part.id, call), finished);

            // Has to follow the finished check, which would otherwise see the part now being
            // added. From here on the plain list is the reference for the persistent one.
            upsertToolPart(plain, part);
            const std::size_t place = at.value_or(timeline.size());
            // The persistent list is never edited in place: set and pushBack return a new list, so
            // timeline can still be read while next is built.
            PartList next = at ? timeline.set(place, mergeToolPart(timeline[place], part)) : timeline.pushBack(part);
            // Receives the stored part and not the incoming one, because a merge can keep the
            // older keys. A part with no id and call x, merged into one with id a and call x, is
            // stored with id a.
            index.noteUpsert(next, place, next[place]);
            timeline = next;
            ASSERT_EQ(timeline.size(), plain.size());
            for (std::size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(timeline[i].id, plain[i].id);
                ASSERT_EQ(timeline[i].status, plain[i].status);
                ASSERT_EQ(timeline[i].tool.has_value(), plain[i].tool.has_value());
                if (plain[i].tool) ASSERT_EQ(timeline[i].tool->toolCallId, plain[i].tool->toolCallId);
            }
        }
    }
}

TEST(ChatReconcile, LatestTexts) {
    auto messages = serverList(
        R"([{"id":"1","role":"assistant","content":" older ","parts":[{"type":"reasoning","text":" think "},{"type":"reasoning","text":"  "}]},)"
        R"({"id":"2","role":"assistant","content":"  \n"},{"id":"3","role":"user","content":"question"}])");
    // The search runs from the newest message back: 3 is from the user and 2 holds only
    // whitespace, so the trimmed text of 1 is the answer.
    EXPECT_EQ(latestAssistantContent(messages), "older");
    // Within message 1 the last reasoning part is blank and is passed over in the same way.
    EXPECT_EQ(latestReasoningText(messages), "think");
    // The two lookups report nothing found differently: an empty string here, an empty optional
    // for reasoning below.
    EXPECT_EQ(latestAssistantContent({}), "");
    EXPECT_FALSE(latestReasoningText({}));
}

// Comparing the UTF-8 bytes would give the opposite answer for the first pair, since 0xEF is below
// 0xF0. The first UTF-16 units are 0xFF5E and 0xD83D, which compare the other way round.
TEST(ChatReconcile, TextOrderFollowsUtf16Units) {
    // U+FF5E sorts after U+1F600 in UTF-16 (surrogates are below U+E000), before it by code point.
    EXPECT_GT(compareUtf16("\xEF\xBD\x9E", "\xF0\x9F\x98\x80"), 0);
    EXPECT_LT(compareUtf16("a", "b"), 0);
    EXPECT_LT(compareUtf16("ab", "abc"), 0);
    EXPECT_EQ(compareUtf16("é", "é"), 0);
    EXPECT_LT(compareUtf16("\xC3\xA9", "\xC3\xAA"), 0);
}

// Outgoing copies, local notices and server lists (whole, stale or as
// suffixes) interleaved at random: the invariants hold after every merge.
TEST(ChatReconcile, RandomInterleavingsKeepTheInvariants) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };

        std::vector<ChatMessage> shownMessages;
        std::vector<Json> transcript;               // the server's messages so far
        std::vector<std::vector<Json>> snapshots;   // lists delivered or deliverable later
        std::vector<std::string> pending;           // request ids sent, not yet admitted
        std::set<std::string> admitted;             // request ids whose server copy exists
        std::set<std::string> delivered;            // request ids whose server copy reached the client
        std::set<std::string> sent;
        // Shared by request ids and notice ids, so no number is used twice in a run.
        int next = 0;

        for (int step = 0; step < 60; ++step) {
            // Values 0 to 3 send, admit, answer and add a notice; 4 and 5 deliver a list. A 1 with
            // nothing pending also falls through to delivery.
            int action = static_cast<int>(random() % 6);
            if (action == 0) {
                std::string rid = "r" + std::to_string(next++);
                sent.insert(rid);
                pending.push_back(rid);
                shownMessages.push_back(ChatMessage{
                    .id = outgoingMessageId(rid), .role = "user", .content = "ask " + rid,
                    .metadata = makeSharedJson(Json::object({{"delivery_state", "sending"}, {"request_id", rid}}))});
            } else if (action == 1 && !pending.empty()) {
                // Any pending request may be admitted next, so the server's order can differ from
                // the order in which the copies were shown.
                std::size_t which = random() % pending.size();
                std::string rid = pending[which];
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(which));
                admitted.insert(rid);
                std::size_t n = transcript.size();
                char order[16];
                // Zero padding makes text order equal numeric order: "000009" sorts before
                // "000010", while "9" would sort after "10".
                std::snprintf(order, sizeof order, "%06zu", n);
                // The sequence starts at n + 1 because zero counts as unnumbered. The srv_ prefix
                // is what the checks below use to recognise a server copy.
                transcript.push_back(Json::object({{"id", "srv_" + std::to_string(n)}, {"role", "user"},
                                                   {"content", "ask " + rid}, {"request_id", rid},
                                                   {"admission_id", "adm_" + rid}, {"sequence", n + 1},
                                                   {"timeline_order", order}}));
            } else if (action == 2) {
                std::size_t n = transcript.size();
                char order[16];
                std::snprintf(order, sizeof order, "%06zu", n);
                transcript.push_back(Json::object({{"id", "srv_" + std::to_string(n)}, {"role", "assistant"},
                                                   {"content", "answer " + std::to_string(n)}, {"sequence", n + 1},
                                                   {"timeline_order", order}}));
            } else if (action == 3) {
                shownMessages.push_back(ChatMessage{.id = "notice_" + std::to_string(next++), .role = "system",
                                                    .content = "note"});
            } else {
                // Stored before the choice below, so snapshots is never empty when the remainder
                // by its size is taken. A "stale" pick can therefore also be the newest list.
                snapshots.push_back(transcript);
                // Mostly the newest list; sometimes a stale one, sometimes only a suffix.
                bool stale = chance(25);
                std::vector<Json> list = stale ? snapshots[random() % snapshots.size()] : transcript;
                ReconcileOptions options;
                // Only the newest list is spliced. A suffix of an old one would cut away messages
                // that had already been delivered. The remainder is below the list's size, so at
                // least one message is left: from five, zero to four are removed.
                if (!stale && !list.empty() && chance(30)) {
                    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(random() % list.size()));
                    options.spliceSuffix = true;
                }
                std::vector<ClientMessage> server;
                for (const Json& m : list) {
                    server.push_back(ClientMessage::fromJson(m));
                    // Recorded before the merge, so the checks below expect the outgoing copy to
                    // be gone in this very merge and not in a later one.
                    if (m.contains("request_id")) delivered.insert(m["request_id"].get<std::string>());
                }
                shownMessages = reconcileChatMessages(server, shownMessages, false, options);

                std::set<std::string> ids;
                std::map<std::string, int> carriers;
                bool localSeen = false;
                for (const ChatMessage& m : shownMessages) {
                    ASSERT_TRUE(ids.insert(m.id).second) << "twice: " << m.id;
                    bool local = isLocalOnlyMessage(m);
                    // Once a local message has been seen, no server message may follow: local
                    // messages form one block at the end of the list.
                    ASSERT_FALSE(localSeen && !local) << "server message after a local one: " << m.id;
                    localSeen = localSeen || local;
                    if (const std::string* rid = sharedText(m.metadata, "request_id")) {
                        ++carriers[*rid];
                        // Once a server copy has arrived, the message carrying that request id
                        // must be that copy, with no delivery state left. A later stale list
                        // without it must not bring the outgoing copy back.
                        if (delivered.contains(*rid)) {
                            EXPECT_TRUE(m.id.starts_with("srv_")) << m.id;
                            EXPECT_FALSE(m.deliveryState()) << m.id;
                        }
                    }
                }
                // Each request ever sent has exactly one message, its outgoing copy or its server
                // copy. A lost one reads as 0, because the map creates missing counts, and a
                // doubled one reads as 2.
                for (const std::string& rid : sent) EXPECT_EQ(carriers[rid], 1) << rid;
                for (const Json& m : list) EXPECT_TRUE(ids.contains(m["id"].get<std::string>()));
            }
        }
    }
}

}  // namespace
}  // namespace vondi
