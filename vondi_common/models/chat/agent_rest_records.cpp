/*
 * Reads the replies of the agent REST calls into plain records and derives a few texts from them:
 * session keys for file scopes and display labels for peer sessions. The readers check the JSON
 * kind first and then fill defaults, and history pages pass each message object on to
 * AgentMessage::fromJson. The labels are computed on request from the stored name, e-mail and uid,
 * so they follow changes to those fields.
 */
#include "vondi_common/models/chat/agent_rest_records.h"

#include "vondi_common/models/chat/chat_sync_records.h"
#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>

namespace vondi {

SendMessageResult SendMessageResult::fromJson(const Json& json) {
    // Must come before requireObject, so that a null reply gives a result with neither field set.
    if (json.is_null()) return {};
    requireObject(json);
    // Checks the types of texts that are not kept; the two kept ones are checked as they are read
    // below.
    for (std::string_view key : {"status", "trigger_id", "request_id", "wake"}) (void)optionalText(json, key);
    SendMessageResult result{optionalText(json, "admission_id"), optionalText(json, "event_cursor")};
    // Read for its type checks only; nothing uses it yet.
    (void)readIfObject(json, "projection_revisions", &ChatSyncRevisions::fromJson);
    return result;
}

std::string_view FilesScopeKind::name() const {
    switch (v_) {
        case root: return "root";
        case path: return "path";
        case assessment: return "assessment";
    }
    // The switch covers the three enumerators; this return serves a value outside them, which the
    // compiler must still assume possible.
    return "root";
}

std::string FilesScope::sessionKeyFor(const std::string& ownerUserUid) const {
    // Dumping an array quotes and escapes each element, so neighbouring parts cannot run together.
    // Owner "u1" with the path "docs" gives ["user-files","u1","path","docs"]. The kind is
    // included so that a path and an assessment with the same value get different keys.
    return Json::array({"user-files", ownerUserUid, std::string(kind.name()), value}).dump();
}

Json FilesScope::toJson() const {
    Json json = Json::object();
    json["kind"] = std::string(kind.name());
    json["value"] = value;
    return json;
}

std::string AgentMessageHistoryRole::toString() const {
    return v_ == user ? "AgentMessageHistoryRole.user" : "AgentMessageHistoryRole.dialogue";
}

namespace {

bool flagOrFalse(const Json& json, std::string_view key) { return optionalBool(json, key).value_or(false); }

}  // namespace

namespace {

// The e-mail address's part before the first "@", or the whole address without one.
std::string emailLocalPart(const std::string& email) { return email.substr(0, email.find('@')); }

// The first run of non-white-space characters (white space as trimWhitespace reads it).
std::string firstWord(std::string_view text) {
    // After this trim the first character is not white space, so the result is empty only for
    // blank input.
    text = trimWhitespace(text);
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        // The step length comes from the lead byte alone, so a character cut off at the end of the
        // text could step past it; the clamp keeps the pointer inside.
        const char* next = std::min<const char*>(g_utf8_next_char(p), end);
        // A character counts as white space when trimming it leaves nothing. "Ada Lovelace" stops
        // at the space and gives "Ada".
        if (trimWhitespace(std::string_view(p, static_cast<std::size_t>(next - p))).empty()) {
            return std::string(text.data(), p);
        }
        p = next;
    }
    return std::string(text);
}

}  // namespace

// None means keep, so this cannot clear a first name. An empty text does replace it, and
// firstNameLabel then moves on to the user name.
PeerSession PeerSession::copyWith(std::optional<std::string> firstName, std::optional<SessionRuntimeStatus> status) const {
    PeerSession copy = *this;
    if (firstName) copy.firstName = std::move(firstName);
    if (status) copy.status = *status;
    return copy;
}

std::string PeerSession::displayName() const {
    if (!userName.empty()) return userName;
    if (!userEmail.empty()) return emailLocalPart(userEmail);
    return userUid;
}

std::string PeerSession::firstNameLabel() const {
    if (firstName) {
        // Trimmed again because firstName is a public field that copyWith can also set, so it may
        // not have come through fromJson.
        const auto trimmed = trimWhitespace(*firstName);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    // A user name of only spaces yields no word and falls through to the e-mail.
    if (auto word = firstWord(userName); !word.empty()) return word;
    if (!userEmail.empty()) return emailLocalPart(userEmail);
    return userUid;
}

PeerSession PeerSession::fromJson(const Json& json) {
    requireObject(json);
    PeerSession peer;
    peer.sessionId = optionalText(json, "session_id").value_or("");
    peer.userUid = optionalText(json, "user_uid").value_or("");
    peer.userName = optionalText(json, "user_name").value_or("");
    peer.userEmail = optionalText(json, "user_email").value_or("");
    if (auto first = optionalText(json, "first_name")) {
        const std::string_view trimmed = trimWhitespace(*first);
        if (!trimmed.empty()) peer.firstName = std::string(trimmed);
    }
    // An absent or unrecognised status becomes unknown, and an unrecognised agent type below
    // becomes build, so new server words do not fail the read.
    peer.status = SessionRuntimeStatus::fromString(optionalText(json, "status"));
    peer.isActive = flagOrFalse(json, "is_active");
    peer.hasSubscribers = flagOrFalse(json, "has_subscribers");
    peer.messageCount = optionalInt(json, "message_count").value_or(0);
    peer.agentType = AgentType::fromString(optionalText(json, "agent_type"));
    // Each fallback takes the clock separately, so the two times may differ slightly when both
    // keys are absent.
    peer.createdAt = optionalDateTime(json, "created_at").value_or(DateTime::now());
    peer.updatedAt = optionalDateTime(json, "updated_at").value_or(DateTime::now());
    return peer;
}

AgentMessageHistoryPage AgentMessageHistoryPage::fromJson(const Json& json) {
    requireObject(json);
    AgentMessageHistoryPage page;
    page.messages = readObjectListSkipping(json, "messages", &AgentMessage::fromJson);
    // The text "12" gives 12 and 3.9 gives 3. The counts are taken as sent and not compared with
    // the number of messages read.
    page.page = intMember(json, "page");
    page.pageSize = intMember(json, "page_size");
    page.totalCount = intMember(json, "total_count");
    page.totalPages = intMember(json, "total_pages");
    (void)optionalText(json, "session_id");
    return page;
}

}  // namespace vondi
