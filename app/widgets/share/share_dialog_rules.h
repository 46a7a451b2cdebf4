#pragma once

// The share dialog's texts and choices that depend only on the link mode and
// the config, apart from its widgets.

#include "app/widgets/share/share_config.h"

#include <algorithm>
#include <optional>
#include <string>

namespace quillory::share_rules {

struct ModeStyle {
    const char* label;
    const char* icon;
    // Else the public links' warm accent.
    bool primaryAccent;
    const char* copyLabel;
    const char* copiedText;
    // The sub-line of the mode's entry in the "Change" menu.
    const char* menuLine;
};

inline ModeStyle modeStyle(ShareLinkMode mode) {
    if (mode == ShareLinkMode::publicLink) {
        return {"Anyone with the link", "public", false, "Copy public link",
                "Public link copied — anyone who gets it can open this", "No sign-in needed"};
    }
    return {"Restricted", "lock", true, "Copy restricted link",
            "Restricted link copied — only people with access can open it", "Only people with access"};
}

inline bool isFixedPublicLink(const ShareLinkSection& section) {
    return !section.canChangeMode && section.initialMode == ShareLinkMode::publicLink;
}

inline bool copyButtonShown(const ShareLinkSection* section, ShareLinkMode mode) {
    if (!section) return false;
    return mode == ShareLinkMode::publicLink || section->createRestrictedLink || isFixedPublicLink(*section);
}

struct EmailTexts {
    const char* title;
    const char* subline;
    const char* sublineTooltip;
    const char* button;
};

inline EmailTexts emailTexts(ShareLinkMode mode) {
    if (mode == ShareLinkMode::publicLink) {
        return {"Send via email", "No sign-in needed", "Sends a link that anyone who receives it can open.", "Send"};
    }
    return {"Share by email", "Sign-in required",
            "Grants access now and emails a link. The recipient signs in or registers with this address to open it.",
            "Grant access"};
}

// The access view's height cap: 0.38 of the dialog's available height within
// 140..360, or 360 when that height is unbounded.
inline int accessHeightCap(std::optional<double> availableHeight) {
    if (!availableHeight) return 360;
    return static_cast<int>(std::clamp(*availableHeight * 0.38, 140.0, 360.0));
}

// A recipient is sent only when it is not empty and holds an "@".
inline bool recipientAccepted(const std::string& trimmedRecipient) {
    return !trimmedRecipient.empty() && trimmedRecipient.find('@') != std::string::npos;
}

}  // namespace quillory::share_rules
