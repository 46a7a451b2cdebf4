#pragma once

// The stylesheet the integrations page, its cards and the ledger section share:
// text styles in the theme's colours, made again when the theme changes.

#include "engine/async/subscription.h"

#include <glibmm/refptr.h>

#include <functional>

namespace Gtk {
class CssProvider;
class Widget;
}  // namespace Gtk

namespace vondi {

// Classes: integrations-heading, integrations-title, integrations-muted,
// integrations-error, integrations-primary, integrations-dim, integrations-badge.
class IntegrationsStyle {
public:
    // Follows the theme around owner once owner is in a tree; changed runs after each restyle.
    IntegrationsStyle(Gtk::Widget& owner, std::function<void()> changed = {});
    ~IntegrationsStyle();
    void add(Gtk::Widget& widget, const char* styleClass);

private:
    void restyle();

    Gtk::Widget& owner_;
    std::function<void()> changed_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    engine::Subscription theme_;
};

}  // namespace vondi
