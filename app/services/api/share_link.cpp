#include "app/services/api/share_link.h"

#include "vondi_common/models/json_read.h"

namespace quillory {

std::string_view shareLinkModeWire(ShareLinkMode mode) {
    return mode == ShareLinkMode::publicLink ? "PUBLIC" : "RESTRICTED";
}

PublicShareLinkState PublicShareLinkState::fromJson(const vondi::Json& json) {
    vondi::requireObject(json, "PublicShareLinkState");
    PublicShareLinkState state;
    state.active = vondi::optionalBool(json, "active").value_or(false);
    state.link = vondi::optionalText(json, "link");
    (void)vondi::optionalText(json, "expiresAt");
    return state;
}

ShareLinkReply ShareLinkReply::fromJson(const vondi::Json& json) {
    vondi::requireObject(json, "ShareLink");
    ShareLinkReply reply;
    reply.link = vondi::optionalText(json, "link").value_or("");
    return reply;
}

vondi::Json shareEmailBody(const std::string& toEmail, const std::string& message, ShareLinkMode mode) {
    vondi::Json body = vondi::Json::object();
    body["toEmail"] = toEmail;
    body["message"] = message;
    body["mode"] = std::string(shareLinkModeWire(mode));
    body["role"] = "VIEWER";
    return body;
}

}  // namespace quillory
