#pragma once

// The small text styles the recorded details blocks share, all on the
// theme's small body style.

#include "app/widgets/markdown/app_markdown_body.h"
#include "vondi_common/theme/app_theme.h"

#include <string>

namespace Gtk {
class Label;
class Widget;
}

namespace quillory {

struct LineItemDetailsContext;

// The theme of the context's dialog parent, else the default one.
const vondi::AppThemeData& detailsTheme(const LineItemDetailsContext& context);
// on-surface-variant, else on-surface.
vondi::Argb mutedTextColor(const vondi::AppThemeData& theme);
// The small body style at size, in weight when given.
vondi::TextStyle smallBodyAt(const vondi::AppThemeData& theme, double size, std::optional<int> weight = std::nullopt);
// A left-aligned wrapping label in style, in color when given (managed).
Gtk::Label* detailsLabel(const std::string& text, const vondi::TextStyle& style,
                         std::optional<vondi::Argb> color = std::nullopt);

// Size 12, bold, muted, 6 below.
Gtk::Label* sectionHeading(const vondi::AppThemeData& theme, const std::string& text);
// Size 11, bold, muted, 10 above and 4 below.
Gtk::Label* advancedSubheading(const vondi::AppThemeData& theme, const std::string& text);
// Size 11, muted, 4 above.
Gtk::Label* noteLine(const vondi::AppThemeData& theme, const std::string& text);
MarkdownStyleSheet sectionMarkdownStyle(const vondi::AppThemeData& theme);
// The text as markdown in the section style (managed).
Gtk::Widget* sectionMarkdown(const vondi::AppThemeData& theme, const std::string& text, bool selectable,
                             bool softLineBreaks = false);

}  // namespace quillory

namespace vondi {
class CardSurface;
struct EdgeInsets;
}

namespace quillory {

// A box on the lowest surface-container colour (else surface) with the
// extra-small radius; leftBorder draws a bar of that colour and width.
vondi::CardSurface* lowestSurfaceBox(const vondi::AppThemeData& theme, const vondi::EdgeInsets& padding,
                                     std::optional<vondi::Argb> leftBorder = std::nullopt, double borderWidth = 0);

}  // namespace quillory
