/*
 * Makes the themed labels, markdown bodies and boxes that the details blocks are put together
 * from. A caller gets the theme from detailsTheme and passes it to the other functions, where text
 * styles start from smallBodyAt and the labels go through detailsLabel. The widgets are managed,
 * so whatever container they are added to owns them. The one piece of lasting state is the
 * fallback theme.
 */
#include "app/screens/assessments/widgets/line_item_details/line_item_details_styles.h"

#include "app/screens/assessments/widgets/line_item_details/line_item_details_context.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/label.h>

namespace quillory {

const vondi::AppThemeData& detailsTheme(const LineItemDetailsContext& context) {
    // Built on the first call and kept for the life of the program, because the function returns a
    // reference. It is a light theme whatever look the application has.
    static const vondi::AppThemeData fallback =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    return context.dialogParent ? vondi::appThemeOf(*context.dialogParent) : fallback;
}

vondi::Argb mutedTextColor(const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    // A colour value of zero counts as not set, so the second colour takes over.
    return scheme.onSurfaceVariant ? scheme.onSurfaceVariant : scheme.onSurface;
}

vondi::TextStyle smallBodyAt(const vondi::AppThemeData& theme, double size, std::optional<int> weight) {
    // Works on a copy, so the theme's own style is untouched. Without a weight the theme's weight
    // stays.
    vondi::TextStyle style = theme.textTheme.bodySmall;
    style.fontSize = size;
    if (weight) style.fontWeight = *weight;
    return style;
}

Gtk::Label* detailsLabel(const std::string& text, const vondi::TextStyle& style, std::optional<vondi::Argb> color) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    // The alignment places the text at the left inside the label, while the fill lets the label
    // take the full width. Wrapping by word and then by character also breaks a single long word,
    // such as a file name, that would otherwise force the column wider.
    label->set_xalign(0);
    label->set_halign(Gtk::ALIGN_FILL);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    vondi::setLabelTextStyle(*label, style, color);
    return label;
}

Gtk::Label* sectionHeading(const vondi::AppThemeData& theme, const std::string& text) {
    auto* label = detailsLabel(text, smallBodyAt(theme, 12, 700), mutedTextColor(theme));
    label->set_name("line_item_details_heading");
    label->set_margin_bottom(6);
    return label;
}

Gtk::Label* advancedSubheading(const vondi::AppThemeData& theme, const std::string& text) {
    auto* label = detailsLabel(text, smallBodyAt(theme, 11, 700), mutedTextColor(theme));
    label->set_name("line_item_details_subheading");
    label->set_margin_top(10);
    label->set_margin_bottom(4);
    return label;
}

Gtk::Label* noteLine(const vondi::AppThemeData& theme, const std::string& text) {
    auto* label = detailsLabel(text, smallBodyAt(theme, 11), mutedTextColor(theme));
    label->set_name("line_item_details_note");
    label->set_margin_top(4);
    return label;
}

MarkdownStyleSheet sectionMarkdownStyle(const vondi::AppThemeData& theme) {
    MarkdownStyleSheet sheet;
    sheet.p = smallBodyAt(theme, 11);
    sheet.strong = smallBodyAt(theme, 11, 700);
    // The renderer sets the italic slant itself.
    sheet.em = smallBodyAt(theme, 11);
    // Code is one size below the surrounding text of 11 and differs from it in family and colour.
    sheet.code = smallBodyAt(theme, 10);
    sheet.code.fontFamily = "monospace";
    sheet.code.color = theme.colorScheme.primary;
    sheet.listBullet = smallBodyAt(theme, 11);
    // An item's prose runs to many paragraphs, in a column as wide as the panel.
    sheet.joinParagraphs = true;
    sheet.fillsWidth = true;
    return sheet;
}

Gtk::Widget* sectionMarkdown(const vondi::AppThemeData& theme, const std::string& text, bool selectable,
                             bool softLineBreaks) {
    return makeAppMarkdownBody({.data = text,
                                .selectable = selectable,
                                .styleSheet = sectionMarkdownStyle(theme),
                                .softLineBreaks = softLineBreaks});
}

vondi::CardSurface* lowestSurfaceBox(const vondi::AppThemeData& theme, const vondi::EdgeInsets& padding,
                                     std::optional<vondi::Argb> leftBorder, double borderWidth) {
    const auto& scheme = theme.colorScheme;
    const vondi::Argb fill = scheme.surfaceContainerLowest ? scheme.surfaceContainerLowest : scheme.surface;
    vondi::BoxDecoration decoration = vondi::dec(theme)->solidSurface(fill, vondi::AppShape::xsBorder);
    // The width counts only together with a colour. As it defaults to 0, a caller that wants a
    // visible bar passes both.
    if (leftBorder) decoration.leftBorder = vondi::BorderSide{*leftBorder, borderWidth};
    auto* box = Gtk::manage(new vondi::CardSurface());
    box->set_orientation(Gtk::ORIENTATION_VERTICAL);
    box->setDecoration(decoration, padding);
    return box;
}

}  // namespace quillory
