#pragma once

// How reports and voice records are shared by link or e-mail.

#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

enum class ShareLinkMode { restricted, publicLink };

// "RESTRICTED", "PUBLIC"
std::string_view shareLinkModeWire(ShareLinkMode mode);

struct PublicShareLinkState {
    bool active = false;
    std::optional<std::string> link;

    // A present, non-null "expiresAt" must be text.
    static PublicShareLinkState fromJson(const vondi::Json& json);
};

// The reply of creating a link: only the link is kept.
struct ShareLinkReply {
    std::string link;
    static ShareLinkReply fromJson(const vondi::Json& json);
};
using ReportShareLink = ShareLinkReply;
using RecordShareLink = ShareLinkReply;

// The e-mail share body; the role is always "VIEWER".
vondi::Json shareEmailBody(const std::string& toEmail, const std::string& message, ShareLinkMode mode);

}  // namespace quillory
