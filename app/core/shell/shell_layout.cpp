/*
 * Builds the application frame around the routed page: app bar, sidebar or drawer, notices, chat
 * panel and notification toasts. ShellLayout holds the page until it sits below a RouterView, then
 * creates one ShellView, which takes the page into its own body. Changes in providers, router,
 * window width and body size lead to build(), which reads the current state and creates, updates
 * or removes the parts. A null pointer to an optional part means it is absent. Work that must not
 * run during layout or a build waits for a frame or an idle turn and checks its conditions again
 * there.
 */
#include "app/core/shell/shell_layout.h"

#include "app/core/app_ui_preferences.h"
#include "app/core/build_context_extensions.h"
#include "app/core/navigation/mobile_navigation_menu.h"
#include "app/core/navigation/navigation_sidebar.h"
#include "app/core/navigation/unified_app_bar.h"
#include "app/core/notifications/system_notification_banner.h"
#include "app/core/shell/shell_rules.h"
#include "app/core/ui_preferences_controller.h"
#include "app/core/updates/update_notice.h"
#include "app/core/updates/update_notice_widget.h"
#include "app/widgets/mini_recorder_bar/mini_recorder_bar.h"
#include "engine/async/task_scope.h"
#include "app/services/providers/route_providers.h"
#include "engine/async/timer.h"
#include "engine/router/router_view.h"
#include "engine/ui/lifecycle.h"
#include "engine/ui/view.h"
#include "vondi_common/providers/chat/global_chat_context.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/system_notifications/system_notification_stream.h"
#include "vondi_common/theme/appearance/app_chrome_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace quillory {

namespace {

constexpr double kShellHeaderHeight = 64;
constexpr engine::Duration kNotificationRefreshPeriod = std::chrono::seconds(600);
constexpr int kDrawerSlideMs = 250;

// Starts at the parent, so the widget itself is not considered, and returns the nearest match or
// null.
engine::RouterView* enclosingRouterView(Gtk::Widget& widget) {
    for (Gtk::Widget* w = widget.get_parent(); w; w = w->get_parent()) {
        if (auto* view = dynamic_cast<engine::RouterView*>(w)) return view;
    }
    return nullptr;
}

// Moves a widget to another container without letting it be destroyed on the way.
void moveTo(Gtk::Widget& widget, Gtk::Box& target) {
    // Makes repeated calls cheap: build() asks for the same placement on each run, and a widget
    // already in place is not repacked.
    if (widget.get_parent() == &target) return;
    // Removing a widget drops the container's reference, which may be the last one. The extra
    // reference bridges the gap until the new box holds its own.
    g_object_ref(widget.gobj());
    if (auto* parent = widget.get_parent()) static_cast<Gtk::Container*>(parent)->remove(widget);
    target.pack_start(widget, true, true);
    g_object_unref(widget.gobj());
}

// Clears the caller's pointer before deleting, so code that runs during the destruction finds
// null, and the next build knows it has to create the part again. Calling it for an absent part
// does nothing.
void destroyWidget(Gtk::Widget*& widget) {
    if (!widget) return;
    delete std::exchange(widget, nullptr);
}

// The slot's views go by themselves on the idle turn once they are out.
void emptySlot(Gtk::Container& slot) {
    // get_children returns a separate list, so removing from the slot does not disturb the
    // iteration.
    for (Gtk::Widget* child : slot.get_children()) slot.remove(*child);
}

Gtk::Box* namedBox(const char* name, Gtk::Orientation orientation) {
    auto* box = Gtk::make_managed<Gtk::Box>(orientation);
    box->set_name(name);
    box->show();
    return box;
}

// The docked chat panel's strip asks for its width without insisting on it:
// a window narrower than body plus strip must still be able to shrink.
class ShellDockStrip : public Gtk::Box {
public:
    ShellDockStrip() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}
    int width() const { return width_; }
    // An unchanged width returns early, so repeated builds do not queue a new layout each time.
    void setWidth(int width) {
        if (width == width_) return;
        width_ = width;
        queue_resize();
    }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        // With a width of 400 the strip reports a minimum of 0 and a natural width of 400, so it
        // adds nothing to the window's minimum.
        minimum = 0;
        natural = width_;
    }

private:
    int width_ = 0;
};

// The body beside the strip: the strip gets its full width whenever the body
// keeps its minimum, else what is left.
class ShellBodyLayer : public Gtk::Box {
public:
    ShellBodyLayer(Gtk::Widget& body, ShellDockStrip& strip)
        : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), body_(body), strip_(strip) {}

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override {
        // The base class runs first, for the box's own allocation and its bookkeeping. The
        // children are then placed a second time with exact widths.
        Gtk::Box::on_size_allocate(allocation);
        if (!strip_.get_visible()) return;
        // The box shares out by natural widths; the strip's is exact.
        int bodyMinimum = 0, bodyNatural = 0;
        body_.get_preferred_width(bodyMinimum, bodyNatural);
        // With 1200 pixels, a body minimum of 700 and a strip of 400, 500 are free, so the strip
        // gets 400 and the body 800. With 1000, only 300 are free: the strip gets 300 and the body
        // keeps 700. Below the body's minimum the difference is negative and the strip gets 0. The
        // strip's own width must not be negative, since clamp needs ordered bounds.
        const int stripWidth = std::clamp(allocation.get_width() - bodyMinimum, 0, strip_.width());
        Gtk::Allocation body = allocation;
        body.set_width(allocation.get_width() - stripWidth);
        Gtk::Allocation strip = allocation;
        strip.set_x(allocation.get_x() + body.get_width());
        strip.set_width(stripWidth);
        body_.size_allocate(body);
        strip_.size_allocate(strip);
    }

private:
    Gtk::Widget& body_;
    ShellDockStrip& strip_;
};

}  // namespace

// The frame itself. The constructor builds the fixed boxes and slots once; the app bar, sidebar,
// drawer and chat panel come and go in build(). The scaffold carries the page, so it is moved
// between parents and not rebuilt.
class ShellView : public engine::ui::View<Gtk::Overlay> {
public:
    ShellView(engine::RouterView& routerView, Gtk::Widget& branch)
        : View(routerView.ref()), routerView_(&routerView) {
        set_name("shell_layout");
        set_hexpand(true);
        set_vexpand(true);
        holder_ = namedBox("shell_frame", Gtk::ORIENTATION_VERTICAL);
        add(*holder_);
        // The scope box stays; the scaffold moves into it while the chrome shows.
        scope_ = namedBox("shell_chrome_scope", Gtk::ORIENTATION_VERTICAL);
        holder_->pack_start(*scope_, true, true);
        scaffold_ = namedBox("shell_scaffold", Gtk::ORIENTATION_VERTICAL);
        holder_->pack_start(*scaffold_, true, true);
        bodyRow_ = namedBox("shell_body_row", Gtk::ORIENTATION_HORIZONTAL);
        bodyRow_->set_vexpand(true);
        // Packed from the end, which leaves the start of the scaffold free for the app bar that is
        // added later.
        scaffold_->pack_end(*bodyRow_, true, true);
        bodyArea_ = Gtk::make_managed<Gtk::Overlay>();
        bodyArea_->set_name("shell_body_area");
        bodyArea_->set_hexpand(true);
        bodyArea_->show();
        // Likewise packed from the end, so a sidebar added at the start lands in front of the
        // body.
        bodyRow_->pack_end(*bodyArea_, true, true);
        updateNoticeBody_ = namedBox("update_notice_shell_body", Gtk::ORIENTATION_VERTICAL);
        updateNoticeBody_->set_hexpand(true);
        dockStrip_ = Gtk::make_managed<ShellDockStrip>();
        dockStrip_->set_name("shell_chat_dock_strip");
        bodyLayer_ = Gtk::make_managed<ShellBodyLayer>(*updateNoticeBody_, *dockStrip_);
        bodyLayer_->set_name("shell_body_layer");
        bodyLayer_->show();
        bodyArea_->add(*bodyLayer_);
        bodyLayer_->pack_start(*updateNoticeBody_, true, true);
        // A show_all on the window would otherwise reveal the strip while no chat is docked.
        dockStrip_->set_no_show_all(true);
        dockStrip_->hide();
        bodyLayer_->pack_start(*dockStrip_, false, false);
        // The body's column: recorder bar, update notice, the dashboard's banner strip, then the page.
        updateNoticeBody_->pack_start(*makeMiniRecorderBar(ref()), false, false);
        noticeSlot_ = namedBox("update_notice_slot", Gtk::ORIENTATION_VERTICAL);
        updateNoticeBody_->pack_start(*noticeSlot_, false, false);
        bannerSlot_ = namedBox("system_notification_banner_slot", Gtk::ORIENTATION_VERTICAL);
        updateNoticeBody_->pack_start(*bannerSlot_, false, false);
        // The page still sits in ShellLayout at this point; moving it keeps the same widget alive
        // and puts it below the slots packed above.
        moveTo(branch, *updateNoticeBody_);
        branch.set_hexpand(true);
        branch.set_vexpand(true);

        // The blocking update notice's place over everything: hidden until an update is required.
        requiredUpdateLayer_ = Gtk::make_managed<Gtk::EventBox>();
        requiredUpdateLayer_->set_name("required_update_layer");
        requiredUpdateLayer_->set_no_show_all(true);
        add_overlay(*requiredUpdateLayer_);

        bodyLayer_->signal_size_allocate().connect([this](Gtk::Allocation& a) { syncChatBodySize(a); });
        signal_size_allocate().connect([this](Gtk::Allocation&) { followWindowWidth(); });
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { didChangeDependencies(); });

        notificationStream_ = read(vondi::systemNotificationStreamControllerProvider.notifier());
        // Measured on the router view because this widget has not yet been added to a window.
        wide_ = BuildContextExtensions::hasSidebarNav(routerView);
        // The router has to be set before the first build, which resolves the route from it.
        followRouter(routerView.router());
        build();
        show();
    }

    // Stops the router listener, the timer and the idle callback, which all capture this object,
    // before its members are destroyed.
    ~ShellView() override {
        routerListener_.cancel();
        refreshTimer_.cancel();
        widthIdle_.disconnect();
        notificationStreamHold_.cancel();
    }

    int buildCount() const { return builds_; }

private:
    // --- lifecycle ---

    void onMount() override {
        // Preferences affect the chrome's gradient, and the two chat providers affect the panel
        // and its strip. Each change runs the whole build, which updates existing parts in place.
        listen(uiPreferencesControllerProvider, [this](const engine::AsyncValue<AppUIPreferences>&) { build(); });
        listen(vondi::globalChatContextProvider,
               [this](const std::optional<vondi::GlobalChatContextState>&) { build(); });
        listen(vondi::floatingChatPanelControllerProvider, [this](const vondi::FloatingChatPanelState&) { build(); });
        // Only a required update moves the notice; other changes stay inside the notice widget.
        listen(updateNoticeControllerProvider.select(
                   [](const UpdateNoticeState& state) { return state.status == UpdateNoticeStatus::requiredUpdate; }),
               [this](bool required) { placeUpdateNotice(required); }, {.fireImmediately = true});
        // After the first frame: the update check first, then the notifications.
        firstFrame_ = afterFrame([this] {
            checkForUpdateOnce();
            startSystemNotificationUpdates();
        });
    }

    // Present in a window: a shell taken out of its window does nothing deferred.
    bool activeNow() { return !scopes().ended() && get_toplevel() && get_toplevel()->get_is_toplevel(); }

    // The hierarchy signal also arrives when the shell is taken out of its window, and the first
    // check ends that case. Otherwise the shell may now be under another router view, so the
    // router is looked up again before a rebuild is scheduled.
    void didChangeDependencies() {
        if (!activeNow()) return;
        if (auto* view = enclosingRouterView(*this)) {
            routerView_ = view;
            if (view->router() != router_) followRouter(view->router());
        }
        scheduleRouterStackRefresh();
    }

    // The old listener is cancelled before the router is replaced, so one router at a time can
    // trigger rebuilds. A null router leaves the shell without a listener.
    void followRouter(std::shared_ptr<engine::Router> router) {
        routerListener_.cancel();
        router_ = std::move(router);
        if (router_) routerListener_ = router_->addListener([this] { scheduleRouterStackRefresh(); });
    }

    // Several router changes within one frame give one rebuild.
    void scheduleRouterStackRefresh() {
        if (refreshScheduled_) return;
        refreshScheduled_ = true;
        refreshFrame_ = afterFrame([this] {
            // Cleared before build(), so a router change caused by the build itself can schedule
            // another refresh.
            refreshScheduled_ = false;
            if (activeNow()) build();
        });
    }

    void followWindowWidth() {
        const bool wide = BuildContextExtensions::hasSidebarNav(*this);
        // This runs on each allocation, so it returns early unless the layout class has changed
        // and no switch is already waiting.
        if (wide == wide_ || widthIdle_.connected()) return;
        // Not while the toolkit lays out: add and remove chrome right after.
        widthIdle_ = Glib::signal_idle().connect(
            [this] {
                // The width is measured again because the window may have returned to its former
                // class in the meantime; in that case nothing is rebuilt.
                const bool now = BuildContextExtensions::hasSidebarNav(*this);
                if (now != wide_) {
                    wide_ = now;
                    build();
                }
                // Returning false removes the idle source, so the connection no longer counts as
                // connected and a later width change can queue a new one.
                return false;
            },
            Glib::PRIORITY_HIGH_IDLE);
    }

    void syncChatBodySize(const Gtk::Allocation& allocation) {
        // The whole body area: the layer holds the docked strip too.
        const vondi::ChatPanelSize size{static_cast<double>(allocation.get_width()),
                                        static_cast<double>(allocation.get_height())};
        if (chatBodySize_ && *chatBodySize_ == size) return;
        bodySizeFrame_ = afterFrame([this, size] {
            // The same size may have been stored by an earlier callback since this one was queued,
            // and the shell may have left its window.
            if (!activeNow() || (chatBodySize_ && *chatBodySize_ == size)) return;
            chatBodySize_ = size;
            build();
        });
    }

    // --- build ---

    void build() {
        ++builds_;
        const std::string published = read(activeRouteLocationProvider);
        const ShellRoute route = resolveShellRoute(router_.get(), published);
        noteLocation(route.location);
        buildChrome(route);
        placeBannerStrip(route.location == "/dashboard");
        buildChatPanel();
        syncActiveRouteLocation(route.location, published);
    }

    // The location shown before this one, query included.
    void noteLocation(const std::string& path) {
        const std::string now = router_ ? router_->location() : path;
        // Rebuilds without navigation end here, so they do not overwrite the previous location
        // with the current one.
        if (now == shownLocation_) return;
        // Going from /dashboard to /settings/email stores /settings/email as shown and /dashboard
        // as the previous location. On the first call the previous location stays empty.
        cameFrom_ = std::exchange(shownLocation_, now);
    }

    // The first segment of a location's path: the part of the application it is in.
    static std::string locationSection(const std::string& location) {
        const std::string path = location.substr(0, location.find_first_of("?#"));
        const std::size_t start = path.find_first_not_of('/');
        if (start == std::string::npos) return {};
        return path.substr(start, path.find('/', start) - start);
    }

    // --- update notice and banners ---

    void checkForUpdateOnce() {
        if (updateCheckStarted_ || scopes().ended()) return;
        // Set before the check starts, so this shell starts it at most once, even if the check has
        // not finished.
        updateCheckStarted_ = true;
        // The controller's check outlives this shell; nothing waits for it.
        engine::unawaited(read(updateNoticeControllerProvider.notifier())->checkForUpdate());
    }

    // Both places are emptied first, so one notice widget exists at a time. The blocking layer
    // lies beside the holder in the overlay and not inside it, so it keeps accepting input when
    // the holder is made insensitive.
    void placeUpdateNotice(bool required) {
        emptySlot(*noticeSlot_);
        emptySlot(*requiredUpdateLayer_);
        if (required) {
            requiredUpdateLayer_->add(*makeUpdateNoticeWidget(ref()));
            requiredUpdateLayer_->show();
        } else {
            requiredUpdateLayer_->hide();
            noticeSlot_->pack_start(*makeUpdateNoticeWidget(ref()), false, false);
        }
        // Nothing under the blocking notice takes the keyboard either.
        holder_->set_sensitive(!required);
    }

    void placeBannerStrip(bool shown) {
        // While the dashboard stays open, rebuilds leave the existing banner widget and its state
        // alone.
        if (shown == bannerStripShown_) return;
        bannerStripShown_ = shown;
        emptySlot(*bannerSlot_);
        if (shown) bannerSlot_->pack_start(*makeSystemNotificationBanner(ref()), false, false);
    }

    // Applies the resolved route to the frame. An existing app bar or sidebar receives new
    // arguments, a missing one is created, and one that no longer applies is destroyed. Sidebar
    // and drawer exclude each other: the first needs a wide window, the second a narrow one.
    void buildChrome(const ShellRoute& route) {
        const bool chrome = route.chromeShown;
        if (chrome) {
            const auto& preferences = read(uiPreferencesControllerProvider);
            // Null while the preferences hold no value, for instance before they have loaded; the
            // gradient then comes from the defaults.
            const AppUIPreferences* stored = preferences.valueOrNull();
            vondi::AppChromeScope::provide(
                *scope_, {getActiveGradient(stored ? *stored : AppUIPreferences::defaults()), kShellHeaderHeight});
            placeScaffold(*scope_);
        } else {
            placeScaffold(*holder_);
        }

        if (chrome) {
            UnifiedAppBarArgs args{.showBackButton = route.showBackButton, .location = route.location};
            if (route.backToFiles) {
                // Returning to the files takes precedence over the previous location.
                args.backAction = [this] {
                    if (router_) router_->go("/files");
                };
            } else if (route.showBackButton && !cameFrom_.empty() &&
                       locationSection(cameFrom_) != locationSection(route.location)) {
                // Reached from another part of the application (the Mailbox from the dashboard):
                // back returns there, not to a parent page the user never saw.
                args.backAction = [this, back = cameFrom_] {
                    if (router_) router_->go(back);
                };
            }
            args.openDrawer = [this] { openDrawer(); };
            if (appBar_) {
                setUnifiedAppBarArgs(*appBar_, std::move(args));
            } else {
                appBar_ = makeUnifiedAppBar(ref(), std::move(args));
                scaffold_->pack_start(*appBar_, false, false);
                // pack_start adds after the children already packed, so the bar is moved to the
                // front explicitly.
                scaffold_->reorder_child(*appBar_, 0);
            }
        } else {
            destroyWidget(appBar_);
        }

        if (chrome && wide_) {
            if (sidebar_) {
                setNavigationSidebarLocation(*sidebar_, route.location);
            } else {
                sidebar_ = makeNavigationSidebar(ref(), route.location);
                bodyRow_->pack_start(*sidebar_, false, false);
            }
        } else {
            destroyWidget(sidebar_);
        }

        if (chrome && !wide_) {
            // An existing drawer is kept, so a rebuild does not close it while the user has it
            // open.
            if (!drawer_) makeDrawer();
        } else {
            destroyDrawer();
        }
    }

    void placeScaffold(Gtk::Box& parent) {
        moveTo(*scaffold_, parent);
        // Scope and scaffold are both packed to expand, so an empty but visible scope box would
        // take a share of the height.
        scope_->set_visible(&parent == scope_);
    }

    // Places the chat panel as an overlay on the body area, while the strip merely reserves the
    // room beneath a docked one. The strip is therefore set in both cases, before the panel is
    // created, updated or destroyed.
    void buildChatPanel() {
        const auto& context = read(vondi::globalChatContextProvider);
        const vondi::FloatingChatPanelState& panel = read(vondi::floatingChatPanelControllerProvider);
        // Only contexts published as shell-hosted; the global overlay draws the others.
        const bool shellHosted = wide_ && context && context->hostRendered;
        // A minimized or invisible panel takes no room from the page, even if it is marked as
        // docked.
        const bool docked = shellHosted && context->visible && panel.isDocked && !panel.isMinimized;
        dockStrip_->setWidth(docked ? static_cast<int>(panel.dockedWidth) : 0);
        dockStrip_->set_visible(docked);
        // Until the first layout there are no bounds to give the panel. The size callback stores
        // them and builds again, and the panel appears then.
        if (!shellHosted || !chatBodySize_) {
            destroyWidget(chatPanel_);
            return;
        }
        // An invisible context is passed on as hidden and the widget is kept, so showing the chat
        // again does not create a new panel.
        vondi::FloatingChatPanelArgs args{.sessionKey = context->sessionKey,
                                          .adapter = context->adapter,
                                          .bounds = *chatBodySize_,
                                          .mode = context->mode,
                                          .embedded = false,
                                          .hidden = !context->visible,
                                          .identityKey = "shell_chat_panel"};
        if (chatPanel_) {
            vondi::setFloatingChatPanelArgs(*chatPanel_, std::move(args));
        } else {
            chatPanel_ = vondi::makeFloatingChatPanel(ref(), std::move(args));
            vondi::addFloatingChatPanelOverlay(*bodyArea_, *chatPanel_);
        }
    }

    // The build only reads; the write waits for the frame and checks again.
    void syncActiveRouteLocation(const std::string& location, const std::string& published) {
        if (published == location) return;
        // The location is captured by value, because the reference points into a local of build()
        // that is gone by the time the frame callback runs.
        publishFrame_ = afterFrame([this, location] {
            if (!activeNow()) return;
            auto holder = read(activeRouteLocationProvider.notifier());
            if (holder->state() != location) holder->setState(location);
        });
    }

    // --- drawer ---

    void makeDrawer() {
        drawer_ = Gtk::make_managed<Gtk::Overlay>();
        drawer_->set_name("shell_drawer");
        // The drawer starts hidden and has to stay so when the window is shown with show_all;
        // openDrawer() shows it explicitly.
        drawer_->set_no_show_all(true);
        auto* scrim = Gtk::make_managed<Gtk::EventBox>();
        scrim->set_name("shell_drawer_scrim");
        // The body dims behind the open drawer.
        auto dim = Gtk::CssProvider::create();
        dim->load_from_data("* { background-color: rgba(0, 0, 0, 0.32); }");
        scrim->get_style_context()->add_provider(dim, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        scrim->signal_button_press_event().connect([this](GdkEventButton*) {
            closeDrawer();
            // True marks the press as handled, so it does not go on to other widgets.
            return true;
        });
        scrim->show();
        drawer_->add(*scrim);
        revealer_ = Gtk::make_managed<Gtk::Revealer>();
        revealer_->set_name("shell_drawer_panel");
        revealer_->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
        revealer_->set_transition_duration(kDrawerSlideMs);
        revealer_->set_halign(Gtk::ALIGN_START);
        revealer_->property_child_revealed().signal_changed().connect([this] {
            // Both conditions are needed: the slide has ended and nobody has asked for the panel
            // again. A drawer reopened halfway through closing keeps its menu. The null check
            // covers notifications that arrive while destroyDrawer() is deleting the widgets.
            if (revealer_ && !revealer_->get_child_revealed() && !revealer_->get_reveal_child()) {
                drawer_->hide();
                if (auto* menu = revealer_->get_child()) {
                    revealer_->remove();
                    delete menu;
                }
            }
        });
        revealer_->show();
        drawer_->add_overlay(*revealer_);
        add_overlay(*drawer_);
        // Moved below the other overlays, so the blocking update layer, which was added earlier,
        // still covers an open drawer.
        reorder_overlay(*drawer_, 0);
    }

    void destroyDrawer() {
        if (!drawer_) return;
        // The revealer is a child of the drawer and goes with it. Both pointers are cleared before
        // the deletion, so handlers that run meanwhile see no drawer.
        revealer_ = nullptr;
        Gtk::Widget* drawer = std::exchange(drawer_, nullptr);
        delete drawer;
    }

    void openDrawer() {
        // Does nothing when there is no drawer, as in a wide window, or when it is already open or
        // opening.
        if (!drawer_ || revealer_->get_reveal_child()) return;
        // The menu is created on opening and deleted after the closing slide. It is still there
        // when the drawer is reopened before that slide has ended.
        if (!revealer_->get_child()) {
            Gtk::Widget* menu = makeMobileNavigationMenu(ref(), [this] { closeDrawer(); });
            menu->set_vexpand(true);
            revealer_->add(*menu);
        }
        // The revealer animates only while it is mapped, so the drawer is shown before the reveal
        // is requested.
        drawer_->show();
        revealer_->set_reveal_child(true);
    }

    void closeDrawer() {
        if (!drawer_) return;
        // Only starts the slide; the handler set up in makeDrawer() hides the drawer and deletes
        // the menu once the panel is fully in.
        revealer_->set_reveal_child(false);
    }

    // --- notifications ---

    void startSystemNotificationUpdates() {
        if (scopes().ended() || notificationsStarted_) return;
        notificationsStarted_ = true;
        // The listener is in place before the refresh starts, so the first result also reaches the
        // toast logic.
        listen(vondi::systemNotificationControllerProvider,
               [this](const vondi::SystemNotificationState* previous, const vondi::SystemNotificationState& next) {
                   handleSystemNotificationStateChanged(previous, next);
               });
        spawn(read(vondi::systemNotificationControllerProvider.notifier())->refresh());
        if (notificationStream_) {
            // The hold is taken before connecting and kept as a member until the shell is
            // destroyed.
            notificationStreamHold_ = notificationStream_->hold();
            spawn(notificationStream_->connect());
        }
        if (!refreshTimer_.isActive()) {
            refreshTimer_ = engine::PeriodicTimer(kNotificationRefreshPeriod, [this](int) {
                // The timer keeps running while the shell is out of its window, but those ticks
                // request nothing.
                if (activeNow()) spawn(read(vondi::systemNotificationControllerProvider.notifier())->refresh());
            });
        }
    }

    void handleSystemNotificationStateChanged(const vondi::SystemNotificationState* previous,
                                              const vondi::SystemNotificationState& next) {
        // A change that arrives while the shell is out of its window returns before the toaster is
        // asked, so the toaster does not see it.
        if (!activeNow()) return;
        const auto lifecycle = engine::ui::appLifecycle().state();
        // An inactive application counts as foreground here, alongside a resumed one; the other
        // states do not.
        const bool foreground =
            lifecycle == engine::ui::AppLifecycleState::resumed || lifecycle == engine::ui::AppLifecycleState::inactive;
        const auto toast =
            toaster_.onChanged(previous, next, read(vondi::systemNotificationReadControllerProvider), foreground);
        if (!toast) return;
        switch (toast->kind) {
        case ShellToastKind::warning: BuildContextExtensions::showWarningToast(*this, toast->text); break;
        case ShellToastKind::error: BuildContextExtensions::showErrorToast(*this, toast->text); break;
        case ShellToastKind::info: BuildContextExtensions::showInfoToast(*this, toast->text); break;
        }
    }

    engine::RouterView* routerView_;
    std::shared_ptr<engine::Router> router_;
    engine::Subscription routerListener_;
    std::shared_ptr<vondi::SystemNotificationStreamController> notificationStream_;
    engine::Subscription notificationStreamHold_;
    engine::PeriodicTimer refreshTimer_;
    ShellNotificationToaster toaster_;
    engine::Subscription firstFrame_;
    engine::Subscription refreshFrame_;
    engine::Subscription bodySizeFrame_;
    engine::Subscription publishFrame_;
    sigc::connection widthIdle_;
    // True from the moment a router refresh is queued until its frame callback starts; further
    // router changes in between are absorbed.
    bool refreshScheduled_ = false;
    bool notificationsStarted_ = false;
    bool updateCheckStarted_ = false;
    bool bannerStripShown_ = false;
    // The layout class last applied, not the current width. Comparing the two tells
    // followWindowWidth() whether the chrome has to change.
    bool wide_ = true;
    std::string shownLocation_;
    std::string cameFrom_;
    // Empty until the body has been laid out once, which also holds back the chat panel.
    std::optional<vondi::ChatPanelSize> chatBodySize_;
    int builds_ = 0;

    // These pointers do not own their widgets; the GTK tree does. The app bar, sidebar, chat
    // panel, drawer and revealer are null while they are not built.
    Gtk::Box* holder_ = nullptr;
    Gtk::Box* scope_ = nullptr;
    Gtk::Box* scaffold_ = nullptr;
    Gtk::Box* bodyRow_ = nullptr;
    Gtk::Overlay* bodyArea_ = nullptr;
    Gtk::Box* bodyLayer_ = nullptr;
    Gtk::Box* updateNoticeBody_ = nullptr;
    Gtk::Box* noticeSlot_ = nullptr;
    Gtk::Box* bannerSlot_ = nullptr;
    ShellDockStrip* dockStrip_ = nullptr;
    Gtk::EventBox* requiredUpdateLayer_ = nullptr;
    Gtk::Widget* appBar_ = nullptr;
    Gtk::Widget* sidebar_ = nullptr;
    Gtk::Widget* chatPanel_ = nullptr;
    Gtk::Overlay* drawer_ = nullptr;
    Gtk::Revealer* revealer_ = nullptr;
};

ShellLayout::ShellLayout(Gtk::Widget& branchContainer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), branch_(&branchContainer) {
    set_name("ShellLayout");
    // The page is packed directly at first, so it is part of the tree before any router view has
    // been found.
    pack_start(branchContainer, true, true);
    // Both signals are needed: this box may get its parent first and come under a router view
    // later, when a widget further up is added.
    signal_parent_changed().connect([this](Gtk::Widget*) { attach(); });
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { attach(); });
    show();
}

ShellLayout::~ShellLayout() = default;

// Runs on each change of parent or hierarchy and does its work once. Without a router view above,
// it returns and waits for the next signal.
void ShellLayout::attach() {
    if (view_) return;
    engine::RouterView* routerView = enclosingRouterView(*this);
    if (!routerView) return;
    // The constructor takes the page out of this box, and the view is then packed in its place.
    view_ = Gtk::make_managed<ShellView>(*routerView, *branch_);
    pack_start(*view_, true, true);
}

// Zero until the view has been attached.
int ShellLayout::buildCount() const { return view_ ? view_->buildCount() : 0; }

}  // namespace quillory
