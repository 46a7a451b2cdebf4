#include "vondi_common/theme/theme_scope.h"

#include "engine/ui/scoped_value.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_stylesheet.h"

#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace vondi {

namespace {

const engine::ui::ScopeKey<AppThemeData> appThemeKey("appTheme");

const AppThemeData* themeForNewWidgets = nullptr;

const AppThemeData& fallbackTheme() {
    static const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    return theme;
}

void loadSheet(GtkCssProvider* provider, const std::string& css) {
    GError* error = nullptr;
    gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()), &error);
    if (error) {
        g_warning("theme stylesheet: %s", error->message);
        g_error_free(error);
    }
}

// A provider on the default screen with this sheet, created on first use. Scoped
// sheets sit one step above the screen-wide one: between providers of equal
// priority the order of creation, not specificity, would decide. A new one is
// filled before it is added: every widget restyles once, not twice; a sheet it
// already holds is not loaded again.
void loadScreenSheet(GtkCssProvider*& slot, guint priority, std::string css) {
    // The text each provider holds: the same text again would restyle every widget for nothing.
    static auto* loaded = new std::map<GtkCssProvider*, std::string>();
    if (slot) {
        auto& held = (*loaded)[slot];
        if (held == css) return;
        loadSheet(slot, css);
        held = std::move(css);
        return;
    }
    slot = gtk_css_provider_new();
    loadSheet(slot, css);
    (*loaded)[slot] = std::move(css);
    if (GdkScreen* screen = gdk_screen_get_default()) {
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(slot), priority);
    }
}

}  // namespace

void provideAppTheme(Gtk::Widget& root, const AppThemeData& theme) {
    engine::ui::provideScopedIfChanged(root, appThemeKey, theme);
}

const AppThemeData& appThemeOf(const Gtk::Widget& widget) {
    if (const auto* theme = engine::ui::lookupScoped(widget, appThemeKey)) return *theme;
    return themeForNewWidgets ? *themeForNewWidgets : fallbackTheme();
}

AppThemeForNewWidgets::AppThemeForNewWidgets(const AppThemeData& theme)
    : theme_(theme), previous_(std::exchange(themeForNewWidgets, &theme_)) {}

AppThemeForNewWidgets::~AppThemeForNewWidgets() { themeForNewWidgets = previous_; }

engine::Subscription listenAppTheme(const Gtk::Widget& widget, std::function<void(const AppThemeData&)> callback) {
    return engine::ui::listenScoped(widget, appThemeKey, std::move(callback));
}

AppSemanticColors semanticColors(const Gtk::Widget& widget) { return semanticColors(appThemeOf(widget)); }
AppAgentUiColors agentUiColors(const Gtk::Widget& widget) { return agentUiColors(appThemeOf(widget)); }
std::shared_ptr<const AppDecorations> dec(const Gtk::Widget& widget) { return dec(appThemeOf(widget)); }

void installAppTheme(const AppThemeData& theme) {
    static GtkCssProvider* provider = nullptr;
    loadScreenSheet(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION, themeStylesheet(theme));
    setThemeRoleStylesheet(themeRoleStylesheet(theme).c_str());
}

void loadScopedAppTheme(const AppThemeData& theme, const std::string& styleClass) {
    static std::map<std::string, GtkCssProvider*> providers;
    // The theme each class's sheet was made from: the same theme again makes the same text.
    static auto* themes = new std::map<std::string, AppThemeData>();
    if (auto known = themes->find(styleClass); known != themes->end() && known->second == theme) return;
    loadScreenSheet(providers[styleClass], GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1,
                    themeStylesheet(theme, styleClass));
    themes->insert_or_assign(styleClass, theme);
}

void applyScopedAppTheme(Gtk::Widget& root, const AppThemeData& theme, const std::string& styleClass) {
    loadScopedAppTheme(theme, styleClass);
    gtk_style_context_add_class(gtk_widget_get_style_context(root.gobj()), styleClass.c_str());
    provideAppTheme(root, theme);
}

void setOwnStylesheet(Gtk::Widget& widget, const char* slot, const std::string& css) {
    const Glib::Quark key(slot);
    auto* provider = static_cast<Gtk::CssProvider*>(widget.get_data(key));
    if (!provider) {
        auto created = Gtk::CssProvider::create();
        widget.get_style_context()->add_provider(created, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        provider = created.get();
        provider->reference();
        widget.set_data(key, provider, [](void* p) { static_cast<Gtk::CssProvider*>(p)->unreference(); });
    }
    provider->load_from_data(css);
}

void setSharedStylesheet(Gtk::Widget& widget, const char* slot, const std::string& css) {
    // Never freed: the providers last as long as the display.
    static auto* parsed = new std::unordered_map<std::string, Glib::RefPtr<Gtk::CssProvider>>();
    // Its own key, apart from the slot's own sheet.
    const Glib::Quark key(std::string("shared-sheet:") + slot);
    auto* held = static_cast<Gtk::CssProvider*>(widget.get_data(key));
    Gtk::CssProvider* wanted = nullptr;
    if (!css.empty()) {
        auto& sheet = (*parsed)[css];
        if (!sheet) {
            sheet = Gtk::CssProvider::create();
            sheet->load_from_data(css);
        }
        wanted = sheet.get();
    }
    if (held == wanted) return;
    GtkStyleContext* context = widget.get_style_context()->gobj();
    if (held) gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(held->gobj()));
    if (wanted) {
        gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(wanted->gobj()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    // The table holds the providers: the widget only remembers which it has.
    widget.set_data(key, wanted);
}

}  // namespace vondi
