/*
 * Draws the top bar as a single row that is emptied and built again when something it shows
 * changes. Theme, page actions, location and layout width each record their new state and ask for
 * a rebuild, and requests made in the same loop turn end in one idle callback. Preferences are the
 * exception: they set the background gradient directly. Callers see a plain widget and two free
 * functions, one that makes the bar and one that passes it new arguments.
 */
#include "app/core/navigation/unified_app_bar.h"

#include "app/core/chrome_foreground.h"
#include "app/core/navigation/module_mount.h"

#include "app/core/build_context_extensions.h"
#include "app/core/navigation/chrome_style.h"
#include "app/core/notifications/system_notification_menu.h"
#include "app/core/ui_preferences_controller.h"
#include "app/core/widgets/quillory_logo.h"
#include "app/services/providers/route_providers.h"
#include "engine/router/router_view.h"
#include "engine/ui/view.h"
#include "ovrin/src/ovrin_navigation.h"
#include "vondi_common/config/config.h"
#include "vondi_common/theme/appearance/chrome_gradient_surface.h"
#include "vondi_common/theme/theme_scope.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <utility>

namespace quillory {

namespace {

constexpr int kAppBarHeight = 64;
constexpr char32_t kLucideMenu = 57621;

// The -1 leaves the height to the row. With width 0 the same box serves as the stretching spacer.
Gtk::Widget* gap(int width) {
    auto* box = Gtk::manage(new Gtk::Box());
    box->set_size_request(width, -1);
    box->show();
    return box;
}

// Says the run talks to a service on this machine, not a deployment.
Gtk::Widget* localServiceChip(const std::string& name) {
    auto* chip = Gtk::manage(new Gtk::Label(name));
    chip->set_name("unified_app_bar_local_service");
    chip->set_valign(Gtk::ALIGN_CENTER);
    chip->set_tooltip_text("This run uses a service on this machine with a demo estate, not a deployment");
    vondi::setOwnStylesheet(*chip, "local-service-chip",
                            "label { color: #FFFFFF; background-color: rgba(0, 0, 0, 0.28); border-radius: 12px;"
                            " padding: 3px 10px; font-size: 12px; font-weight: 600; }");
    chip->show();
    return chip;
}

// The row and the background are members that live as long as the bar; rebuilding replaces just
// the row's children.
class UnifiedAppBar : public engine::ui::View<Gtk::Box> {
public:
    UnifiedAppBar(const engine::Ref& ref, UnifiedAppBarArgs args)
        : View(ref, Gtk::ORIENTATION_HORIZONTAL), args_(std::move(args)) {
        set_name("unified_app_bar");
        set_size_request(-1, kAppBarHeight);
        set_hexpand(true);
        set_vexpand(false);
        row_.set_name("unified_app_bar_row");
        row_.set_valign(Gtk::ALIGN_CENTER);
        row_.set_vexpand(true);
        row_.set_margin_end(8);
        // The coloured surface stays hidden until a rebuild finds the theme ready. The bar itself
        // is shown, so it takes its height from the start and the screen below does not jump.
        background_.surface().hide();
        show();
    }
    // The idle callback captures this bar, so one still waiting must be cancelled or it would run
    // on a destroyed object.
    ~UnifiedAppBar() override { pendingLayout_.disconnect(); }

    void setArgs(UnifiedAppBarArgs args) {
        // Both comparisons have to come before the move, which overwrites the old arguments.
        const bool locationChanged = args.location != args_.location;
        const bool backChanged = args.showBackButton != args_.showBackButton;
        args_ = std::move(args);
        // Page actions are published per location, so a new location needs a new subscription.
        // Before mounting there is none to replace; onMount subscribes with whatever location is
        // current by then.
        if (locationChanged && mounted_) listenToPageActions();
        // The row's buttons read the callbacks when pressed; the same route
        // again keeps the row, and any menu opened from it. A module's bar
        // follows the query as well, which the path does not show.
        if (locationChanged || backChanged || isOvrinLocation(locationPath(args_.location))) scheduleRebuild();
    }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override {
        View::on_size_allocate(allocation);
        // Compares with the layout used by the last rebuild, so resizing schedules work just when
        // it crosses the narrow limit. The rebuild stores the new value, which stops later
        // allocations from asking again.
        if (mounted_ && mobile_ != BuildContextExtensions::isMobile(*this)) scheduleRebuild();
    }

private:
    void onMount() override {
        // Set before the subscriptions, because they fire at once and scheduleRebuild ignores
        // calls made before mounting.
        mounted_ = true;
        ensureChromeStylesheet(*this);
        listen(
            themeControllerProvider,
            [this](const engine::AsyncValue<ThemeSettings>& theme) {
                // A reload over settings (a theme change being saved) keeps the bar.
                themeReady_ = theme.when([](const ThemeSettings&) { return true; },
                                         [](const std::exception_ptr&) { return false; }, [] { return false; });
                scheduleRebuild();
            },
            {.fireImmediately = true});
        listen(
            uiPreferencesControllerProvider,
            [this](const engine::AsyncValue<AppUIPreferences>& state) {
                const AppUIPreferences* stored = state.valueOrNull();
                // Until preferences have a value, the default gradient is used. No row rebuild is
                // needed, since the gradient belongs to the background.
                background_.setGradient(getActiveGradient(stored ? *stored : AppUIPreferences::defaults()));
            },
            {.fireImmediately = true});
        listenToPageActions();
        // The subscriptions above have already queued a rebuild; this one fills the bar right away
        // and cancels the queued one.
        rebuild();
    }

    void listenToPageActions() {
        // The old subscription is closed first, so a late change for the previous location cannot
        // overwrite the new one's actions. The new one fires at once and replaces the stored list
        // even when it is empty.
        pageActions_.close();
        pageActions_ = listen(
            pageActionsProvider(args_.location),
            [this](const std::vector<PageAction>& actions) {
                actions_ = actions;
                scheduleRebuild();
            },
            {.fireImmediately = true});
    }

    // Changes arrive from clicks on the bar's own buttons and from GTK's
    // layout: the row is rebuilt once, on the loop's next turn, never inside them.
    void scheduleRebuild() {
        // A live connection means that a rebuild is already waiting. If the theme and the actions
        // change in the same turn, the second call returns here and one rebuild shows both.
        if (!mounted_ || pendingLayout_.connected()) return;
        pendingLayout_ = Glib::signal_idle().connect([this] {
            // Cleared before rebuilding, so a change arriving during the rebuild can queue
            // another. Returning false makes the callback run once.
            pendingLayout_ = sigc::connection();
            rebuild();
            return false;
        });
    }

    void clearRow() {
        // The children come as a separate list, so removing them while looping is fine. They are
        // deleted too, so no member may keep a pointer to a row widget from one rebuild to the
        // next.
        for (Gtk::Widget* child : row_.get_children()) {
            row_.remove(*child);
            delete child;
        }
    }

    // The whole row again: the bar's parts depend on one another (the
    // logo's gap on the back button, the logo on the module and the width).
    void rebuild() {
        if (!mounted_) return;
        // This run already covers whatever a waiting rebuild would have shown.
        pendingLayout_.disconnect();
        // Measured once and used for the whole row, so its parts cannot disagree about the layout.
        mobile_ = BuildContextExtensions::isMobile(*this);
        clearRow();
        // While the theme loads or after it failed: an empty bar of the same height.
        background_.surface().set_visible(themeReady_);
        if (!themeReady_) return;

        row_.set_margin_start(mobile_ ? 8 : 24);
        const std::string path = locationPath(args_.location);
        const bool module = isOvrinLocation(path);

        // A narrow bar has a leading button in both cases, back or menu. A wide one has a button
        // just for back.
        if (mobile_) {
            if (args_.showBackButton) {
                row_.pack_start(*leadingButton("arrow_back", "unified_app_bar_back", "Back", [this] { goBack(); }),
                                Gtk::PACK_SHRINK);
            } else {
                auto* menuIcon = chromeLucideIcon(kLucideMenu, 20);
                addStyleClass(*menuIcon, kChromeForeground);
                row_.pack_start(*chromeIconButton(menuIcon, "unified_app_bar_menu", "Menu",
                                                  [this] {
                                                      // Read from the arguments at the press, so a
                                                      // callback replaced by setArgs takes effect without
                                                      // a rebuild; an empty one does nothing.
                                                      if (args_.openDrawer) args_.openDrawer();
                                                  },
                                                  40),
                                Gtk::PACK_SHRINK);
            }
        } else if (args_.showBackButton) {
            row_.pack_start(*leadingButton("arrow_back", "unified_app_bar_back", "Back", [this] { goBack(); }),
                            Gtk::PACK_SHRINK);
        }

        // Wide bars show the logo in every case. Narrow ones show it when there is neither a back
        // button nor a module: on "/dashboard" it follows the menu button, while inside a module
        // the heading takes its place.
        const bool showLogo = !(mobile_ && (args_.showBackButton || module));
        if (showLogo) {
            if (!mobile_ && args_.showBackButton) row_.pack_start(*gap(8), Gtk::PACK_SHRINK);
            auto* logo = makeQuilloryLogo(containerRef());
            logo->set_valign(Gtk::ALIGN_CENTER);
            row_.pack_start(*logo, Gtk::PACK_SHRINK);
        }
        // An empty name means no local service, and then neither the chip nor its gap is added.
        if (const std::string& local = vondi::Config::localServiceName(); !local.empty()) {
            row_.pack_start(*gap(12), Gtk::PACK_SHRINK);
            row_.pack_start(*localServiceChip(local), Gtk::PACK_SHRINK);
        }

        if (module) {
            row_.pack_start(*gap(mobile_ ? 4 : 16), Gtk::PACK_SHRINK);
            const std::string uri = moduleUri(path);
            if (mobile_) {
                auto* heading = Gtk::manage(new Gtk::Label(ovrin::ovrinHeadingForUri(uri)));
                heading->set_name("unified_app_bar_module_heading");
                // Lets the heading shrink with the window instead of demanding its full text
                // width.
                heading->set_ellipsize(Pango::ELLIPSIZE_END);
                heading->set_single_line_mode(true);
                heading->set_xalign(0);
                addStyleClass(*heading, kChromeForeground);
                addStyleClass(*heading, "chrome-module-heading");
                heading->show();
                row_.pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
            } else {
                ovrin::OvrinEmbeddedMenuBarArgs bar;
                bar.config = ovrinConfig();
                bar.uri = uri;
                auto* menuBar = ovrin::makeOvrinEmbeddedMenuBar(containerRef(), std::move(bar));
                menuBar->set_valign(Gtk::ALIGN_CENTER);
                row_.pack_start(*menuBar, Gtk::PACK_SHRINK);
            }
        }

        // Pushes what follows to the right end.
        auto* spacer = gap(0);
        spacer->set_hexpand(true);
        row_.pack_start(*spacer, Gtk::PACK_EXPAND_WIDGET);

        if (!actions_.empty()) {
            row_.pack_start(*gap(16), Gtk::PACK_SHRINK);
            auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
            actions->set_name("unified_app_bar_actions");
            for (const PageAction& action : actions_) {
                actions->pack_start(*actionView(action), Gtk::PACK_SHRINK);
                // A narrow bar has room for one action, so the first in the published order is the
                // one that stays.
                if (mobile_) break;
            }
            actions->show();
            row_.pack_start(*actions, Gtk::PACK_SHRINK);
            if (mobile_) row_.pack_start(*gap(8), Gtk::PACK_SHRINK);
        }

        auto* notifications = namedSlot("system_notification_menu_button_slot");
        // Keeps a show_all on a parent from revealing the slot in a wide window. The slot is added
        // in both layouts, but the bell inside it is built just for narrow ones.
        notifications->set_no_show_all(true);
        notifications->set_visible(mobile_);
        if (mobile_) {
            // Narrow windows have no utility row: the bell opens the dialog instead of the pop-over.
            auto* bell = makeSystemNotificationMenuButton(containerRef(), chromeForeground(*this), true);
            static_cast<Gtk::Box*>(notifications)->pack_start(*bell, Gtk::PACK_SHRINK);
        }
        row_.pack_start(*notifications, Gtk::PACK_SHRINK);
        row_.show();
    }

    Gtk::Button* leadingButton(const char* icon, const std::string& name, const std::string& tooltip,
                               std::function<void()> onPressed) {
        auto* glyph = chromeMaterialIcon(icon, 20);
        addStyleClass(*glyph, kChromeForeground);
        return chromeIconButton(glyph, name, tooltip, std::move(onPressed), 40);
    }

    // An icon action is redrawn white at 16 px, keeping its icon, press
    // action, tooltip and name; any other view is shown as it comes.
    Gtk::Widget* actionView(const PageAction& action) {
        // A custom view is a plain GTK widget, wrapped here and handed to the row to manage. If
        // the action has no builder, or the builder returns null, the icon button below is used.
        if (action.build) {
            if (GtkWidget* built = action.build()) {
                auto* view = Gtk::manage(Glib::wrap(built));
                view->show();
                return view;
            }
        }
        auto* glyph = chromeMaterialIcon(action.materialIcon, 16);
        addStyleClass(*glyph, kChromeForeground);
        return chromeIconButton(glyph, action.name, action.tooltip, action.onPressed, 36);
    }

    // Adds back the query that the path lacks. With the path "/ovrin/a" and the router at
    // "/ovrin/a?x=1", the result is "/ovrin/a?x=1". If there is no router, or it is already at
    // another path, the plain path is returned, so the bar never picks up another page's query.
    std::string moduleUri(const std::string& path) const {
        if (auto router = engine::routerOf(*this); router && locationPath(router->location()) == path) {
            return router->location();
        }
        return path;
    }

    void goBack() {
        // A given back action replaces the default entirely, with no pop after it. Otherwise the
        // router pops if it has history, and the dashboard is the way out of a page opened
        // directly. Without a router the press does nothing.
        if (args_.backAction) {
            args_.backAction();
            return;
        }
        auto router = engine::routerOf(*this);
        if (!router) return;
        if (router->canPop()) {
            router->pop();
        } else {
            router->go("/dashboard");
        }
    }

    UnifiedAppBarArgs args_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
    // Must stay declared after the row, which its initializer uses: members are built in
    // declaration order. It starts with the default gradient until the preferences listener sets
    // one.
    ChromeBackground background_{*this, row_, getActiveGradient(AppUIPreferences::defaults())};
    // The latest list is kept here, so a rebuild caused by the theme or the width can draw the
    // buttons without asking the provider again.
    std::vector<PageAction> actions_;
    engine::ListenerHandle pageActions_;
    sigc::connection pendingLayout_;
    bool mounted_ = false;
    bool themeReady_ = false;
    // The layout of the last rebuild, not the current width; on_size_allocate relies on that
    // difference.
    bool mobile_ = false;
};

}  // namespace

Gtk::Widget* makeUnifiedAppBar(const engine::Ref& ref, UnifiedAppBarArgs args) {
    return Gtk::manage(new UnifiedAppBar(ref, std::move(args)));
}

void setUnifiedAppBarArgs(Gtk::Widget& appBar, UnifiedAppBarArgs args) {
    // The bar's class is private to this source, so callers hold a plain widget and the cast finds
    // the bar again. The cast gives null for any other widget, and the arguments are then dropped.
    if (auto* bar = dynamic_cast<UnifiedAppBar*>(&appBar)) bar->setArgs(std::move(args));
}

}  // namespace quillory
