#include "ovrin/src/ovrin_navigation.h"

#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/theme_roles.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <utility>

namespace ovrin {

namespace {

std::string_view pathOf(std::string_view uri) {
    const auto end = uri.find_first_of("?#");
    return end == std::string_view::npos ? uri : uri.substr(0, end);
}

bool isUnder(std::string_view path, std::string_view prefix) {
    return path == prefix || (path.size() > prefix.size() && path.starts_with(prefix) && path[prefix.size()] == '/');
}

Gtk::Label* uriLabel(const std::string& uri, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label(uri));
    label->set_name(name);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    vondi::applyThemeRole(GTK_WIDGET(label->gobj()), vondi::ThemeRole::onSurfaceVariant);
    return label;
}

class OvrinEmbeddedMenuBar : public engine::ui::View<Gtk::Box> {
public:
    OvrinEmbeddedMenuBar(const engine::Ref& ref, OvrinEmbeddedMenuBarArgs args)
        : View(ref, Gtk::ORIENTATION_HORIZONTAL, 8), args_(std::move(args)) {
        set_name("ovrin_embedded_menu_bar");
        pack_start(*uriLabel(args_.uri, "ovrin_embedded_menu_bar_uri"), Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }

private:
    OvrinEmbeddedMenuBarArgs args_;
};

class OvrinNavSections : public engine::ui::View<Gtk::Box> {
public:
    OvrinNavSections(const engine::Ref& ref, OvrinNavSectionsArgs args)
        : View(ref, Gtk::ORIENTATION_VERTICAL, 4), args_(std::move(args)) {
        set_name("ovrin_nav_sections");
        set_margin_start(16);
        set_margin_end(16);
        set_margin_top(8);
        set_margin_bottom(8);
        const std::string heading = args_.heading ? *args_.heading : ovrinDefaultSectionsHeading(args_.config, args_.uri);
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_name("ovrin_nav_sections_heading");
        label->set_xalign(0);
        const auto escaped = Glib::Markup::escape_text(heading);
        label->set_markup(args_.emphasizedHeading ? "<span weight=\"bold\">" + escaped + "</span>"
                                                  : "<small>" + escaped + "</small>");
        vondi::applyThemeRole(GTK_WIDGET(label->gobj()),
                              args_.emphasizedHeading ? vondi::ThemeRole::primary : vondi::ThemeRole::onSurfaceVariant);
        pack_start(*label, Gtk::PACK_SHRINK);
        pack_start(*uriLabel(args_.uri, "ovrin_nav_sections_uri"), Gtk::PACK_SHRINK);
        show_all();
    }

private:
    OvrinNavSectionsArgs args_;
};

}  // namespace

std::string ovrinHeadingForUri(std::string_view uri) { return std::string(pathOf(uri)); }

std::string ovrinDefaultSectionsHeading(const OvrinConfig& config, std::string_view uri) {
    return isUnder(pathOf(uri), config.resolve("/finance")) ? "FINANCE" : "PROJECT MANAGEMENT";
}

Gtk::Widget* makeOvrinEmbeddedMenuBar(const engine::Ref& ref, OvrinEmbeddedMenuBarArgs args) {
    return Gtk::manage(new OvrinEmbeddedMenuBar(ref, std::move(args)));
}

Gtk::Widget* makeOvrinNavSections(const engine::Ref& ref, OvrinNavSectionsArgs args) {
    return Gtk::manage(new OvrinNavSections(ref, std::move(args)));
}

}  // namespace ovrin
