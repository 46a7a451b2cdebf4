#pragma once

// The figures, tones and share colours every takeoff pane shares, so money,
// shares and status colours read the same in each of them. No GTK here: the
// context forms take the widget only to find its theme and currency.

#include "vondi_common/theme/tokens/argb.h"

#include <string>
#include <string_view>

namespace Gtk {
class Widget;
}

namespace vondi {
struct ColorScheme;
struct AppSemanticColors;
}  // namespace vondi

namespace quillory {

enum class PaneTone { neutral, primary, positive, warning, danger };

// How the assessment summary pane is framed; both assessment screens pass action.
enum class SummaryPaneChrome { action };

// What every formatter gives for an amount that is no finite number.
inline constexpr std::string_view kPaneNoFigure = "—";
inline constexpr double kCompactPaneWidth = 560;

// Whole currency units, the sign (U+2212) before the symbol: "−$1,234".
// The sign follows the amount, so −0.4 gives "−$0"; zero of either sign has none.
std::string formatPaneMoney(double amount, std::string_view symbol);
// The same with the symbol of the currency scope around context ("$" without one).
std::string formatPaneMoney(const Gtk::Widget& context, double amount);

// Grouped, at most two decimals, trailing zeros dropped: 1234.5 → "1,234.5".
std::string formatPaneNumber(double value);

// Three decimals, halves away from zero on the value as written (0.1255 → 0.126).
// What is no finite number comes back unchanged.
double roundPaneShare(double fraction);

bool isCompactPane(double width);

vondi::Argb paneToneColor(const vondi::ColorScheme& scheme, const vondi::AppSemanticColors& palette, PaneTone tone);
vondi::Argb paneToneColor(const Gtk::Widget& context, PaneTone tone);

// Slots 0 to 4 for the first five ranked entries, 5 for the rest; others are clamped.
vondi::Argb paneShareColour(const vondi::ColorScheme& scheme, const vondi::AppSemanticColors& palette, int slot);
vondi::Argb paneShareColour(const Gtk::Widget& context, int slot);

}  // namespace quillory
