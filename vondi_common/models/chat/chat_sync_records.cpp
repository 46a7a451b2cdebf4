/*
 * Reads the server's chat sync answers: a page of changes, or a bootstrap with the transcript and
 * a cursor. The page and bootstrap readers pass nested JSON down to the smaller readers, and
 * revision counters go through revisionsOrZero. Counters are read leniently, with 0 for what can't
 * be read, while a wrong container type, such as a non-list "changed_projections", raises.
 */
#include "vondi_common/models/chat/chat_sync_records.h"

#include "vondi_common/models/chat/chat_call_numbers.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/skeleton_model.h"

#include <string_view>

namespace vondi {

namespace {

// Never raises for a wrong type: a non-object, a missing key and a value with no whole number all
// give 0, so 0 can also mean unknown.
std::int64_t revisionOf(const Json& json, std::string_view key) {
    const Json* value = json.is_object() ? json.findMember(key) : nullptr;
    return value ? truncatedWholeNumber(*value).value_or(0) : 0;
}

ChatSyncRevisions revisionsOrZero(const Json& json, std::string_view key) {
    return readObject(json, key, &ChatSyncRevisions::fromJson).value_or(ChatSyncRevisions{});
}

}  // namespace

ChatSyncRevisions ChatSyncRevisions::fromJson(const Json& json) {
    // The values are positional, so their order must follow the member order of ChatSyncRevisions;
    // swapping two would still compile.
    return {revisionOf(json, "event"), revisionOf(json, "transcript"), revisionOf(json, "triggers"),
            revisionOf(json, "admissions"), revisionOf(json, "transcript_generation")};
}

ChatSyncOperation ChatSyncOperation::fromJson(const Json& json) {
    return {optionalText(json, "projection"), optionalText(json, "type"), optionalText(json, "entity_id")};
}

ChatSyncChange ChatSyncChange::fromJson(const Json& json) {
    requireObject(json);
    ChatSyncChange change;
    change.changeId = optionalText(json, "change_id");
    change.mutationId = optionalText(json, "mutation_id");
    change.sessionId = optionalText(json, "session_id");
    change.revisions = revisionsOrZero(json, "revisions");
    if (const Json* list = presentMember(json, "changed_projections")) {
        if (!list->is_array()) throwWrongType(*list, "List<dynamic>?", "changed_projections");
        for (const Json& item : *list) {
            // Items that are not text are dropped one by one: ["a", 3, "b"] keeps "a" and "b".
            if (item.is_string()) change.changedProjections.push_back(item.get<std::string>());
        }
    }
    change.operations = readObjectListSkipping(json, "operations", &ChatSyncOperation::fromJson);
    if (auto created = optionalText(json, "created_at")) {
        // Only the date parsing is guarded, and only against FormatException. An unreadable date
        // leaves createdAt unset and the change is still returned.
        try {
            change.createdAt = SkeletonModel::parseDateTimeText(*created);
        } catch (const FormatException&) {
            // Kept only when it parses.
        }
    }
    return change;
}

ChatSyncChangePage ChatSyncChangePage::fromJson(const Json& json) {
    requireObject(json);
    ChatSyncChangePage page;
    page.changes = readObjectListSkipping(json, "changes", &ChatSyncChange::fromJson);
    page.projectionRevisions = revisionsOrZero(json, "projection_revisions");
    // Presence is tested first because revisionsOrZero turns a missing object into zeros. Without
    // "current_revisions", a projection event revision of 7 gives a current one of 7, not 0.
    // projectionRevisions must therefore be read before this line.
    page.currentRevisions = presentMember(json, "current_revisions") ? revisionsOrZero(json, "current_revisions")
                                                                      : page.projectionRevisions;
    page.nextCursor = optionalText(json, "next_cursor").value_or("");
    // A page that doesn't say whether more follows counts as the last one.
    page.hasMore = optionalBool(json, "has_more").value_or(false);
    return page;
}

namespace {

// The value is thrown away; the call is made for the type check in optionalDouble.
void requireNumberIfPresent(const Json& json, std::string_view key) { (void)optionalDouble(json, key); }

}  // namespace

// Only the messages are kept. The other members are read for their type checks and then discarded,
// so those calls are not dead code.
ChatSyncTranscriptBootstrap ChatSyncTranscriptBootstrap::fromJson(const Json& json) {
    requireObject(json);
    requireNumberIfPresent(json, "revision");
    requireNumberIfPresent(json, "generation");
    ChatSyncTranscriptBootstrap transcript;
    transcript.messages = readObjectListSkipping(json, "messages", &AgentMessage::fromJson);
    (void)optionalText(json, "older_cursor");
    (void)optionalBool(json, "complete");
    return transcript;
}

ChatSyncBootstrap ChatSyncBootstrap::fromJson(const Json& json) {
    requireObject(json);
    ChatSyncBootstrap bootstrap;
    // A missing version leaves the field at its default, a non-number raises, and a number that
    // can't be made whole gives 0.
    if (const Json* version = presentMember(json, "protocol_version")) {
        if (!version->is_number()) throwWrongType(*version, "num?", "protocol_version");
        bootstrap.protocolVersion = truncatedWholeNumber(*version).value_or(0);
    }
    bootstrap.eventCursor = optionalText(json, "event_cursor").value_or("");
    bootstrap.projectionRevisions = revisionsOrZero(json, "projection_revisions");
    // A missing transcript becomes an empty one, so callers need no test for it.
    bootstrap.transcript = readObject(json, "transcript", &ChatSyncTranscriptBootstrap::fromJson)
                               .value_or(ChatSyncTranscriptBootstrap{});
    return bootstrap;
}

}  // namespace vondi
