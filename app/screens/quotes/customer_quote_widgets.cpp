/*
 * Builds managed GTK widgets, so the container that each is added to takes over its lifetime. The
 * badge and icon take their colours from CSS providers attached to their own style context, and
 * the label takes its look from setLabelStyle. Only the badge keeps state between calls, in a
 * static map without a lock, so call it from the GTK thread.
 */
#include "app/screens/quotes/customer_quote_widgets.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/quotes/tabs/customer_quote_presentation.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <map>
#include <utility>

namespace quillory {

Gtk::Widget* customerQuoteBadge(const Gtk::Widget& themed, vondi::CustomerQuoteStatus status, const std::string& name) {
    const auto& s = vondi::appThemeOf(themed).colorScheme;
    vondi::Argb fg = s.onSurfaceVariant, bg = s.surfaceContainerHighest;
    // The neutral case keeps the colours set above.
    switch (customerQuoteBadgeRole(status)) {
        case CustomerQuoteBadgeRole::primary: fg = s.primary; bg = s.primaryContainer; break;
        case CustomerQuoteBadgeRole::tertiary: fg = s.tertiary; bg = s.tertiaryContainer; break;
        case CustomerQuoteBadgeRole::error: fg = s.error; bg = s.errorContainer; break;
        case CustomerQuoteBadgeRole::neutral: break;
    }
    // One provider a colour pair, shared by every row.
    static std::map<std::pair<vondi::Argb, vondi::Argb>, Glib::RefPtr<Gtk::CssProvider>> providers;
    // A new pair inserts an empty RefPtr, which the check below takes as the cue to build. Because
    // css is a reference, the assignment fills the map entry itself, and statuses with the same
    // role then reuse it.
    auto& css = providers[{fg, bg}];
    if (!css) {
        css = Gtk::CssProvider::create();
        // Doubled braces are fmt's escape for the literal braces of the CSS rule.
        css->load_from_data(fmt::format("* {{ color: {}; background-color: {}; border-radius: 8px;"
                                        " padding: 1px 6px; font-size: 10px; font-weight: 700; }}",
                                        vondi::cssColor(fg), vondi::cssColor(bg)));
    }
    auto* badge = Gtk::manage(new Gtk::Label(std::string(status.wireText())));
    badge->set_name(name);
    badge->set_single_line_mode(true);
    badge->set_valign(Gtk::ALIGN_CENTER);
    badge->set_halign(Gtk::ALIGN_START);
    badge->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return badge;
}

Gtk::Label* customerQuoteLabel(const std::string& text, const std::string& name, double sizePx, int weight,
                               vondi::Argb color) {
    auto* label = Gtk::manage(new Gtk::Label());
    // Text such as "Smith & Co <roof>" shows as typed instead of being parsed as Pango markup.
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    setLabelStyle(*label, sizePx, weight, color);
    return label;
}

Gtk::Widget* customerQuoteIcon(const std::string& icon, int size, vondi::Argb color, double opacity) {
    auto* image = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, size)));
    // Unlike the badge, each icon gets its own provider.
    auto css = Gtk::CssProvider::create();
    css->load_from_data("* { color: " + vondi::cssColor(color) + "; }");
    image->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    image->set_opacity(opacity);
    image->set_valign(Gtk::ALIGN_CENTER);
    return image;
}

}  // namespace quillory
