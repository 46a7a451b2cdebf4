/*
 * Shows the destinations beside the content in a bar that animates between an expanded and an
 * icons-only width. Stored preferences drive it: the toggle just saves the opposite setting, and
 * the listener that sees the change starts the animation. Each timer tick sets a new width and
 * calls layOut(), which derives labels, footer form and version text from the width reached so
 * far. The location comes from outside, through setNavigationSidebarLocation().
 */
#include "app/core/navigation/navigation_sidebar.h"

#include "app/core/navigation/account_menu_button.h"
#include "app/core/navigation/chrome_style.h"
#include "app/core/navigation/global_utility_actions.h"
#include "app/core/navigation/navigation_items.h"
#include "app/core/ui_preferences_controller.h"
#include "app/core/updates/update_notice.h"
#include "engine/async/clock.h"
#include "engine/async/timer.h"
#include "engine/router/router_view.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace quillory {

namespace {

using namespace std::chrono_literals;

constexpr int kSidebarPadding = 8;  // each side, around items and footer
// This limit and the two below apply to the width inside the padding. With 8 on each side, labels
// need a bar of 118, the expanded footer 200 and the long version text 126.
constexpr int kItemLabelMinWidth = 102;
constexpr int kFooterExpandedMinWidth = 184;
constexpr int kVersionLongMinWidth = 110;
constexpr engine::Duration kWidthAnimation = 300ms;
// Sets how often the bar is redrawn, not how fast it moves: tick() takes its progress from the
// clock, so late ticks do not stretch the 300 ms.
constexpr engine::Duration kAnimationFrame = 16ms;

// The standard ease-in-out curve: cubic Bézier (0.42, 0), (0.58, 1).
double easeInOut(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    auto bezier = [](double a, double b, double s) {
        return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s;
    };
    // The curve gives time and progress as functions of a parameter s, so s has to be found for
    // the wanted time first. Time rises with s, which lets bisection close in on it; 40 halvings
    // leave an interval of 2^-40.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (bezier(0.42, 0.58, mid) < t ? low : high) = mid;
    }
    // The progress at that s, using the control points' second coordinates. At t = 0.5 the result
    // is 0.5.
    return bezier(0.0, 1.0, (low + high) / 2);
}

// One destination: icon, and the label when there is room for it.
class SidebarNavItem : public Gtk::Button {
public:
    // The argument is moved into item_ first, so everything below reads item_.
    explicit SidebarNavItem(GlobalNavItem item) : item_(std::move(item)) {
        set_name("navigation_sidebar_item_" + item_.route);
        set_relief(Gtk::RELIEF_NONE);
        set_focus_on_click(false);
        addStyleClass(*this, kChromeNavItem);
        auto* icon = chromeMaterialIcon(item_.icon, 20);
        addStyleClass(*icon, kChromeForeground);
        label_.set_text(item_.label);
        label_.set_name("navigation_sidebar_label_" + item_.route);
        label_.set_ellipsize(Pango::ELLIPSIZE_END);
        label_.set_single_line_mode(true);
        label_.set_xalign(0);
        label_.set_hexpand(true);
        row_.pack_start(*icon, Gtk::PACK_SHRINK);
        row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
        add(row_);
        // Returning false lets the button's own handling of the event go on; the same holds for
        // leaving.
        signal_enter_notify_event().connect([this](GdkEventCrossing*) {
            get_style_context()->add_class("hovered");
            return false;
        });
        signal_leave_notify_event().connect([this](GdkEventCrossing*) {
            get_style_context()->remove_class("hovered");
            return false;
        });
        show_all();
    }

    const GlobalNavItem& item() const { return item_; }

    void setSelected(bool selected) {
        auto style = get_style_context();
        if (selected) {
            style->add_class("selected");
        } else {
            style->remove_class("selected");
        }
    }

    // The two flags are separate because a bar that is still widening is no longer icons-only but
    // has no room for labels yet. In that phase there is neither label nor tooltip.
    void setLayout(bool iconsOnly, bool showLabel) {
        label_.set_visible(showLabel);
        row_.set_halign(showLabel ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
        if (iconsOnly) {
            set_tooltip_text(item_.label);
        } else {
            set_has_tooltip(false);
        }
    }

private:
    GlobalNavItem item_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label label_;
};

class NavigationSidebar : public engine::ui::View<Gtk::Box> {
public:
    NavigationSidebar(const engine::Ref& ref, std::string location)
        : View(ref, Gtk::ORIENTATION_VERTICAL), location_(std::move(location)) {
        set_name("navigation_sidebar");
        set_hexpand(false);
        set_vexpand(true);
        buildContent();
        applyWidth();
        show_all();
        // Comes after show_all(), which would otherwise reveal the labels and the empty version
        // text that layOut() hides.
        layOut();
    }

    // Replaces the location and re-marks every item; setting a style class that is already there
    // changes nothing, so repeated calls do no harm.
    void setLocation(std::string location) {
        location_ = std::move(location);
        for (auto* item : items_) item->setSelected(navItemSelected(item->item(), location_));
    }

private:
    void onMount() override {
        ensureChromeStylesheet(*this);
        listen(
            uiPreferencesControllerProvider,
            [this](const engine::AsyncValue<AppUIPreferences>& state) {
                const AppUIPreferences* stored = state.valueOrNull();
                const AppUIPreferences preferences = stored ? *stored : AppUIPreferences::defaults();
                // The second argument tells stored values from the defaults used in their place,
                // which showPreferences() treats differently.
                showPreferences(preferences, stored != nullptr);
            },
            {.fireImmediately = true});
        listen(
            appVersionProvider,
            [this](const engine::AsyncValue<std::string>& version) {
                const std::string* known = version.valueOrNull();
                appVersion_ = known ? *known : std::string();
                layOut();
            },
            {.fireImmediately = true});
    }

    void buildContent() {
        content_.set_margin_start(kSidebarPadding);
        content_.set_margin_end(kSidebarPadding);
        content_.set_margin_top(kSidebarPadding);
        content_.set_margin_bottom(kSidebarPadding);

        scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller_.set_vexpand(true);
        itemsBox_.set_name("navigation_sidebar_items");
        // itemsBox_ keeps the views alive, and items_ holds plain pointers to them for later
        // marking and layout.
        for (const GlobalNavItem& item : globalNavigationItems()) {
            auto* view = Gtk::manage(new SidebarNavItem(item));
            view->setSelected(navItemSelected(item, location_));
            view->signal_clicked().connect([this, route = item.route] { goTo(route); });
            itemsBox_.pack_start(*view, Gtk::PACK_SHRINK);
            items_.push_back(view);
        }
        scroller_.add(itemsBox_);
        content_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

        divider_.set_size_request(-1, 1);
        addStyleClass(divider_, kChromeDivider);
        content_.pack_start(divider_, Gtk::PACK_SHRINK);

        footer_.set_name("navigation_sidebar_footer");
        // The list takes the spare height, never the footer's children.
        footer_.set_vexpand(false);
        footer_.set_margin_top(8);
        version_.set_name("navigation_sidebar_version");
        version_.set_ellipsize(Pango::ELLIPSIZE_END);
        version_.set_single_line_mode(true);
        version_.set_justify(Gtk::JUSTIFY_CENTER);
        addStyleClass(version_, kChromeMuted);
        addStyleClass(version_, "chrome-version");
        // The icon matches the starting value of toggleIconsOnly_, so layOut() leaves it alone
        // until the bar collapses.
        styleChromeIconButton(toggle_, chromeMaterialIcon("chevron_left", 18), "navigation_sidebar_toggle",
                              "Collapse sidebar", [this] { toggle(); });
        footer_.pack_start(version_, Gtk::PACK_SHRINK);
        footer_.pack_start(actionsHolder_, Gtk::PACK_SHRINK);
        footer_.pack_start(accountHolder_, Gtk::PACK_SHRINK);
        content_.pack_start(footer_, Gtk::PACK_SHRINK);
    }

    void showPreferences(const AppUIPreferences& preferences, bool loaded) {
        background_.setGradient(getActiveGradient(preferences));
        const bool iconsOnly = preferences.showSidebarIconsOnly;
        const int target = iconsOnly ? kSidebarCollapsedWidth : kSidebarExpandedWidth;
        if (!loaded) {
            // Preferences still loading: drawn expanded.
            iconsOnly_ = false;
            // Jumps only before the first successful load. If the preferences lose their value
            // later, the bar keeps its width instead of springing open.
            if (!everLoaded_) jumpTo(kSidebarExpandedWidth);
            layOut();
            return;
        }
        everLoaded_ = true;
        // A change to the gradient alone ends here, without a new animation or layout.
        if (iconsOnly == iconsOnly_ && target == targetWidth_) return;
        iconsOnly_ = iconsOnly;
        animateTo(target);
        layOut();
    }

    void jumpTo(int width) {
        // Stopped first, or a running animation would overwrite the width at its next tick.
        ticker_.cancel();
        width_ = targetWidth_ = width;
        applyWidth();
    }

    void animateTo(int target) {
        // Already on the way to this width: the running animation keeps its start and its clock.
        if (target == targetWidth_ && ticker_.isActive()) return;
        // Starts from the width shown now, so toggling in the middle of an animation turns it
        // round without a jump.
        startWidth_ = width_;
        targetWidth_ = target;
        if (startWidth_ == target) {
            ticker_.cancel();
            return;
        }
        // Monotonic time, so setting the system clock does not make the bar leap.
        animationStart_ = engine::Clock::current().monotonicNow();
        ticker_ = engine::PeriodicTimer(kAnimationFrame, [this](int) { tick(); });
    }

    void tick() {
        const auto elapsed = engine::Clock::current().monotonicNow() - animationStart_;
        const double t = std::clamp(std::chrono::duration<double>(elapsed) / kWidthAnimation, 0.0, 1.0);
        // Halfway through the time the curve gives 0.5, so going from 200 to 100 the width is then
        // 150.
        width_ = static_cast<int>(std::lround(startWidth_ + (targetWidth_ - startWidth_) * easeInOut(t)));
        if (t >= 1) {
            // Lands exactly on the target and stops the timer; the last width and layout are still
            // applied below.
            width_ = targetWidth_;
            ticker_.cancel();
        }
        applyWidth();
        layOut();
    }

    void applyWidth() { set_size_request(width_, -1); }

    // Labels, footer form and version text follow the width the bar has now.
    void layOut() {
        const int available = width_ - 2 * kSidebarPadding;
        // A collapsing bar loses its labels at once, because iconsOnly_ changes before the first
        // tick. A widening one gets them when it reaches 118; at 117 just 101 is available.
        const bool showLabels = !iconsOnly_ && available >= kItemLabelMinWidth;
        for (auto* item : items_) item->setLayout(iconsOnly_, showLabels);

        const bool expandedFooter = !iconsOnly_ && available >= kFooterExpandedMinWidth;
        // This runs on every tick, but the controls are rebuilt only when the footer changes form.
        // footerBuilt_ forces the first build, whatever expandedFooter_ starts as.
        if (!footerBuilt_ || expandedFooter != expandedFooter_) {
            expandedFooter_ = expandedFooter;
            footerBuilt_ = true;
            buildFooterControls();
        }
        toggle_.set_tooltip_text(iconsOnly_ ? "Expand sidebar" : "Collapse sidebar");
        if (toggleIconsOnly_ != iconsOnly_) {
            toggleIconsOnly_ = iconsOnly_;
            setToggleIcon();
        }

        const std::string& version = appVersion_;
        version_.set_visible(!version.empty());
        version_.set_text(sidebarVersionText(version, available));
        if (!version.empty()) version_.set_tooltip_text("Version " + version);
    }

    void buildFooterControls() {
        // The toggle stays: this runs inside its own click when the bar collapses.
        for (Gtk::Widget* child : actionsHolder_.get_children()) {
            actionsHolder_.remove(*child);
            // toggle_ is a member and not a heap object, so it is just taken out here and packed
            // again below.
            if (child != &toggle_) delete child;
        }
        for (Gtk::Widget* child : accountHolder_.get_children()) {
            accountHolder_.remove(*child);
            delete child;
        }
        actionsHolder_.set_orientation(expandedFooter_ ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
        actionsHolder_.set_spacing(4);
        auto* actions = makeGlobalUtilityActions(
            containerRef(), expandedFooter_ ? UtilityActionsAxis::horizontal : UtilityActionsAxis::vertical);
        actions->set_halign(expandedFooter_ ? Gtk::ALIGN_START : Gtk::ALIGN_CENTER);
        // When expanded, the actions take the spare width and push the toggle to the far end; when
        // collapsed, the controls are stacked.
        actionsHolder_.pack_start(*actions, expandedFooter_ ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);

        toggle_.set_halign(expandedFooter_ ? Gtk::ALIGN_END : Gtk::ALIGN_CENTER);
        actionsHolder_.pack_start(toggle_, Gtk::PACK_SHRINK);

        auto* account = makeAccountMenuButton(containerRef(), expandedFooter_);
        account->set_halign(expandedFooter_ ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
        accountHolder_.set_margin_top(8);
        accountHolder_.pack_start(*account, Gtk::PACK_EXPAND_WIDGET);
        // The new controls are shown explicitly, since most rebuilds happen after the
        // constructor's show_all().
        actionsHolder_.show_all();
        accountHolder_.show_all();
    }

    void setToggleIcon() {
        // A button holds one child, so the old icon has to leave before the new one is added.
        if (Gtk::Widget* old = toggle_.get_child()) {
            toggle_.remove();
            delete old;
        }
        auto* icon = chromeMaterialIcon(iconsOnly_ ? "chevron_right" : "chevron_left", 18);
        addStyleClass(*icon, kChromeForeground);
        toggle_.add(*icon);
        icon->show();
    }

    // Leaves iconsOnly_ alone: the new value returns through the preferences listener, which
    // updates the bar in showPreferences().
    void toggle() {
        auto controller = read(uiPreferencesControllerProvider.notifier());
        // The save belongs to the controller; it goes on if the sidebar goes.
        engine::unawaited(controller->setShowSidebarIconsOnly(!iconsOnly_));
    }

    void goTo(const std::string& route) {
        // Looked up at each click, so the sidebar stores no router; without one the click does
        // nothing.
        if (auto router = engine::routerOf(*this)) router->go(route);
    }

    std::string location_;
    std::string appVersion_;  // empty until the installed version is known
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ScrolledWindow scroller_;
    Gtk::Box itemsBox_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Box divider_;
    Gtk::Box footer_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label version_;
    Gtk::Box actionsHolder_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box accountHolder_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Button toggle_;
    std::vector<SidebarNavItem*> items_;
    // Declared after content_, because members are initialised in this order and the background
    // takes a reference to it.
    ChromeBackground background_{*this, content_, getActiveGradient(AppUIPreferences::defaults())};

    bool iconsOnly_ = false;
    bool toggleIconsOnly_ = false;
    bool everLoaded_ = false;
    bool footerBuilt_ = false;
    // Has no meaning until footerBuilt_ is true.
    bool expandedFooter_ = true;
    int width_ = kSidebarExpandedWidth;
    int startWidth_ = kSidebarExpandedWidth;
    // The width being animated to, or equal to width_ when the bar is at rest.
    int targetWidth_ = kSidebarExpandedWidth;
    engine::Duration animationStart_{};
    engine::PeriodicTimer ticker_;
};

}  // namespace

Gtk::Widget* makeNavigationSidebar(const engine::Ref& ref, std::string location) {
    return Gtk::manage(new NavigationSidebar(ref, std::move(location)));
}

void setNavigationSidebarLocation(Gtk::Widget& sidebar, std::string location) {
    // A widget that is not this sidebar is ignored.
    if (auto* view = dynamic_cast<NavigationSidebar*>(&sidebar)) view->setLocation(std::move(location));
}

std::string sidebarVersionText(const std::string& version, int width) {
    if (version.empty()) return {};
    // At 110 version "1.2" reads "Version 1.2", at 109 "v1.2".
    return width >= kVersionLongMinWidth ? "Version " + version : "v" + version;
}

}  // namespace quillory
