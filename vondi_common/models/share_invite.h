#pragma once

#include "engine/async/future.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The kind of thing an invitation shares.
class ShareInviteEntityType {
public:
    enum Value : std::uint8_t { report, record, assessment };

    constexpr ShareInviteEntityType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "REPORT", "RECORD", "ASSESSMENT"
    std::string_view wireText() const;
    // "report", "record", "assessment"
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "ShareInviteEntityType.report"
    std::string toString() const;

    static const std::array<ShareInviteEntityType, 3>& values();

private:
    Value v_;
};

// Where an invitation stands.
class ShareInviteStatus {
public:
    enum Value : std::uint8_t { pending, claimed, revoked, expired };

    constexpr ShareInviteStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "PENDING", "CLAIMED", "REVOKED", "EXPIRED"
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }
    // "ShareInviteStatus.pending"
    std::string toString() const;

    // Upper-cased "CLAIMED", "REVOKED" or "EXPIRED"; everything else,
    // none included, is pending. Never throws.
    static ShareInviteStatus fromString(const std::optional<std::string>& text);
    static const std::array<ShareInviteStatus, 4>& values();

private:
    Value v_;
};

// One invitation to a shared report, record or assessment.
class ShareInvite {
public:
    std::string id;
    std::string invitedEmail;
    // The role the invitee gets, for example "VIEWER".
    std::string role;
    std::optional<DateTime> expiresAt;
    ShareInviteStatus status = ShareInviteStatus::pending;

    explicit ShareInvite(std::string id) : id(std::move(id)) {}

    // Null raises ArgumentError "ShareInvite JSON cannot be null"; an id that
    // is not a non-empty text ArgumentError "ShareInvite id cannot be null.
    // Received JSON: …" (redacted); a wrongly typed member TypeError. Times
    // are read leniently: anything but a parseable text gives none.
    static ShareInvite fromJson(const Json& json);

    // GET /go-api/share-invites?entityType=…&entityId=…: the invitations in
    // the backend's order (non-object elements of "invites" skipped).
    static engine::Future<std::vector<ShareInvite>> listForEntity(ShareInviteEntityType entityType,
                                                                  std::string entityId);
    // DELETE /go-api/share-invites/<id>; the reply is not read.
    static engine::Future<void> revoke(std::string inviteId);
};

}  // namespace vondi
