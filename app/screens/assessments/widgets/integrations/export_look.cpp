/*
 * Makes the styled labels, icons and buttons shared by the export dialogs and opens a dialog's
 * content as a card in the overlay layer. The widget helpers return managed widgets, so the
 * container they are packed into takes over their lifetime. Opening a card returns a future that
 * completes on closing, together with the function that closes it.
 */
#include "app/screens/assessments/widgets/integrations/export_look.h"

#include "app/core/widgets/label_style.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

namespace quillory::export_look {

Gtk::Label* label(const std::string& text, const std::string& name, double size, int weight, vondi::Argb color) {
    auto* out = Gtk::manage(new Gtk::Label());
    out->set_use_markup(false);
    // With markup off, server messages and names containing < or & appear literally instead of
    // being parsed.
    out->set_text(text);
    out->set_name(name);
    out->set_xalign(0);
    out->set_line_wrap(true);
    // Breaks inside a word when it is too long for a line, so a long name cannot force the dialog
    // wider.
    out->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    setLabelStyle(*out, size, weight, color);
    return out;
}

Gtk::Widget* icon(const char* name, int size, vondi::Argb color) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    vondi::setOwnStylesheet(*glyph, "icon-colour", "* { color: " + vondi::cssColor(color) + "; }");
    return glyph;
}

// Colours come from themed, a widget supplied by the caller, because the new button has no parent
// yet to take a theme from.
Gtk::Button* button(const std::string& text, const std::string& name, bool filled, Gtk::Widget& themed) {
    const auto& scheme = vondi::appThemeOf(themed).colorScheme;
    auto* out = Gtk::manage(new Gtk::Button());
    out->set_name(name);
    // Empty text leaves the button without a child, so the caller can add its own, as the export
    // button does with its label and spinner.
    if (!text.empty()) out->set_label(text);
    const std::string css =
        filled ? "button { background: " + vondi::cssColor(scheme.primary) + "; color: " + vondi::cssColor(scheme.onPrimary) +
                     "; border-radius: 20px; padding: 6px 18px; border: none; box-shadow: none; }"
                     " button:disabled { background: " + vondi::cssColor(vondi::withOpacity(scheme.onSurface, 0.12)) +
                     "; color: " + vondi::cssColor(vondi::withOpacity(scheme.onSurface, 0.38)) + "; }"
               : "button { background: none; color: " + vondi::cssColor(scheme.primary) +
                     "; border-radius: 20px; padding: 6px 14px; border: 1px solid " +
                     vondi::cssColor(scheme.outlineVariant) + "; box-shadow: none; }"
                     " button:disabled { color: " + vondi::cssColor(vondi::withOpacity(scheme.onSurface, 0.38)) + "; }";
    vondi::setOwnStylesheet(*out, "export-button-look", css);
    return out;
}

ExportEntry openExportEntry(Gtk::Widget& opener, Gtk::Widget& content, const std::string& name, int width) {
    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) {
        // Without a layer the content cannot be shown. It is destroyed on idle, and the ready
        // future lets a waiting caller go on.
        engine::ui::destroyOnIdle(content);
        return {engine::makeReadyFuture(), [] {}};
    }
    const auto& scheme = vondi::appThemeOf(opener).colorScheme;
    content.set_size_request(width, -1);
    content.set_valign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(content, "export-card",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border-radius: 16px; padding: 24px; }");
    engine::Completer<void> completer;
    // Shared because the close function is created before openEntry returns the id; it reads the
    // value only when called.
    auto id = std::make_shared<std::uint64_t>(0);
    auto close = [completer, layer, id]() mutable {
        // Closing twice is harmless, as is closing after the layer has dismissed the entry itself.
        // Completing first also makes the layer's callback below skip its own completion.
        if (completer.isCompleted()) return;
        completer.complete();
        layer->closeEntry(*id);
    };
    *id = layer->openEntry(opener, content, engine::ui::OverlayEntryOptions{.name = name},
                           [completer]() mutable {
                               if (!completer.isCompleted()) completer.complete();
                           });
    return {completer.future(), close};
}

}  // namespace quillory::export_look
