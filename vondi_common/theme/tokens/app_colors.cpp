/*
 * Builds the semantic and agent UI palettes for light and dark themes and blends two palettes of
 * the same kind. The semantic dark palette is computed from the light values, while the agent
 * palette mixes fixed light/dark pairs with colours taken from a ColorScheme. Dark derivation and
 * both blends expand the colour-list macros, so a colour added to a list is carried through them
 * without edits here.
 */
#include "vondi_common/theme/tokens/app_colors.h"

namespace vondi {

const AppSemanticColors& AppSemanticColors::light() {
    // Built once on first use and shared by reference; its values are the member defaults.
    static const AppSemanticColors palette;
    return palette;
}

Argb AppSemanticColors::lighten(Argb color) { return addLightness(color, 0.15); }

AppSemanticColors AppSemanticColors::dark() {
    AppSemanticColors colors;
// Here light is the macro parameter, the list's second entry, not the light() method.
#define VONDI_SEMANTIC_DARK(name, light) colors.name = lighten(light);
    VONDI_SEMANTIC_COLORS(VONDI_SEMANTIC_DARK)
#undef VONDI_SEMANTIC_DARK
    return colors;
}

AppSemanticColors AppSemanticColors::forBrightness(Brightness brightness) {
    return brightness == Brightness::light ? light() : dark();
}

std::array<Argb, 8> AppSemanticColors::chartCategorical() const {
    // The fifth entry is a literal, so it stays the same in dark and blended palettes while the
    // others follow the instance.
    return {info, statusReview, success, warning, 0xFF06B6D4u, statusBlocked, statusNeutral, categoryIndigo};
}

AppSemanticColors AppSemanticColors::lerp(const AppSemanticColors& other, double t) const {
    AppSemanticColors out;
#define VONDI_SEMANTIC_LERP(name, light) out.name = lerpArgb(name, other.name, t);
    VONDI_SEMANTIC_COLORS(VONDI_SEMANTIC_LERP)
#undef VONDI_SEMANTIC_LERP
    return out;
}

AppAgentUiColors AppAgentUiColors::fromColorScheme(const ColorScheme& scheme) {
    const bool light = !scheme.dark;
    const auto pick = [light](Argb l, Argb d) { return light ? l : d; };
    AppAgentUiColors c;
    c.toolRunning = pick(0xFFD97706, 0xFFFBBF24);
    c.toolDone = pick(0xFF059669, 0xFF34D399);
    c.toolBlocked = pick(0xFFB45309, 0xFFF59E0B);
    c.toolFailed = scheme.error;
    c.timelineText = scheme.onSurfaceVariant;
    c.timelineMuted = withOpacity(scheme.onSurfaceVariant, 0.72);
    c.previewBackground = pick(0xFFF8FAFC, 0xFF151515);
    c.previewBorder = scheme.outlineVariant;
    c.previewText = scheme.onSurface;
    c.inlineCodeText = pick(0xFFB45309, 0xFFFBBF24);
    // Reads inlineCodeText, so it must come after that assignment.
    c.inlineCodeBackground = withOpacity(c.inlineCodeText, 0.1);
    c.codeBlockBackground = pick(0xFFF8FAFC, 0xFF171717);
    c.codeBlockBorder = scheme.outlineVariant;
    c.diffAddedText = pick(0xFF047857, 0xFF34D399);
    c.diffAddedBackground = withOpacity(pick(0xFF10B981, 0xFF34D399), 0.12);
    c.diffRemovedText = pick(0xFFDC2626, 0xFFF87171);
    c.diffRemovedBackground = withOpacity(pick(0xFFEF4444, 0xFFF87171), 0.12);
    c.diffMetaText = pick(0xFF2563EB, 0xFF60A5FA);
    // The opacity changes with brightness as well as the colour, 0.12 against 0.16, so pick alone
    // does not cover it.
    c.noticeBackground = light ? withOpacity(0xFFF59E0B, 0.12) : withOpacity(0xFFFBBF24, 0.16);
    c.noticeBorder = withOpacity(pick(0xFFF59E0B, 0xFFFBBF24), 0.45);
    return c;
}

AppAgentUiColors AppAgentUiColors::lerp(const AppAgentUiColors& other, double t) const {
    AppAgentUiColors out;
// The bare name is this palette's field, the starting end of the blend.
#define VONDI_AGENT_LERP(name) out.name = lerpArgb(name, other.name, t);
    VONDI_AGENT_UI_COLORS(VONDI_AGENT_LERP)
#undef VONDI_AGENT_LERP
    return out;
}

}  // namespace vondi
