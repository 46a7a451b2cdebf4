/*
 * Keeps one CSS provider filled with the current theme's colours and attaches it to the widgets
 * passed to add(). A theme change rewrites the provider's rules in place, so widgets added earlier
 * follow without being added again.
 */
#include "vondi_common/settings/widgets/integration_cards/integrations_style.h"

#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/theme/tokens/argb.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

namespace vondi {

// Holds owner by reference, so it must not outlive it. The first restyle() does not call changed,
// since the owner may still be under construction.
IntegrationsStyle::IntegrationsStyle(Gtk::Widget& owner, std::function<void()> changed)
    : owner_(owner), changed_(std::move(changed)), css_(Gtk::CssProvider::create()) {
    restyle();
    owner_.signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        // The signal also fires when owner leaves its tree, where there is no surrounding theme to
        // follow.
        if (!owner_.get_parent()) return;
        theme_ = listenAppTheme(owner_, [this](const AppThemeData&) {
            restyle();
            if (changed_) changed_();
        });
        restyle();
        if (changed_) changed_();
    });
}

IntegrationsStyle::~IntegrationsStyle() = default;

void IntegrationsStyle::add(Gtk::Widget& widget, const char* styleClass) {
    auto context = widget.get_style_context();
    // A provider added to a style context covers that widget only, not its children, so each label
    // and icon needs its own call.
    context->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    context->add_class(styleClass);
}

void IntegrationsStyle::restyle() {
    const ColorScheme& s = appThemeOf(owner_).colorScheme;
    const AppSemanticColors semantic = semanticColors(owner_);
    // Loading replaces all earlier rules. Doubled braces are fmt's escape for the literal braces
    // of CSS.
    css_->load_from_data(fmt::format(
        ".integrations-heading {{ color: {text}; font-weight: 600; font-size: 18px; }}\n"
        ".integrations-title {{ color: {text}; font-weight: 600; font-size: 16px; }}\n"
        ".integrations-muted {{ color: {muted}; }}\n"
        ".integrations-error {{ color: {error}; }}\n"
        ".integrations-primary {{ color: {primary}; }}\n"
        ".integrations-dim {{ color: {text}; opacity: 0.5; }}\n"
        ".integrations-badge {{ color: {badge}; font-weight: 600; font-size: 12px; }}\n",
        fmt::arg("text", cssColor(s.onSurface)), fmt::arg("muted", cssColor(s.onSurfaceVariant)),
        fmt::arg("error", cssColor(s.error)), fmt::arg("primary", cssColor(s.primary)),
        fmt::arg("badge", cssColor(semantic.success))));
}

}  // namespace vondi
