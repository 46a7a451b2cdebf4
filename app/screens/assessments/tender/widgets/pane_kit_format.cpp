#include "app/screens/assessments/tender/widgets/pane_kit_format.h"

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/utils/decimal_text.h"

#include <algorithm>
#include <cmath>

namespace quillory {

std::string formatPaneMoney(double amount, std::string_view symbol) {
    if (!std::isfinite(amount)) return std::string(kPaneNoFigure);
    std::string out = amount < 0 ? "\u2212" : "";
    out.append(symbol);
    out.append(groupedFixed(0, std::fabs(amount)));
    return out;
}

std::string formatPaneNumber(double value) {
    if (!std::isfinite(value)) return std::string(kPaneNoFigure);
    std::string text = groupedFixed(2, value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

double roundPaneShare(double fraction) {
    const auto exact = vondi::DecimalText::fromDouble(fraction);
    if (!exact) return fraction;
    return exact->rounded(3).toDouble().value_or(fraction);
}

bool isCompactPane(double width) { return width < kCompactPaneWidth; }

vondi::Argb paneToneColor(const vondi::ColorScheme& scheme, const vondi::AppSemanticColors& palette, PaneTone tone) {
    switch (tone) {
        case PaneTone::primary: return scheme.primary;
        case PaneTone::positive: return palette.success;
        case PaneTone::warning: return palette.warning;
        case PaneTone::danger: return scheme.error;
        case PaneTone::neutral: break;
    }
    return scheme.onSurfaceVariant;
}

vondi::Argb paneShareColour(const vondi::ColorScheme& scheme, const vondi::AppSemanticColors& palette, int slot) {
    switch (std::clamp(slot, 0, 5)) {
        case 0: return scheme.primary;
        case 1: return scheme.tertiary;
        case 2: return palette.info;
        case 3: return palette.warning;
        case 4: return palette.success;
        default: return scheme.secondary;
    }
}

}  // namespace quillory
