#pragma once

// The fixed semantic palette and the agent chat colours derived from a scheme.

#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/tokens/argb.h"

#include <array>

#define VONDI_SEMANTIC_COLORS(X)                                                                        \
    X(statusPending, 0xFFF59E0B) X(statusOpen, 0xFF3B82F6) X(statusReview, 0xFF8B5CF6)                  \
    X(statusDone, 0xFF10B981) X(statusBlocked, 0xFFEF4444) X(statusNeutral, 0xFF6B7280)                 \
    X(statusBacklog, 0xFF6366F1) X(statusToday, 0xFFF97316) X(severityHigh, 0xFFEF4444)                 \
    X(severityMedium, 0xFFF59E0B) X(severityLow, 0xFF10B981) X(success, 0xFF10B981)                     \
    X(warning, 0xFFF59E0B) X(info, 0xFF3B82F6) X(categoryGold, 0xFFA16207)                              \
    X(categoryDeepOrange, 0xFFFF5722) X(categoryTeal, 0xFF009688) X(categoryIndigo, 0xFF3F51B5)         \
    X(categoryBlueGrey, 0xFF607D8B)

#define VONDI_AGENT_UI_COLORS(X)                                                                        \
    X(toolRunning) X(toolDone) X(toolBlocked) X(toolFailed) X(timelineText) X(timelineMuted)            \
    X(previewBackground) X(previewBorder) X(previewText) X(inlineCodeText) X(inlineCodeBackground)      \
    X(codeBlockBackground) X(codeBlockBorder) X(diffAddedText) X(diffAddedBackground)                   \
    X(diffRemovedText) X(diffRemovedBackground) X(diffMetaText) X(noticeBackground) X(noticeBorder)

namespace vondi {

struct AppSemanticColors {
#define VONDI_SEMANTIC_FIELD(name, light) Argb name = light;
    VONDI_SEMANTIC_COLORS(VONDI_SEMANTIC_FIELD)
#undef VONDI_SEMANTIC_FIELD

    // The light palette (the field defaults).
    static const AppSemanticColors& light();
    // Every field lightened.
    static AppSemanticColors dark();
    static AppSemanticColors forBrightness(Brightness brightness);
    // HSL lightness plus 0.15, clamped.
    static Argb lighten(Argb color);

    // info, statusReview, success, warning, a fixed cyan, statusBlocked, statusNeutral, categoryIndigo.
    std::array<Argb, 8> chartCategorical() const;

    AppSemanticColors lerp(const AppSemanticColors& other, double t) const;
    friend bool operator==(const AppSemanticColors&, const AppSemanticColors&) = default;
};

struct AppAgentUiColors {
#define VONDI_AGENT_FIELD(name) Argb name = 0;
    VONDI_AGENT_UI_COLORS(VONDI_AGENT_FIELD)
#undef VONDI_AGENT_FIELD

    static AppAgentUiColors fromColorScheme(const ColorScheme& scheme);

    AppAgentUiColors lerp(const AppAgentUiColors& other, double t) const;
    friend bool operator==(const AppAgentUiColors&, const AppAgentUiColors&) = default;
};

}  // namespace vondi
