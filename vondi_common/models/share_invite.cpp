/*
 * Turns share-invitation replies from the backend into records, and sends the requests that list
 * and revoke invitations. Both requests await the shared HTTP client, build their address with
 * apiUrl and label the call with an operation name. A listing hands the elements of "invites" to
 * fromJson, which type-checks text and flag members even when it discards them, but reads times
 * and the status text leniently. The two enumeration classes store one small number and use it to
 * look up their texts in constant tables.
 */
#include "vondi_common/models/share_invite.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/api/shared_http_client.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace vondi {

namespace {

// Indexed by the enum value, so the rows must stay in the order of the enum: record is 1 and finds
// "RECORD". A new value needs a row here and an entry in values().
constexpr std::array<WireName, 3> kShareInviteEntityTypeNames = {{
    {"REPORT", "report"},
    {"RECORD", "record"},
    {"ASSESSMENT", "assessment"},
}};

// The same position rule holds here: revoked is 2 and must find the third row.
constexpr std::array<WireName, 4> kShareInviteStatusNames = {{
    {"PENDING", "pending"},
    {"CLAIMED", "claimed"},
    {"REVOKED", "revoked"},
    {"EXPIRED", "expired"},
}};

// A time that is not a non-blank, parseable text is no time at all.
std::optional<DateTime> inviteTimeOrNone(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    if (!value || !value->is_string()) return std::nullopt;
    const std::string& text = value->get_ref<const std::string&>();
    // The trimmed text serves this test alone; the parser gets the text as received.
    if (trimWhitespace(text).empty()) return std::nullopt;
    // Blanks around a time make it unreadable rather than being dropped.
    return DateTime::tryParse(text);
}

}  // namespace

std::string_view ShareInviteEntityType::wireText() const { return kShareInviteEntityTypeNames[v_].wire; }
std::string_view ShareInviteEntityType::name() const { return kShareInviteEntityTypeNames[v_].name; }
std::string ShareInviteEntityType::toString() const { return "ShareInviteEntityType." + std::string(name()); }

const std::array<ShareInviteEntityType, 3>& ShareInviteEntityType::values() {
    static const std::array<ShareInviteEntityType, 3> all{report, record, assessment};
    return all;
}

std::string_view ShareInviteStatus::wireText() const { return kShareInviteStatusNames[v_].wire; }
std::string_view ShareInviteStatus::name() const { return kShareInviteStatusNames[v_].name; }
std::string ShareInviteStatus::toString() const { return "ShareInviteStatus." + std::string(name()); }

const std::array<ShareInviteStatus, 4>& ShareInviteStatus::values() {
    static const std::array<ShareInviteStatus, 4> all{pending, claimed, revoked, expired};
    return all;
}

// A new status must be matched here as well as added to the table, otherwise its text reads as
// pending.
ShareInviteStatus ShareInviteStatus::fromString(const std::optional<std::string>& text) {
    const std::string upper = upperCaseForMatching(text ? *text : std::string());
    if (upper == "CLAIMED") return claimed;
    if (upper == "REVOKED") return revoked;
    if (upper == "EXPIRED") return expired;
    return pending;
}

// The first problem found decides the exception: null, then a non-object, then the id, then the
// remaining members. Null is tested ahead of requireObject so that it gets its own message.
ShareInvite ShareInvite::fromJson(const Json& json) {
    if (json.is_null()) throw ArgumentError("ShareInvite JSON cannot be null");
    requireObject(json);
    const Json* id = presentMember(json, "id");
    // An id of the wrong type, such as the number 7, raises ArgumentError here, while other
    // wrongly typed members raise TypeError. The JSON is quoted through redactedJsonText because
    // it can hold the invitation's token.
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty()) {
        throw ArgumentError("ShareInvite id cannot be null. Received JSON: " + redactedJsonText(json));
    }
    // Members the panel does not show are still checked for their type.
    for (const char* key : {"token", "link", "entityType", "entityId"}) optionalText(json, key);
    ShareInvite invite(id->get<std::string>());
    invite.invitedEmail = optionalText(json, "invitedEmail").value_or("");
    invite.role = optionalText(json, "role").value_or("");
    optionalBool(json, "requireEmailMatch");
    optionalText(json, "invitedByName");
    const std::optional<std::string> status = optionalText(json, "status");
    inviteTimeOrNone(json, "claimedAt");
    invite.expiresAt = inviteTimeOrNone(json, "expiresAt");
    inviteTimeOrNone(json, "revokedAt");
    invite.status = ShareInviteStatus::fromString(status);
    return invite;
}

// The parameters are taken by value because a coroutine keeps its own copies across co_await,
// where a reference could outlive its target.
engine::Future<std::vector<ShareInvite>> ShareInvite::listForEntity(ShareInviteEntityType entityType,
                                                                    std::string entityId) {
    std::shared_ptr<HttpClientWrapper> http = co_await sharedHttpClient();
    QueryParameters query{{"entityType", std::string(entityType.wireText())}, {"entityId", std::move(entityId)}};
    std::string url = apiUrl({std::string("share-invites")}, query);
    GetOptions options;
    options.operationName = std::string("listShareInvites");
    HttpResponse reply = co_await http->get(std::move(url), std::move(options));
    const Json json = reply.json();
    requireObject(json);
    co_return readObjectListSkipping(json, "invites", [](const Json& element) { return fromJson(element); });
}

// The returned future completes after del has finished, and the reply it yields is dropped.
engine::Future<void> ShareInvite::revoke(std::string inviteId) {
    std::shared_ptr<HttpClientWrapper> http = co_await sharedHttpClient();
    std::string url = apiUrl({std::string("share-invites"), std::move(inviteId)});
    DeleteOptions options;
    options.operationName = std::string("revokeShareInvite");
    co_await http->del(std::move(url), std::move(options));
}

}  // namespace vondi
