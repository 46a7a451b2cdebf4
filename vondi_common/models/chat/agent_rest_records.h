#pragma once

// Small records of the agent REST calls: what a sent message gives back, the
// file space of a files chat and the message-history filter.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

struct SendMessageResult {
    std::optional<std::string> admissionId;
    std::optional<std::string> eventCursor;

    // Null (an empty reply) reads as an empty object. "status", "trigger_id",
    // "request_id", "admission_id", "wake" and "event_cursor" must be texts
    // when present (TypeError otherwise).
    static SendMessageResult fromJson(const Json& json);
    bool operator==(const SendMessageResult&) const = default;
};

class FilesScopeKind {
public:
    enum Value : std::uint8_t { root, path, assessment };
    constexpr FilesScopeKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;

private:
    Value v_;
};

// The file space a files chat works on: "" for the root, a folder path, or an
// assessment id.
struct FilesScope {
    FilesScopeKind kind = FilesScopeKind::root;
    std::string value;

    // {"kind": kind name, "value": value}.
    Json toJson() const;
    // The files chat's session key: the compact JSON array
    // ["user-files", owner uid, kind name, value], one chat per user and scope.
    std::string sessionKeyFor(const std::string& ownerUserUid) const;
    bool operator==(const FilesScope& other) const { return kind == other.kind && value == other.value; }
};

// `dialogue` sends no role parameter, `user` sends role=user.
class AgentMessageHistoryRole {
public:
    enum Value : std::uint8_t { dialogue, user };
    constexpr AgentMessageHistoryRole(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "AgentMessageHistoryRole.dialogue" or "AgentMessageHistoryRole.user".
    std::string toString() const;

private:
    Value v_;
};

// Another user's session on the same assessment.
struct PeerSession {
    std::string sessionId;
    std::string userUid;
    std::string userName;
    std::string userEmail;
    // Trimmed; none when absent or blank.
    std::optional<std::string> firstName;
    SessionRuntimeStatus status = SessionRuntimeStatus::unknown;
    bool isActive = false;
    bool hasSubscribers = false;
    std::int64_t messageCount = 0;
    AgentType agentType = AgentType::build;
    // The current local time when absent.
    DateTime createdAt;
    DateTime updatedAt;

    // Every key optional; a value of the wrong kind raises TypeError, a
    // malformed time FormatException.
    static PeerSession fromJson(const Json& json);

    // Every other field copied; none keeps the old value.
    PeerSession copyWith(std::optional<std::string> firstName = std::nullopt,
                         std::optional<SessionRuntimeStatus> status = std::nullopt) const;
    // The user name; else the e-mail's part before "@"; else the user uid.
    std::string displayName() const;
    // The trimmed first name; else the first word of the trimmed user name;
    // else the e-mail's part before "@"; else the user uid.
    std::string firstNameLabel() const;
};

// One page of a session's message history.
struct AgentMessageHistoryPage {
    std::vector<AgentMessage> messages;
    std::int64_t page = 0;
    std::int64_t pageSize = 0;
    std::int64_t totalCount = 0;
    std::int64_t totalPages = 0;

    // Message items that are not objects are skipped; the numbers are read
    // leniently (a real truncated, a text parsed, anything else 0).
    static AgentMessageHistoryPage fromJson(const Json& json);
};

}  // namespace vondi
