/*
 * Builds three small boxes for the pickers from the shared icon, text and button helpers. Each
 * constructor reads the current theme, packs its children and shows them, and no members are kept
 * afterwards. The header and the error view pass their callbacks on to a button and do nothing
 * else with them, so closing or retrying is up to the caller. The widget names set here are what
 * styles and lookups by name depend on.
 */
#include "vondi_common/widgets/files/existing_file_picker_views.h"

#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/files_panel_parts.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <utility>

namespace vondi {

ExistingFilePickerHeader::ExistingFilePickerHeader(char32_t icon, const std::string& title,
                                                   std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
    set_name("existing_file_picker_header");
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    set_margin_start(16);
    set_margin_end(8);
    set_margin_top(12);
    set_margin_bottom(12);
    auto* glyph = docIcon(icon, 20, scheme.primary);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*glyph, false, false);
    // The title is the one child packed to expand: it takes the spare width and so holds the close
    // button at the far end.
    pack_start(*tileText(title, theme.textTheme.titleMedium, scheme.onSurface, 1, "existing_file_picker_title"), true,
               true);
    auto* close = compactGlyphButton(kPanelCloseGlyph, 20, scheme.onSurfaceVariant, "Close",
                                     "existing_file_picker_close", std::move(onClose));
    pack_start(*close, false, false);
    show_all();
}

ExistingFilePickerEmpty::ExistingFilePickerEmpty(char32_t icon, const std::string& message)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_name("existing_file_picker_empty");
    const AppThemeData& theme = tileTheme();
    // Centred both ways, the box keeps its natural size in the middle of the free space instead of
    // being stretched over it.
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_top(24);
    set_margin_bottom(24);
    auto* glyph = docIcon(icon, 28, theme.colorScheme.outline);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*glyph, false, false);
    auto* text = tileText(message, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant, 1,
                          "existing_file_picker_empty_message");
    text->set_xalign(0.5);
    // Without ellipsizing, the label does not cut a long message short with dots.
    text->set_ellipsize(Pango::ELLIPSIZE_NONE);
    pack_start(*text, false, false);
    show_all();
}

ExistingFilePickerError::ExistingFilePickerError(const std::string& message, std::function<void()> onRetry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10) {
    set_name("existing_file_picker_error");
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_top(24);
    set_margin_bottom(24);
    auto* glyph = docIcon(kTileErrorGlyph, 28, scheme.error);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*glyph, false, false);
    auto* text = tileText(message, theme.textTheme.bodyMedium, scheme.onSurface, 1,
                          "existing_file_picker_error_message");
    // Centres the text inside the label, which the vertical box makes as wide as its widest child.
    text->set_xalign(0.5);
    text->set_ellipsize(Pango::ELLIPSIZE_NONE);
    pack_start(*text, false, false);
    auto* retry = outlinedGlyphButton(kPanelRefreshGlyph, 16, "Retry", scheme.primary, "existing_file_picker_retry",
                                      std::move(onRetry));
    // Keeps the button at its own width; by default the vertical box would stretch it to the width
    // of the message.
    retry->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*retry, false, false);
    show_all();
}

}  // namespace vondi
