/*
 * Builds the drawer's widgets once, in the constructor, and fills them after mounting, when
 * listeners bring in the signed-in user, the gradient, the ticket check and the theme. Router
 * changes take a second path: one idle callback marks the rows that match the current path and
 * shows, rebuilds or hides the module's sections. Taps run the other way, from a row to the router
 * and the shell's close callback. Closing may destroy the drawer, so the methods that close it
 * copy what they still need into locals first.
 */
#include "app/core/navigation/mobile_navigation_menu.h"

#include "app/core/chrome_foreground.h"
#include "app/core/navigation/module_mount.h"

#include "app/core/app_ui_preferences.h"
#include "app/core/appearance/appearance_quick_picker.h"
#include "app/core/build_context_extensions.h"
#include "app/core/navigation/global_utility_actions.h"
#include "app/core/navigation/navigation_items.h"
#include "app/core/notifications/system_notification_menu.h"
#include "app/core/ui_preferences_controller.h"
#include "app/core/widgets/calibration_onboarding_dot.h"
#include "app/services/providers/ticket_providers.h"
#include "engine/async/task_scope.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/ref.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "ovrin/src/ovrin_navigation.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <fmt/format.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

namespace {

constexpr int kAvatarSize = 64;
// Cuts at whichever of "?" and "#" comes first, so "/files?sort=name#top" gives "/files". The
// result is a view into the argument and lasts no longer than that text, which is why sync()
// copies it into a string.
std::string_view pathOfUri(std::string_view uri) {
    const auto end = uri.find_first_of("?#");
    return end == std::string_view::npos ? uri : uri.substr(0, end);
}

// The mask drops the alpha byte, so 0x801A2B3C gives "#1A2B3C"; opacity travels separately, in the
// alpha attribute of spanMarkup().
std::string hexRgb(vondi::Argb argb) { return fmt::format("#{:06X}", argb & 0xFFFFFFu); }

// Pango sizes are in 1024ths of a point; a logical pixel is three quarters of a point.
int pangoSize(double pixels) { return static_cast<int>(pixels * 768); }

// Markup for one line of text in a colour at an opacity.
std::string spanMarkup(const std::string& text, double pixels, int weight, vondi::Argb color, double opacity = 1.0) {
    // At 24 pixels the size is 18432, and an opacity of 0.8 is written as 80%. The text is escaped
    // because a name with "&" or "<" in it would otherwise be read as markup.
    return fmt::format(R"(<span size="{}" weight="{}" foreground="{}" alpha="{}%">{}</span>)", pangoSize(pixels),
                       weight, hexRgb(color), static_cast<int>(opacity * 100 + 0.5),
                       std::string(Glib::Markup::escape_text(text)));
}

// Wraps the C widget for gtkmm and marks it managed, so the container it is packed into decides
// how long it lives.
Gtk::Widget* managedIcon(const std::string& name, int size) {
    return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
}

// The header band: the active appearance gradient over its whole box.
class GradientBand : public Gtk::Box {
public:
    GradientBand() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) { set_app_paintable(true); }

    // An equal gradient returns early, so a preference change that leaves the colours alone causes
    // no redraw.
    void setGradient(vondi::LinearGradient gradient) {
        if (gradient == gradient_) return;
        gradient_ = std::move(gradient);
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The rectangle starts at 0,0 because GTK hands a widget a context already moved to its
        // own allocation.
        const vondi::PaintRect rect{0, 0, static_cast<double>(get_allocated_width()),
                                    static_cast<double>(get_allocated_height())};
        cr->rectangle(0, 0, rect.width, rect.height);
        vondi::fillWithGradient(cr->cobj(), gradient_, rect);
        // The base class draws the children, so it has to come after the fill; the other way round
        // the gradient would cover the avatar and the texts.
        return Gtk::Box::on_draw(cr);
    }

private:
    vondi::LinearGradient gradient_;
};

// The initials on on-primary at 30 % inside a rounded 64 px box with a 2 px border.
class InitialsBox : public Gtk::Box {
public:
    // The colour is fixed for the life of the box. A new colour needs a new box, which
    // showAvatar() makes.
    InitialsBox(const std::string& initials, vondi::Argb onPrimary) : onPrimary_(onPrimary) {
        set_name("drawer_avatar_initials");
        set_app_paintable(true);
        set_size_request(kAvatarSize, kAvatarSize);
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_markup(spanMarkup(initials, 24, 700, onPrimary));
        label->set_halign(Gtk::ALIGN_CENTER);
        label->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width(), h = get_allocated_height();
        // A 2 px stroke is centred on its path, so the path is inset by 1: in a 64 px box it runs
        // from 1 to 63 and the border covers 0 to 2 without being clipped. The corner radius
        // shrinks by the same 1.
        vondi::roundedRectPath(cr->cobj(), {1, 1, w - 2, h - 2}, vondi::AppShape::xl - 1);
        vondi::setSourceArgb(cr->cobj(), onPrimary_, 0.3);
        // Keeps the path after filling, because the stroke below uses it again.
        cr->fill_preserve();
        cr->set_line_width(2);
        cr->stroke();
        return Gtk::Box::on_draw(cr);
    }

private:
    vondi::Argb onPrimary_;
};

// One drawer row: leading icon and label, a flat button.
struct Entry {
    // These pointers own nothing: addEntry() makes the widgets managed, and they live as long as
    // the button stays in list_.
    Gtk::Button* button = nullptr;
    Gtk::Widget* icon = nullptr;
    Gtk::Label* label = nullptr;
    // The plain, unescaped label, kept so that markSelected() can rebuild the markup in the other
    // weight.
    std::string text;
};

// The constructor needs no provider data for the header: its texts, colours and avatar arrive
// through onMount(). By then caption_, tickets_ and destinations_ are set, and the listeners rely
// on that because they use them without a null check.
class MobileNavigationMenu : public engine::ui::View<Gtk::Box> {
public:
    MobileNavigationMenu(const engine::Ref& ref, std::function<void()> closeDrawer)
        : View(ref, Gtk::ORIENTATION_VERTICAL), closeDrawer_(std::move(closeDrawer)) {
        set_name("mobile_navigation_menu");
        set_size_request(304, -1);
        vondi::applyThemeRole(GTK_WIDGET(gobj()), vondi::ThemeRole::surface);
        buildHeader();
        buildEntries();
        show_all();
        // show_all() reveals every child, so these two are hidden after it. They appear later,
        // from showModuleSections() and from the ticket listener.
        moduleBox_.hide();
        tickets_.button->hide();
    }

    // The idle callback holds a bare this. Left connected, it would run sync() on a destroyed
    // drawer.
    ~MobileNavigationMenu() override { pendingSync_.disconnect(); }

private:
    void onMount() override {
        // Firing immediately delivers the state that already exists, so the header is filled on
        // mounting and not at the next change.
        listen(vondi::authControllerProvider, [this](const auto& state) { showUser(state); }, {.fireImmediately = true});
        listen(uiPreferencesControllerProvider, [this](const auto& state) { showGradient(state); },
               {.fireImmediately = true});
        // Present only once the check has completed with true.
        listen(ticketProjectFoundProvider,
               [this](const engine::AsyncValue<bool>& state) {
                   // Loading and failed checks count as not found, so the row stays hidden until
                   // there is a definite yes, and it disappears again if the check restarts.
                   const bool found = !state.isLoading() && !state.hasError() && state.hasValue() && state.value();
                   tickets_.button->set_visible(found);
               },
               {.fireImmediately = true});
        themeSubscription_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { restyle(); });
        attachToRouter();
        // On mounting, the drawer may not be under a router view yet. Each later change of its
        // ancestors tries again until a router is found; after that the first one is kept and no
        // second listener is added.
        signal_hierarchy_changed().connect([this](Gtk::Widget*) {
            if (!router_) attachToRouter();
        });
    }

    // The router of the view the drawer is shown under; its location drives the entries.
    void attachToRouter() {
        router_ = engine::routerOf(*this);
        if (!router_) return;
        // The listener hears about later changes, so the location that is already current needs
        // the direct sync() below.
        routerSubscription_ = router_->addListener([this] { scheduleSync(); });
        sync();
    }

    // Router changes arrive inside the handlers of the drawer's own rows: the
    // module's section list is replaced only once they have returned.
    void scheduleSync() {
        // Several router changes before the next idle moment share one callback. Nothing is lost
        // by that, since sync() reads the location when it runs and not when it was scheduled.
        if (pendingSync_.connected()) return;
        pendingSync_ = Glib::signal_idle().connect([this] {
            sync();
            // False makes the callback run once and then disconnects it, which lets the next
            // scheduleSync() through.
            return false;
        });
    }

    void sync() {
        // Before a router is found there is no location, and the rows keep their unselected look.
        if (!router_) return;
        const std::string uri = router_->location();
        // The rows are compared with the bare path, while the module's sections get the full uri.
        // At "/ovrin/projects?tab=2" the Projects row matches "/ovrin/projects" and the sections
        // still see the query.
        const std::string location(pathOfUri(uri));
        const auto& items = globalNavigationItems();
        // Pairs rows with items by index. This holds because buildEntries() adds one row per item
        // from the same list, in the same order, and that list stays the same for the whole run.
        for (std::size_t i = 0; i < items.size(); ++i) markSelected(destinations_[i], navItemSelected(items[i], location));
        markSelected(tickets_, location.starts_with("/tickets"));
        showModuleSections(isOvrinLocation(location) ? std::optional<std::string>(uri) : std::nullopt);
    }

    void showModuleSections(const std::optional<std::string>& uri) {
        if (!uri) {
            moduleBox_.hide();
            // Forgetting the uri makes the next visit build fresh sections, even at the same
            // address. The old widget stays in the hidden box until then.
            moduleUri_.reset();
            return;
        }
        // The same uri keeps the existing sections; a change in the query alone is enough to
        // rebuild them.
        if (uri != moduleUri_) {
            moduleUri_ = uri;
            // Deleting takes it out of the box; removing alone would keep it (and its listeners) alive.
            delete moduleSections_;
            moduleSections_ = makeModuleSections(*uri);
            moduleBox_.pack_start(*moduleSections_, Gtk::PACK_SHRINK);
            // pack_start() appends, which would put the sections below the divider and the caption
            // already in the box.
            moduleBox_.reorder_child(*moduleSections_, 0);
        }
        moduleBox_.show();
    }

    Gtk::Widget* makeModuleSections(const std::string& uri) {
        // The callback given to the module holds a copy of closeDrawer_ and not the drawer itself,
        // so it does not depend on the drawer still being there.
        auto* sections = ovrin::makeOvrinNavSections(
            ref(), {.config = ovrinConfig(),
                    .uri = uri,
                    .heading = std::string("OVRIN"),
                    .showUtilityLinks = false,
                    .emphasizedHeading = true,
                    .afterNavigate = [close = closeDrawer_] {
                        if (close) close();
                    }});
        // The constructor's show_all() has usually run long before, so a widget made now has to be
        // shown by itself.
        sections->show();
        return sections;
    }

    void buildHeader() {
        header_.set_name("mobile_navigation_header");
        header_.set_margin_bottom(8);
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        inner->set_margin_start(16);
        inner->set_margin_end(16);
        inner->set_margin_top(24);
        inner->set_margin_bottom(16);
        // Stays empty until restyle() reaches showAvatar(). The fixed size reserves the place, so
        // the texts below do not move when the picture arrives.
        avatarHolder_.set_halign(Gtk::ALIGN_START);
        avatarHolder_.set_size_request(kAvatarSize, kAvatarSize);
        avatarHolder_.set_margin_bottom(8);
        inner->pack_start(avatarHolder_, Gtk::PACK_SHRINK);
        name_.set_name("mobile_navigation_user_name");
        email_.set_name("mobile_navigation_user_email");
        for (Gtk::Label* label : {&name_, &email_}) {
            label->set_xalign(0);
            // Ellipsizing lets a long name or address shrink to the drawer's width; without it the
            // label would ask for its full length and widen the drawer.
            label->set_ellipsize(Pango::ELLIPSIZE_END);
            label->set_lines(1);
            inner->pack_start(*label, Gtk::PACK_SHRINK);
        }
        header_.pack_start(*inner, Gtk::PACK_SHRINK);
        pack_start(header_, Gtk::PACK_SHRINK);
    }

    void buildEntries() {
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        // Only the list scrolls, and only vertically, so the header stays in view when the window
        // is too low for all rows.
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        list_.set_name("mobile_navigation_entries");
        scroller->add(list_);
        pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

        // The module's sections go first, above the divider and the caption.
        moduleBox_.set_name("mobile_navigation_module");
        auto* caption = Gtk::manage(new Gtk::Label());
        caption->set_name("mobile_navigation_caption");
        caption->set_xalign(0);
        caption->set_margin_start(16);
        caption->set_margin_top(8);
        caption->set_margin_bottom(4);
        // The text is set in restyle(), because its size and weight come from the theme.
        caption_ = caption;
        vondi::applyThemeRole(GTK_WIDGET(caption->gobj()), vondi::ThemeRole::onSurfaceVariant);
        moduleBox_.pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
        moduleBox_.pack_start(*caption, Gtk::PACK_SHRINK);
        list_.pack_start(moduleBox_, Gtk::PACK_SHRINK);

        // The drawer's destinations are the side navigation's, item for item.
        for (const GlobalNavItem& item : globalNavigationItems()) {
            // The order of these calls matters twice: it is the order on screen, and it gives each
            // row the index that sync() uses. The route is captured by value, so the handler does
            // not refer back to the loop's item.
            destinations_.push_back(addEntry("mobile_navigation_item_" + item.route, item.icon, item.label,
                                             [this, route = item.route] { goThenClose(route); }));
        }
        tickets_ = addEntry("mobile_navigation_tickets", "confirmation_num_outlined", "My Tickets",
                            [this] { goThenClose("/tickets"); });
        addEntry("mobile_navigation_wiki", "menu_book_outlined", "Wiki", [this] {
            closeDrawerNow();
            // Outlives the drawer: nothing of it is touched.
            engine::unawaited(openHelpWiki());
        });
        auto* notifications = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        notifications->set_name("system_notification_drawer_tile_slot");
        notifications->pack_start(*makeSystemNotificationDrawerTile(containerRef(), closeDrawer_), Gtk::PACK_SHRINK);
        list_.pack_start(*notifications, Gtk::PACK_SHRINK);
        list_.pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
        addEntry("mobile_navigation_profile", "person_outline", "Profile Settings",
                 [this] { goThenClose("/settings/profile"); });
        // The dot is put around the icon through the last argument, so the row is otherwise built
        // like the others.
        addEntry("mobile_navigation_settings", "settings_outlined", "Settings", [this] { goThenClose("/settings"); },
                 [this](Gtk::Widget* icon) { return makeCalibrationOnboardingDot(ref(), icon); });
        addEntry("mobile_navigation_appearance", "palette_outlined", "Appearance", [this] { openAppearance(); });
        list_.pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
        // signOut() is a coroutine, and spawn() ties it to this view: its remaining steps run only
        // while the drawer exists.
        signOut_ = addEntry("mobile_navigation_sign_out", "logout", "Sign Out", [this] { spawn(signOut()); });
        vondi::applyThemeRole(GTK_WIDGET(signOut_.icon->gobj()), vondi::ThemeRole::error);
        vondi::applyThemeRole(GTK_WIDGET(signOut_.label->gobj()), vondi::ThemeRole::error);
    }

    // wrapIcon puts something around the leading icon (the calibration dot).
    Entry addEntry(const std::string& name, const std::string& icon, const std::string& text,
                   std::function<void()> onTap, std::function<Gtk::Widget*(Gtk::Widget*)> wrapIcon = {}) {
        // Appends a row to list_ at once, so the order of calls is the order on screen. The
        // returned pointers matter just for rows that are restyled later; other callers drop them.
        Entry entry;
        entry.text = text;
        entry.button = Gtk::manage(new Gtk::Button());
        entry.button->set_name(name);
        entry.button->set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
        row->set_margin_start(8);
        row->set_margin_top(6);
        row->set_margin_bottom(6);
        entry.icon = managedIcon(icon, 24);
        // The wrapper's result goes into the row, but entry.icon keeps pointing at the icon
        // itself, so theme roles are applied to the icon and not to what surrounds it.
        row->pack_start(wrapIcon ? *wrapIcon(entry.icon) : *entry.icon, Gtk::PACK_SHRINK);
        entry.label = Gtk::manage(new Gtk::Label());
        entry.label->set_xalign(0);
        entry.label->set_markup(labelMarkup(text, false));
        row->pack_start(*entry.label, Gtk::PACK_EXPAND_WIDGET);
        entry.button->add(*row);
        entry.button->signal_clicked().connect(std::move(onTap));
        list_.pack_start(*entry.button, Gtk::PACK_SHRINK);
        return entry;
    }

    // Selection shows in the weight, 600 against 400. The text is escaped here, so callers pass it
    // plain.
    static std::string labelMarkup(const std::string& text, bool selected) {
        return fmt::format(R"(<span weight="{}">{}</span>)", selected ? 600 : 400,
                           std::string(Glib::Markup::escape_text(text)));
    }

    void markSelected(Entry& entry, bool selected) {
        auto style = entry.button->get_style_context();
        // The style class doubles as the record of the row's state. A row that already has the
        // wanted state returns here, so a sync touches just the rows that change.
        if (style->has_class("selected") == selected) return;
        if (selected) {
            style->add_class("selected");
            vondi::applyThemeRole(GTK_WIDGET(entry.icon->gobj()), vondi::ThemeRole::primary);
        } else {
            style->remove_class("selected");
            // Removing the role's class undoes applyThemeRole(), and the icon goes back to the
            // colour it inherits.
            entry.icon->get_style_context()->remove_class(vondi::themeRoleClass(vondi::ThemeRole::primary));
        }
        entry.label->set_markup(labelMarkup(entry.text, selected));
    }

    // Navigates, then closes: the drawer may be gone once it has closed.
    void goThenClose(const std::string& route) {
        // Both are copied because go() or close() may destroy the drawer; after these two lines no
        // member is read.
        auto router = router_;
        auto close = closeDrawer_;
        if (router) router->go(route);
        if (close) close();
    }

    void closeDrawerNow() {
        // The local copy keeps the function alive during its own call, even if that call destroys
        // the drawer and closeDrawer_ with it.
        auto close = closeDrawer_;
        if (close) close();
    }

    void openAppearance() {
        // The dialog belongs to the overlay layer above the drawer, which outlives it.
        Gtk::Widget* layer = engine::ui::OverlayLayer::of(*this);
        // Taken before closing, like the layer, because both are reached through the drawer.
        const engine::Ref containerRef = this->containerRef();
        closeDrawerNow();
        // Without an overlay layer above the drawer, the row just closes it.
        if (layer) showMobileAppearanceDialog(containerRef, *layer);
    }

    // Copies the router, the callback and the controller before the first suspension. A failure
    // shows a toast, closes the drawer and leaves the route alone; success closes it and goes to
    // "/login".
    engine::Future<void> signOut() {
        auto router = router_;
        auto close = closeDrawer_;
        auto auth = read(vondi::authControllerProvider.notifier());
        std::exception_ptr failure;
        try {
            // The sign-out finishes even when the drawer goes meanwhile.
            co_await engine::outlivingTheCaller(auth->signOut());
        } catch (...) {
            // C++ does not allow co_await inside a handler, and storing the exception also keeps
            // the error handling in one place, after the try block.
            failure = std::current_exception();
        }
        // Resumed only while the drawer is still there.
        if (failure) {
            // The toast finds its place through this widget, so it is raised before the drawer
            // closes.
            BuildContextExtensions::showErrorToast(*this, "Failed to sign out: " + vondi::errorText(failure));
            if (close) close();
            co_return;
        }
        if (close) close();
        if (router) router->go("/login");
    }

    void showUser(const engine::AsyncValue<vondi::UserPtr>& state) {
        const vondi::UserPtr* value = state.valueOrNull();
        // A state without a value clears the user, and the header then falls back to "User", the
        // initial "U" and an empty address.
        user_ = value ? *value : nullptr;
        restyle();
    }

    void showGradient(const engine::AsyncValue<AppUIPreferences>& state) {
        const AppUIPreferences* preferences = state.valueOrNull();
        // Until preferences are available the default appearance is painted, so the band has a
        // gradient from the first listener call on.
        header_.setGradient(getActiveGradient(preferences ? *preferences : AppUIPreferences::defaults()));
    }

    // The header's texts and avatar and the caption, in the theme's colours.
    void restyle() {
        const auto& theme = vondi::appThemeOf(*this);
        // On the header's gradient, which the theme does not paint.
        const vondi::Argb onPrimary = chromeForeground(*this);
        std::optional<std::string> name = user_ ? user_->name() : std::nullopt;
        // An empty name is treated like a missing one: the label reads "User", while the initials
        // are made from the empty string and become "U", not the first letters of the fallback.
        if (name && name->empty()) name.reset();
        name_.set_markup(spanMarkup(name.value_or("User"), 18, 700, onPrimary));
        const std::string email = user_ && user_->email ? *user_->email : std::string();
        email_.set_markup(spanMarkup(email, 14, 400, onPrimary, 0.8));
        // Letter spacing is in 1024ths of a point: 1.4 pixels are 1.4 * 0.75 * 1024 = 1075.2, cut
        // to 1075. Without a theme size, 11 pixels give 8448.
        caption_->set_markup(fmt::format(R"(<span size="{}" weight="{}" letter_spacing="{}">QUILLORY</span>)",
                                         pangoSize(theme.textTheme.labelSmall.fontSize.value_or(11)),
                                         theme.textTheme.labelSmall.fontWeight.value_or(500),
                                         static_cast<int>(1.4 * 0.75 * 1024)));
        showAvatar(userInitials(name.value_or("")), onPrimary);
    }

    void showAvatar(const std::string& initials, vondi::Argb onPrimary) {
        const std::optional<vondi::S3Object> avatar = user_ ? user_->avatar : std::nullopt;
        const std::string key = avatar ? "drawer_avatar_" + avatar->id : std::string();
        // Everything that affects the picture goes into one string, for example "|AL|FFFFFFFF" for
        // a user without an avatar. An equal string means nothing to do, so a theme change that
        // keeps the colour does not reload the image. The first call gets through because
        // avatarState_ starts empty and this string has at least its two bars.
        const std::string shownState = fmt::format("{}|{}|{:08X}", key, initials, onPrimary);
        if (shownState == avatarState_) return;
        avatarState_ = shownState;
        // get_children() returns a separate list, so deleting the children does not disturb the
        // loop.
        for (Gtk::Widget* child : avatarHolder_.get_children()) delete child;
        // Captures copies, since the image may call this after showAvatar() has returned. It
        // serves as placeholder, as error view and as the whole avatar when there is no picture.
        auto initialsBox = [initials, onPrimary]() -> Gtk::Widget* {
            return Gtk::manage(new InitialsBox(initials, onPrimary));
        };
        Gtk::Widget* shown = nullptr;
        if (avatar) {
            auto* image = Gtk::manage(new vondi::CachedS3Image({.s3Object = avatar,
                                                                .width = kAvatarSize,
                                                                .height = kAvatarSize,
                                                                .fit = vondi::ImageFit::cover,
                                                                .placeholder = initialsBox,
                                                                .errorView = initialsBox,
                                                                .borderRadius = vondi::AppShape::xlBorder}));
            image->set_name(key);
            shown = image;
        } else {
            shown = initialsBox();
        }
        shown->set_size_request(kAvatarSize, kAvatarSize);
        avatarHolder_.pack_start(*shown, Gtk::PACK_SHRINK);
        // The holder is already visible, but a child added after the constructor's show_all()
        // starts hidden.
        shown->show();
    }

    std::function<void()> closeDrawer_;
    // Null until attachToRouter() finds one. Shared, so the copies taken in goThenClose() and
    // signOut() outlast the drawer.
    std::shared_ptr<engine::Router> router_;
    engine::Subscription routerSubscription_;
    engine::Subscription themeSubscription_;
    sigc::connection pendingSync_;
    vondi::UserPtr user_;

    GradientBand header_;
    Gtk::Box avatarHolder_;
    std::string avatarState_;
    Gtk::Label name_;
    Gtk::Label email_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box moduleBox_{Gtk::ORIENTATION_VERTICAL};
    // Null before the first visit to the module. Afterwards it may point to sections left over in
    // the hidden box, which the next rebuild deletes.
    Gtk::Widget* moduleSections_ = nullptr;
    // The uri moduleSections_ was built for; empty while the location is outside the module.
    std::optional<std::string> moduleUri_;
    Gtk::Label* caption_ = nullptr;
    // Parallel to globalNavigationItems(), index for index.
    std::vector<Entry> destinations_;
    Entry tickets_;
    Entry signOut_;
};

}  // namespace

// The result is managed, so the container it is added to takes over its lifetime.
Gtk::Widget* makeMobileNavigationMenu(const engine::Ref& ref, std::function<void()> closeDrawer) {
    return Gtk::manage(new MobileNavigationMenu(ref, std::move(closeDrawer)));
}

}  // namespace quillory
