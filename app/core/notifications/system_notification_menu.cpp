/*
 * Shows the system notifications behind a bell: a button with an unread pill opens them in an
 * anchored pop-over or a dialog, and a drawer row opens the dialog. Both hosts wrap the same list
 * view and hand it a ListHost with the router, the close action and the size limits. Once mounted,
 * the list listens to the visible notifications and the unread ids, keeps copies of both and
 * rebuilds its banners from them, in batches that follow the scrolling. Closing a host can destroy
 * the list or row that asked for it, so callbacks copy what they still need first, and work that
 * finishes later checks shared flags before touching a widget.
 */
#include "app/core/notifications/system_notification_menu.h"

#include "app/core/build_context_extensions.h"
#include "app/core/layout/anchored_popover.h"
#include "app/core/notifications/system_notification_actions.h"
#include "app/core/notifications/system_notification_banner.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <fmt/format.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quillory {

namespace {

// With kPillOverhang as a margin on each side this gives the 32 px box: 18 + 2 * 7.
constexpr int kBellSize = 18;
// The bell centred in a 32 px box, the chrome's icon button size; the compact
// pill takes the box's top-right corner, this far above and right of the bell
// (a pill 8 px out would reach past the button by a pixel).
constexpr int kPillOverhang = 7;
// The card's width with its padding; the list inside gets 360 - 2 * 16 = 328 px.
constexpr int kPopoverWidth = 360;
constexpr double kPopoverHeightShare = 0.7;
constexpr double kPopoverPadding = 16;
constexpr double kDialogPadding = 20;
// The least a banner and its gap take: the first batch sized by it covers the
// visible height and one more screenful, whatever the banners' real heights.
constexpr double kLeastBannerExtent = 56;
// The smallest batch, and the whole batch size when the list has no height limit to reckon with.
constexpr int kLeastBatch = 8;

// Chooses the title's text style and the gap below the header: titleSmall and 12 px for desktop,
// titleMedium and 16 px for mobile.
enum class NotificationTitleStyle { desktop, mobile };

// The icon is managed, so the container it is added to owns it. It is shown here because some
// callers show their widgets one by one, without a show_all.
Gtk::Widget* managedMaterialIcon(std::string_view name, int size) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    icon->show();
    return icon;
}

// Loading replaces what the provider held before, so one provider serves every theme change and
// the widgets keep it attached. A parse error is logged and goes no further, since this also runs
// inside signal handlers.
void loadCss(const Glib::RefPtr<Gtk::CssProvider>& css, const std::string& text) {
    try {
        css->load_from_data(text);
    } catch (const Glib::Error& e) {
        vondi::logWarning("Notification menu style rejected: " + std::string(e.what()));
    }
}

// A provider added to a style context styles that widget alone and not its children, so each
// styled child needs its own call. The priority is one above the application's, so these rules win
// over application-wide ones.
void attachCss(Gtk::Widget& widget, const Glib::RefPtr<Gtk::CssProvider>& css) {
    widget.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// A fully rounded pill in the error colour with the count, hidden at 0.
class CountPill : public Gtk::Box {
public:
    explicit CountPill(bool compact) : compact_(compact) {
        set_name("system_notification_count_pill");
        set_halign(Gtk::ALIGN_END);
        set_valign(Gtk::ALIGN_START);
        // The label fills the pill; that must not make the bell's row give it room.
        set_hexpand(false);
        label_.set_name("system_notification_count_pill_label");
        label_.set_halign(Gtk::ALIGN_CENTER);
        label_.set_valign(Gtk::ALIGN_CENTER);
        label_.set_hexpand(true);
        pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
        attachCss(*this, css_);
        attachCss(label_, css_);
        label_.show();
        // Keeps a show_all on some ancestor from revealing the pill at a count of 0. The label is
        // shown by hand just before, as show_all skips the pill's children too.
        set_no_show_all(true);
        hide();
        // The colours follow the theme of wherever the pill ends up.
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { followTheme(); });
    }

    // The text is set even when the pill hides, so a count of 0 leaves "0" in an invisible label.
    // Negative counts hide it as well.
    void setCount(int count) {
        label_.set_text(systemNotificationCountText(count));
        set_visible(count > 0);
    }

private:
    // The hierarchy signal also fires when the pill leaves a window or joins a box that is in none
    // yet. get_toplevel() then returns a widget that is no real toplevel, and the pill keeps its
    // last style until it is in a window.
    void followTheme() {
        if (!get_toplevel() || !get_toplevel()->get_is_toplevel()) return;
        restyle(vondi::appThemeOf(*this));
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
    }

    void restyle(const vondi::AppThemeData& theme) {
        const auto& scheme = theme.colorScheme;
        const double labelSize = theme.textTheme.labelSmall.fontSize.value_or(11);
        const double fontSize = compact_ ? 9 : labelSize;
        // GTK counts min-width without the padding, so the compact pill is at least 16 + 2 * 4 =
        // 24 px wide and the full one 22 + 2 * 6 = 34 px.
        const int minWidth = compact_ ? 16 : 22;
        const int minHeight = compact_ ? 16 : 20;
        const int padding = compact_ ? 4 : 6;
        // Doubled braces come out as single ones. fmt writes a decimal point whatever the locale,
        // which CSS needs for a size such as 11.5.
        loadCss(css_, fmt::format("box {{ background-color: {bg}; border-radius: 999px; min-width: {w}px;"
                                  " min-height: {h}px; padding: 0 {p}px; }}\n"
                                  "label {{ color: {fg}; font-size: {size}px; font-weight: 700; }}\n",
                                  fmt::arg("bg", vondi::cssColor(scheme.error)), fmt::arg("w", minWidth),
                                  fmt::arg("h", minHeight), fmt::arg("p", padding),
                                  fmt::arg("fg", vondi::cssColor(scheme.onError)), fmt::arg("size", fontSize)));
    }

    bool compact_;
    Gtk::Label label_;
    Glib::RefPtr<Gtk::CssProvider> css_ = Gtk::CssProvider::create();
    engine::Subscription themeListener_;
};

// How a list closes itself and where its taps navigate.
struct ListHost {
    // May be null: the preferences button then closes the list without navigating.
    std::shared_ptr<engine::Router> router;
    // May be empty, as for a card built without a host, so test it before calling. Running it can
    // destroy the list that holds it.
    std::function<void()> close;
    // In pixels; 0 means no limit, and banners then come in batches of kLeastBatch.
    double maxListHeight = 0;
    // The width the list lays out at. Overlay entries take their natural
    // size, so a list that asks for more would be measured too short.
    int width = 0;
};

// The header, then the empty text or the notifications as item banners.
class NotificationsContent : public engine::ui::View<Gtk::Box> {
public:
    // Builds the fixed parts only. The banners, and the choice between the list and the empty
    // text, wait for onMount, when the providers deliver their values.
    NotificationsContent(const engine::Ref& ref, NotificationTitleStyle style, ListHost host)
        : View(ref, Gtk::ORIENTATION_VERTICAL, style == NotificationTitleStyle::desktop ? 12 : 16),
          style_(style),
          host_(std::move(host)) {
        set_name("system_notifications_content");
        buildHeader();
        empty_.set_name("system_notifications_empty");
        empty_.set_text("No active notifications.");
        empty_.set_xalign(0);
        empty_.set_line_wrap(true);
        attachCss(empty_, css_);
        pack_start(empty_, Gtk::PACK_SHRINK);
        scroller_.set_name("system_notifications_scroller");
        scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        // Lets the scroller ask for the list's full natural height, so a short list gets no spare
        // room and a long one stops at the maximum content height set below.
        scroller_.set_propagate_natural_height(true);
        if (host_.maxListHeight > 0) scroller_.set_max_content_height(int(host_.maxListHeight));
        list_.set_name("system_notifications_list");
        // Banners under-report their height before they have a width: once
        // the list is laid out, the scroller grows to it, up to its limit.
        list_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) { fitScroller(allocation.get_height()); });
        scroller_.add(list_);
        // Banners are made as the user nears the end: a long list built whole
        // would hold up the pop-over's opening.
        auto adjustment = scroller_.get_vadjustment();
        // The value changes when the user scrolls; the other signal fires when the list's height
        // or the visible height changes. The second is what loads more when a finished batch still
        // doesn't reach far enough, with no scrolling at all.
        adjustment->signal_value_changed().connect([this] { nearEnd(); });
        adjustment->signal_changed().connect([this] { nearEnd(); });
        pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }
    // The idle callbacks hold a bare this, so they must be disconnected here. A clear-all still
    // under way can't be stopped; it reads the flag instead, through its own share of it.
    ~NotificationsContent() override {
        *alive_ = false;
        pendingFit_.disconnect();
        pendingMore_.disconnect();
    }

protected:
    // With a width given, the children's own wishes are ignored and the list asks for exactly that
    // width, so its height is measured for the width it will really have.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        if (host_.width > 0) {
            minimum = natural = host_.width;
            return;
        }
        View::get_preferred_width_vfunc(minimum, natural);
    }

private:
    // Both listeners fire at once, so the list is built a first time with no unread ids known and
    // again when they arrive. An unread change needs a full rebuild because a banner gets its dot
    // only when it is made.
    void onMount() override {
        restyle(vondi::appThemeOf(*this));
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
        listen(
            vondi::visibleSystemDialogNotificationsProvider,
            [this](const std::vector<vondi::SystemNotification>& notifications) {
                notifications_ = notifications;
                rebuild();
            },
            {.fireImmediately = true});
        listen(
            vondi::unreadSystemNotificationIdsProvider,
            [this](const std::set<std::string>& unread) {
                unread_ = unread;
                rebuild();
            },
            {.fireImmediately = true});
    }

    void buildHeader() {
        auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        header->set_name("system_notifications_header");
        title_.set_name("system_notifications_title");
        title_.set_text("Notifications");
        title_.set_xalign(0);
        title_.set_hexpand(true);
        attachCss(title_, css_);
        header->pack_start(title_, Gtk::PACK_EXPAND_WIDGET);

        auto* preferences = Gtk::manage(new Gtk::Button());
        preferences->set_name("system_notifications_preferences");
        preferences->set_tooltip_text("Notification preferences");
        preferences->set_relief(Gtk::RELIEF_NONE);
        preferences->set_valign(Gtk::ALIGN_CENTER);
        preferences->add(*managedMaterialIcon("settings_outlined", 16));
        attachCss(*preferences, css_);
        preferences->get_style_context()->add_class("notification-compact-button");
        preferences->signal_clicked().connect([this] { openPreferences(); });
        header->pack_start(*preferences, Gtk::PACK_SHRINK);

        clearAll_.set_name("system_notifications_clear_all");
        clearAll_.set_label("Clear all");
        clearAll_.set_relief(Gtk::RELIEF_NONE);
        clearAll_.set_valign(Gtk::ALIGN_CENTER);
        // Whether the button shows is up to rebuild(), which hides it for an empty list; the
        // constructor's show_all must not override that.
        clearAll_.set_no_show_all(true);
        attachCss(clearAll_, css_);
        clearAll_.get_style_context()->add_class("notification-compact-button");
        clearAll_.signal_clicked().connect([this] { clearAll(); });
        header->pack_start(clearAll_, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);
    }

    // One provider is attached to the title, the empty text and both header buttons. The rules
    // pick their target by widget name or class, so changing a set_name() above silently drops its
    // style.
    void restyle(const vondi::AppThemeData& theme) {
        const auto& text = theme.textTheme;
        const vondi::TextStyle& title = style_ == NotificationTitleStyle::desktop ? text.titleSmall : text.titleMedium;
        const auto& scheme = theme.colorScheme;
        loadCss(css_, fmt::format("label#system_notifications_title {{ font-size: {title}px; font-weight: 600;"
                                  " color: {onSurface}; }}\n"
                                  "label#system_notifications_empty {{ font-size: {body}px; color: {muted}; }}\n"
                                  "button.notification-compact-button {{ padding: 2px 6px; min-height: 0;"
                                  " min-width: 0; }}\n",
                                  fmt::arg("title", title.fontSize.value_or(14)),
                                  fmt::arg("onSurface", vondi::cssColor(scheme.onSurface)),
                                  fmt::arg("body", text.bodyMedium.fontSize.value_or(14)),
                                  fmt::arg("muted", vondi::cssColor(vondi::withOpacity(scheme.onSurface, 0.65)))));
    }

    // Called while the list is being allocated, when a new size request must not be made, so the
    // change waits for idle. The minimum only grows, which keeps this from looping: a list 900 px
    // high with a limit of 620 asks for 620 once, and later calls return early. A height that
    // comes in while one is pending is skipped, and a later allocation picks it up.
    void fitScroller(int listHeight) {
        const int limit = host_.maxListHeight > 0 ? int(host_.maxListHeight) : listHeight;
        const int wanted = std::min(listHeight, limit);
        if (wanted <= scroller_.get_min_content_height() || pendingFit_.connected()) return;
        pendingFit_ = Glib::signal_idle().connect([this, wanted] {
            scroller_.set_min_content_height(wanted);
            return false;
        });
    }

    // For a 620 px list, 2 * 620 / 56 is 22.1, cut to 22, and the one added makes 23 banners. The
    // result is never below kLeastBatch.
    int batchSize() const {
        if (host_.maxListHeight <= 0) return kLeastBatch;
        return std::max(kLeastBatch, int(2 * host_.maxListHeight / kLeastBannerExtent) + 1);
    }

    // A rebuild keeps as many banners as were made, so a list scrolled down
    // stays where it was.
    void rebuild() {
        // A batch still waiting was planned for the old list; this build settles the number anew.
        pendingMore_.disconnect();
        // Deleting a child also takes it out of the list. The loop is unharmed, as get_children()
        // returned a separate vector.
        for (Gtk::Widget* child : list_.get_children()) delete child;
        const bool empty = notifications_.empty();
        clearAll_.set_visible(!empty);
        empty_.set_visible(empty);
        scroller_.set_visible(!empty);
        // With 30 banners made and a batch of 23, 30 are made again; if only 5 notifications
        // remain, the min below gives 5. The old count must be read before made_ goes back to 0,
        // from where makeBanners() counts.
        const std::size_t wanted = std::max(made_, std::size_t(batchSize()));
        made_ = 0;
        makeBanners(std::min(wanted, notifications_.size()));
    }

    // Within a screenful of the end (once laid out), the next batch comes on idle:
    // the adjustment changes during layout, when the list must not change.
    void nearEnd() {
        // Does nothing once all banners exist or while a batch is waiting, so a burst of scroll
        // signals queues one batch.
        if (made_ >= notifications_.size() || pendingMore_.connected()) return;
        auto adjustment = scroller_.get_vadjustment();
        const double page = adjustment->get_page_size();
        if (page <= 0) return;
        // The height still hidden below the view. With an upper bound of 2000, a value of 800 and
        // a page of 620 it is 580, less than a page, so more banners are made. Their layout
        // changes the adjustment and calls this again, until a full page lies below or none are
        // left to make.
        const double below = adjustment->get_upper() - adjustment->get_value() - page;
        if (below >= page) return;
        pendingMore_ = Glib::signal_idle().connect([this] {
            makeBanners(std::min(notifications_.size(), made_ + std::size_t(batchSize())));
            return false;
        });
    }

    // upTo is a total and not a number to add: banners from made_ up to but excluding it are
    // appended. It must not exceed the size of notifications_, as the index isn't checked; the
    // callers clamp it.
    void makeBanners(std::size_t upTo) {
        for (; made_ < upTo; ++made_) {
            const vondi::SystemNotification& notification = notifications_[made_];
            // A tap needs a target: a route in the app or an action URL that isn't just white
            // space. Without one onTap stays empty and the banner is inert.
            const bool tappable = systemNotificationAppRoute(notification).has_value() ||
                                  (notification.actionUrl && !vondi::trimWhitespace(*notification.actionUrl).empty());
            std::function<void()> onTap;
            // Captures a copy, because notifications_ is replaced on the next update while a
            // banner's handler may still be in use.
            if (tappable) onTap = [this, notification] { open(notification); };
            Gtk::Widget* banner = makeSystemNotificationItemBanner(ref(), notification, std::move(onTap),
                                                                   unread_.contains(notification.id), true);
            banner->set_name("system_notification_item_" + notification.id);
            banner->show();
            list_.pack_start(*banner, Gtk::PACK_SHRINK);
        }
    }

    // Outlives the list, which closes half-way: the operation takes what it
    // needs of the state before its first wait.
    void open(const vondi::SystemNotification& notification) {
        engine::unawaited(openSystemNotification(host_.router, ref(), notification, host_.close));
    }

    // Both are copied before closing, since the close can destroy this view and host_ with it.
    // Nothing after close() may touch a member.
    void openPreferences() {
        auto router = host_.router;
        auto close = host_.close;
        if (close) close();
        if (router) router->go("/settings?tab=Notifications");
    }

    // The flag is passed as a shared pointer and copied into the coroutine, so it can still be
    // read after this view is gone.
    void clearAll() { engine::unawaited(clearAllFrom(ref(), this, alive_)); }

    // The warning is logged whatever happens to the list; the toast needs it on screen.
    static engine::Future<void> clearAllFrom(engine::Ref ref, NotificationsContent* self,
                                             std::shared_ptr<bool> alive) {
        std::exception_ptr failure;
        try {
            co_await vondi::clearAllSystemNotifications(ref);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) co_return;
        vondi::logWarning("Failed to clear notifications: " + vondi::errorText(failure));
        // self is a bare pointer, valid only while the flag is true; it must not be used before
        // this test.
        if (*alive) BuildContextExtensions::showErrorToast(*self, "Could not clear notifications.");
    }

    NotificationTitleStyle style_;
    ListHost host_;
    Gtk::Label title_;
    Gtk::Button clearAll_;
    Gtk::Label empty_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
    // The latest list received. The banners on screen stand for its first made_ entries, in the
    // same order.
    std::vector<vondi::SystemNotification> notifications_;
    // How many banners exist, and so also the index of the next notification to show.
    std::size_t made_ = 0;
    std::set<std::string> unread_;
    Glib::RefPtr<Gtk::CssProvider> css_ = Gtk::CssProvider::create();
    engine::Subscription themeListener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Being connected doubles as the mark that an idle call is pending: the callbacks return
    // false, which disconnects them after one run.
    sigc::connection pendingFit_;
    sigc::connection pendingMore_;
};

// The card is what gets anchored; the content inside it is what a close is asked for and whose
// destruction is watched. Neither pointer owns its widget.
struct NotificationsPopover {
    Gtk::Widget* card = nullptr;
    Gtk::Widget* content = nullptr;
};

// The pop-over's card for a window windowHeight high, not yet anchored.
NotificationsPopover makeNotificationsPopover(const engine::Ref& ref, ListHost host, double windowHeight) {
    // A window 1000 px high gives 700, and the list gets 700 - 2 * 16 - 48 = 620. Below about 229
    // px of window the floor of 80 takes over, so the card may then exceed its share.
    const double maxHeight = windowHeight * kPopoverHeightShare;
    // The header and its gap take about 48 px of the card's height.
    host.maxListHeight = std::max(80.0, maxHeight - 2 * kPopoverPadding - 48);
    host.width = kPopoverWidth - 2 * int(kPopoverPadding);
    auto* content = Gtk::manage(new NotificationsContent(ref, NotificationTitleStyle::desktop, std::move(host)));
    auto* card = Gtk::manage(
        new vondi::AppCard(*content, {.padding = vondi::EdgeInsets::all(kPopoverPadding), .elevated = true}));
    card->set_name("system_notifications_popover");
    card->set_size_request(kPopoverWidth, -1);
    card->show_all();
    return {card, content};
}

// The outlined bell with the compact pill on its top-right corner.
Gtk::Widget* makeNotificationIcon(CountPill*& pill) {
    // The margins around the bell give the overlay its 32 px. The pill is laid over it and takes
    // no part in that size, so a changing count never moves the bell. The pointer handed back is
    // owned by the overlay.
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    overlay->set_name("system_notification_icon");
    auto* bell = managedMaterialIcon("notifications_none", kBellSize);
    bell->set_margin_top(kPillOverhang);
    bell->set_margin_bottom(kPillOverhang);
    bell->set_margin_start(kPillOverhang);
    bell->set_margin_end(kPillOverhang);
    overlay->add(*bell);
    pill = Gtk::manage(new CountPill(true));
    overlay->add_overlay(*pill);
    overlay->show();
    return overlay;
}

// The bell as a button. Its pill follows the unread count from mounting on, and a press opens the
// dialog or the pop-over, as fixed at construction.
class SystemNotificationMenuButton : public engine::ui::View<Gtk::Button> {
public:
    SystemNotificationMenuButton(const engine::Ref& ref, vondi::Argb iconColor, bool useDialog)
        : View(ref), useDialog_(useDialog) {
        set_name("system_notification_menu_button");
        set_tooltip_text("Notifications");
        set_relief(Gtk::RELIEF_NONE);
        set_halign(Gtk::ALIGN_CENTER);
        set_valign(Gtk::ALIGN_CENTER);
        attachCss(*this, css_);
        // Padding, border and minimum sizes go, so the button is no bigger than the icon's box.
        // The bell takes its colour from the button.
        loadCss(css_, fmt::format("button {{ color: {}; padding: 0; margin: 0; min-width: 0; min-height: 0;"
                                  " border: none; box-shadow: none; background: none; }}",
                                  vondi::cssColor(iconColor)));
        add(*makeNotificationIcon(pill_));
        signal_clicked().connect([this] { pressed(); });
        show();
    }

private:
    void onMount() override {
        listen(vondi::unreadSystemNotificationCountProvider, [this](int count) { pill_->setCount(count); },
               {.fireImmediately = true});
    }

    void pressed() {
        if (useDialog_) {
            engine::unawaited(showSystemNotificationsDialog(containerRef(), *this));
            return;
        }
        // Without an overlay layer to measure, a height of 720 px is assumed for sizing the
        // pop-over.
        auto* layerHost = engine::ui::OverlayLayer::of(*this);
        const double windowHeight = layerHost ? layerHost->get_allocated_height() : 720;
        // The close action has to exist before the content it closes, because the content takes it
        // in its constructor. It therefore reads the panel through this shared slot, which is
        // filled right after the content is made.
        auto panelSlot = std::make_shared<Gtk::Widget*>(nullptr);
        auto panelGone = std::make_shared<engine::Subscription>();
        ListHost host;
        host.router = engine::routerOf(*this);
        // The close holds the destroy watch: a close that comes after the
        // pop-over went (a slow read mark) finds no panel and does nothing.
        host.close = [panelSlot, panelGone] {
            if (*panelSlot) closeAnchoredPopover(**panelSlot);
        };
        const NotificationsPopover popover = makeNotificationsPopover(containerRef(), std::move(host), windowHeight);
        *panelSlot = popover.content;
        *panelGone = engine::ui::onWidgetDestroy(*popover.content, [panelSlot] { *panelSlot = nullptr; });
        engine::unawaited(showAnchoredPopover(*this, popover.card, false));
    }

    bool useDialog_;
    CountPill* pill_ = nullptr;
    Glib::RefPtr<Gtk::CssProvider> css_ = Gtk::CssProvider::create();
};

// The returned future completes when the dialog closes, by the list's own close action or by the
// layer. Without a layer nothing opens and the future is ready at once.
engine::Future<void> showDialogOn(const engine::Ref& ref, engine::ui::OverlayLayer* layer,
                                  std::shared_ptr<engine::Router> router) {
    if (!layer) return engine::makeReadyFuture();
    engine::Completer<void> done;
    // The entry's id is known only after openEntry(), but the close action is built earlier and
    // goes into the content, so they share it through this slot.
    auto entry = std::make_shared<std::uint64_t>(0);
    ListHost host;
    host.router = std::move(router);
    // A close that comes after the window went (a slow read mark) only completes.
    auto layerAlive = std::make_shared<bool>(true);
    auto layerGone = std::make_shared<engine::Subscription>(
        engine::ui::onWidgetDestroy(*layer, [layerAlive] { *layerAlive = false; }));
    host.close = [layer, entry, done, layerAlive, layerGone] {
        if (*layerAlive) layer->closeEntry(*entry);
        // Closing the entry may already have completed the future through the callback given to
        // openEntry(), and a completer may complete only once; both places test first.
        if (!done.isCompleted()) done.complete();
    };
    const int layerWidth = layer->get_allocated_width();
    const int layerHeight = layer->get_allocated_height();
    // Takes off 24 px above and below, the card's padding and 56 px more: a layer 800 px high
    // leaves 800 - 48 - 40 - 56 = 656. Layers under 264 px get the floor of 120.
    host.maxListHeight = std::max(120.0, layerHeight - 2 * 24.0 - 2 * kDialogPadding - 56);
    // A dialog's usual insets, 40 px at the sides.
    const int dialogWidth = std::clamp(layerWidth - 80, 280, 560);
    host.width = dialogWidth - 2 * int(kDialogPadding);
    auto* content = Gtk::manage(new NotificationsContent(ref, NotificationTitleStyle::mobile, host));
    auto* card = Gtk::manage(
        new vondi::AppCard(*content, {.padding = vondi::EdgeInsets::all(kDialogPadding), .elevated = true}));
    card->set_name("system_notifications_dialog");
    card->set_size_request(dialogWidth, -1);
    card->show_all();
    *entry = layer->openEntry(*layer, *card, {.name = "system_notifications_dialog_entry"}, [done] {
        if (!done.isCompleted()) done.complete();
    });
    return done.future();
}

// The drawer's row: bell, "Notifications" and, with unread ones, the count.
class SystemNotificationDrawerTile : public engine::ui::View<Gtk::Button> {
public:
    SystemNotificationDrawerTile(const engine::Ref& ref, std::function<void()> closeDrawer)
        : View(ref), closeDrawer_(std::move(closeDrawer)) {
        set_name("system_notification_drawer_tile");
        set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
        row->set_margin_start(8);
        row->set_margin_end(8);
        row->set_margin_top(6);
        row->set_margin_bottom(6);
        row->pack_start(*managedMaterialIcon("notifications_none", 24), Gtk::PACK_SHRINK);
        auto* title = Gtk::manage(new Gtk::Label("Notifications"));
        title->set_xalign(0);
        row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        pill_ = Gtk::manage(new CountPill(false));
        // Overrides the top alignment the pill sets for itself, which suits the bell's corner but
        // not a row.
        pill_->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*pill_, Gtk::PACK_SHRINK);
        add(*row);
        row->show();
        title->show();
        signal_clicked().connect([this] { tapped(); });
        show();
    }

private:
    void onMount() override {
        listen(vondi::unreadSystemNotificationCountProvider, [this](int count) { pill_->setCount(count); },
               {.fireImmediately = true});
    }

    // Everything the dialog needs is taken before the drawer (and this row) goes.
    void tapped() {
        auto* layer = engine::ui::OverlayLayer::of(*this);
        auto router = engine::routerOf(*this);
        const engine::Ref ref = containerRef();
        // A copy, because closing the drawer can destroy this row and the member while the
        // function is still running.
        auto close = closeDrawer_;
        if (close) close();
        engine::unawaited(showDialogOn(ref, layer, std::move(router)));
    }

    std::function<void()> closeDrawer_;
    CountPill* pill_ = nullptr;
};

}  // namespace

// 99 gives "99" and 100 gives "99+", which bounds the pill's width.
std::string systemNotificationCountText(int count) { return count > 99 ? "99+" : std::to_string(count); }

Gtk::Widget* makeSystemNotificationMenuButton(const engine::Ref& ref, vondi::Argb iconColor, bool useDialog) {
    return Gtk::manage(new SystemNotificationMenuButton(ref, iconColor, useDialog));
}

// The empty host leaves the card without a router or close action, so its preferences button does
// nothing; the height and width are still filled in from windowHeight.
Gtk::Widget* makeSystemNotificationsPopoverCard(const engine::Ref& ref, double windowHeight) {
    return makeNotificationsPopover(ref, ListHost{}, windowHeight).card;
}

Gtk::Widget* makeSystemNotificationDrawerTile(const engine::Ref& ref, std::function<void()> closeDrawer) {
    return Gtk::manage(new SystemNotificationDrawerTile(ref, std::move(closeDrawer)));
}

// The layer and router are looked up from context before this returns, so context need not outlive
// the call.
engine::Future<void> showSystemNotificationsDialog(const engine::Ref& ref, Gtk::Widget& context) {
    return showDialogOn(ref, engine::ui::OverlayLayer::of(context), engine::routerOf(context));
}

// For callers without a ref: it takes one from the global container, and with no such container it
// returns a ready future and shows nothing.
engine::Future<void> showSystemNotificationsDialog(Gtk::Widget& context) {
    auto container = engine::globalProviderContainer();
    if (!container) return engine::makeReadyFuture();
    // The scope lives as long as the dialog.
    auto scope = std::make_shared<engine::ListenerScope>(*container);
    auto done = showSystemNotificationsDialog(scope->ref(), context);
    // The lambda captures nothing on purpose: captures would live in the temporary lambda, gone
    // when this statement ends, while parameters are kept in the coroutine's frame. The scope is
    // thus held until the dialog's future completes.
    return [](engine::Future<void> closed, std::shared_ptr<engine::ListenerScope> held) -> engine::Future<void> {
        co_await closed;
        held.reset();
    }(std::move(done), std::move(scope));
}

}  // namespace quillory
