/*
 * Draws notifications as coloured banners, one by one or stacked in the dashboard strip. The strip
 * follows the notification controller, keeps the types meant for the dashboard and makes one item
 * banner for each, and only when the list's content has changed. An item banner builds its fixed
 * parts in the constructor, then sends all that depends on the theme through restyle(), which runs
 * again on mounting and on each theme change. The pointer handlers only change flags that
 * updateHighlight() turns into a tint of the accent colour. The widgets are managed, so the
 * container they are put in owns them.
 */
#include "app/core/notifications/system_notification_banner.h"

#include "app/core/notifications/notification_text.h"
#include "app/core/widgets/label_style.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

namespace {

using vondi::SystemNotification;
using vondi::SystemNotificationBarSize;
using vondi::SystemNotificationIcon;
using vondi::SystemNotificationSeverity;
using vondi::SystemNotificationType;

// The measures of one bar size.
struct BannerSizeStyle {
    double horizontalPadding;
    double verticalPadding;
    int iconSize;
    // Top margin of the icon; the unread dot starts from it too.
    int iconOffset;
    // Used twice: between icon and text, and between text and dot.
    int gap;
    // Pointers to members, so that a size can name its text styles without a theme; restyle()
    // applies them to the theme of the moment.
    vondi::TextStyle vondi::TextTheme::*titleStyle;
    vondi::TextStyle vondi::TextTheme::*messageStyle;
    double blockSpacing;
    double listIndent;
};

constexpr BannerSizeStyle kSmallBanner{12, 10, 15, 1, 10, &vondi::TextTheme::bodySmall, &vondi::TextTheme::bodySmall,
                                       2, 16};
constexpr BannerSizeStyle kMediumBanner{16, 12, 18, 2, 12, &vondi::TextTheme::titleSmall,
                                        &vondi::TextTheme::bodyMedium, 4, 20};
constexpr BannerSizeStyle kLargeBanner{24, 16, 22, 2, 12, &vondi::TextTheme::titleMedium,
                                       &vondi::TextTheme::bodyMedium, 6, 24};

// Returns one of the constants above, which live as long as the program, so a banner may keep the
// reference. An unknown size is drawn as small.
const BannerSizeStyle& sizeStyleOf(SystemNotificationBarSize size) {
    switch (size) {
    case SystemNotificationBarSize::medium: return kMediumBanner;
    case SystemNotificationBarSize::large: return kLargeBanner;
    case SystemNotificationBarSize::small:
    case SystemNotificationBarSize::unknown: break;
    }
    return kSmallBanner;
}

constexpr double kTintAlpha = 0.08;
constexpr int kDotSize = 8;
// Added to the icon's offset: the dot sits 1 + 4 = 5 px down in a small banner and 2 + 4 = 6 px in
// the others.
constexpr int kDotBelowIcon = 4;
constexpr int kTimestampGap = 2;

// Paints its allocation's inscribed circle in one colour.
class UnreadDot : public Gtk::DrawingArea {
public:
    // The alignments keep the row from stretching the dot; on_draw fills whatever it is allocated,
    // so a stretched dot would grow.
    UnreadDot() {
        set_name("system_notification_unread_dot");
        set_size_request(kDotSize, kDotSize);
        set_valign(Gtk::ALIGN_START);
        set_halign(Gtk::ALIGN_CENTER);
    }
    void setColor(vondi::Argb color) {
        color_ = color;
        queue_draw();
    }
    vondi::Argb color() const { return color_; }

protected:
    // Cairo wants channels from 0 to 1, hence the division by 255. The smaller side sets the
    // radius, so the circle fits an allocation that is not square.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width(), h = get_allocated_height();
        cr->arc(w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
        cr->set_source_rgba(vondi::redOf(color_) / 255.0, vondi::greenOf(color_) / 255.0,
                            vondi::blueOf(color_) / 255.0, vondi::alphaOf(color_) / 255.0);
        cr->fill();
        return true;
    }

private:
    // Zero alpha, so nothing shows until restyle() gives the accent colour.
    vondi::Argb color_ = 0;
};

// One notification as icon, text and optional dot in a row. The notification never changes after
// construction, so only the theme and the pointer alter the look.
class ItemBannerView : public engine::ui::View<Gtk::EventBox> {
public:
    ItemBannerView(engine::Ref ref, SystemNotification notification, std::function<void()> onTap, bool isUnread,
                   bool showTimestamp)
        : View(std::move(ref)),
          notification_(std::move(notification)),
          onTap_(std::move(onTap)),
          size_(sizeStyleOf(notification_.barSize)),
          column_(Gtk::ORIENTATION_VERTICAL),
          iconCss_(Gtk::CssProvider::create()) {
        // Its own window, so presses on the box reach it; a link takes its own press first.
        set_visible_window(true);
        set_above_child(false);

        icon_ = Gtk::manage(Glib::wrap(vondi::materialIcon(systemNotificationIconName(notification_), size_.iconSize)));
        icon_->set_name("system_notification_icon");
        icon_->set_valign(Gtk::ALIGN_START);
        icon_->set_margin_top(size_.iconOffset);
        // The provider hangs on the icon's own style context, so its "*" rule colours nothing
        // else. Loading new data into it later recolours the icon without a new provider.
        icon_->get_style_context()->add_provider(iconCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
        row_.attach(*icon_, 0, 0);

        column_.set_name("system_notification_text");
        column_.set_margin_start(size_.gap);
        column_.set_hexpand(true);
        row_.attach(column_, 1, 0);

        if (showTimestamp) {
            // Worked out once, so the label does not age while the banner stays up. Without a
            // creation time there is no label and timestamp_ stays null.
            if (auto label = systemNotificationTimestampLabel(notification_.createdAt, vondi::DateTime::now())) {
                timestamp_ = Gtk::manage(new Gtk::Label(*label));
                timestamp_->set_name("system_notification_timestamp");
                timestamp_->set_halign(Gtk::ALIGN_START);
                timestamp_->set_margin_top(kTimestampGap);
                // Packed from the end, so it stays at the bottom although the body is added after
                // it and may be replaced.
                column_.pack_end(*timestamp_, Gtk::PACK_SHRINK);
            }
        }
        if (isUnread) {
            dot_ = Gtk::manage(new UnreadDot());
            dot_->set_margin_start(size_.gap);
            dot_->set_margin_top(size_.iconOffset + kDotBelowIcon);
            row_.attach(*dot_, 2, 0);
        }

        surface_.set_name("system_notification_surface");
        surface_.pack_start(row_, Gtk::PACK_EXPAND_WIDGET);
        add(surface_);
        // Without a callback the banner takes no focus, and its handlers pass presses and keys on.
        if (onTap_) {
            set_can_focus(true);
            add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
                       Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK);
        }
        // Styled before it has a parent, so that the body exists and the banner can be measured;
        // onMount() asks for the theme again once it is in place.
        restyle(vondi::appThemeOf(*this));
        show_all();
    }

private:
    void onMount() override {
        restyle(vondi::appThemeOf(*this));
        // The listener captures this, so the subscription is kept as a member and goes with the
        // banner.
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
    }

    // Mounting restyles with the theme the banner was made with: only what
    // changed is set again, as new CSS or label attributes make GTK restyle
    // and measure again.
    void restyle(const vondi::AppThemeData& theme) {
        const vondi::Argb accent = systemNotificationAccentColor(notification_, theme);
        const vondi::ColorScheme& scheme = theme.colorScheme;
        const vondi::BoxDecoration decoration = vondi::dec(theme)->tintedSurface(accent, {.fillAlpha = kTintAlpha});
        // styled_ forces every setting on the first pass, when the remembered values are only
        // defaults and might equal the real ones by chance.
        if (!styled_ || !(decoration == surface_.decoration())) {
            surface_.setDecoration(decoration,
                                   vondi::EdgeInsets::symmetric(size_.horizontalPadding, size_.verticalPadding));
        }
        // inkColor_ still holds the previous accent here. It is updated only further down; set any
        // earlier, the icon and the dot would keep their old colour.
        if (!styled_ || accent != inkColor_) {
            iconCss_->load_from_data("* { color: " + vondi::cssColor(accent) + "; }");
            if (dot_) dot_->setColor(accent);
        }
        if (timestamp_) {
            const vondi::TextStyle& small = theme.textTheme.labelSmall;
            // A theme that leaves size or weight open gets 11 and 400.
            const TimestampLook look{small.fontSize.value_or(11), small.fontWeight.value_or(400),
                                     vondi::withOpacity(scheme.onSurface, 0.45)};
            if (!styled_ || !(look == timestampLook_)) {
                setLabelStyle(*timestamp_, look.sizePx, look.weight, look.color);
                timestampLook_ = look;
            }
        }
        styled_ = true;
        rebuildBody(theme, accent);
        // Has to come before updateHighlight(), which mixes its tint from inkColor_.
        inkColor_ = accent;
        updateHighlight();
    }

    // The body's styles are fixed when it is made, so a new theme makes a new one.
    void rebuildBody(const vondi::AppThemeData& theme, vondi::Argb accent) {
        const vondi::Argb muted = vondi::withOpacity(theme.colorScheme.onSurface, 0.65);
        const vondi::TextStyle& message = theme.textTheme.*size_.messageStyle;
        const vondi::TextStyle& title = theme.textTheme.*size_.titleStyle;
        MarkdownStyleSheet sheet;
        sheet.p = message.withColor(muted);
        // The title reaches the body as "**title**", so the strong style is the title's style.
        // Bold words inside the message get the same look.
        sheet.strong = title.withColor(accent).withWeight(600);
        sheet.em = message.withColor(muted);
        sheet.a = message.withColor(accent).withWeight(600);
        sheet.code = message.withColor(accent);
        sheet.code.fontFamily = "monospace";
        sheet.listBullet = sheet.p;
        sheet.blockSpacing = size_.blockSpacing;
        sheet.listIndent = size_.listIndent;

        // Realizing restyles with the theme that was there already: nothing to redo then.
        if (body_ && sheet.p == sheet_.p && sheet.strong == sheet_.strong && sheet.a == sheet_.a &&
            sheet.code == sheet_.code) {
            return;
        }
        // Remembered before the sheet is moved into the arguments.
        sheet_ = sheet;

        AppMarkdownBodyArgs args;
        args.data = systemNotificationMarkdown(notification_);
        args.selectable = false;
        args.styleSheet = std::move(sheet);
        // Links open only through the notification link rules, never in place.
        args.onTapLink = [](const std::string&, const std::string& href, const std::string&) {
            engine::unawaited(openSystemNotificationLink(href));
        };
        Gtk::Widget* body = makeAppMarkdownBody(std::move(args));
        body->set_hexpand(true);
        // The old body leaves the column before it is deleted, and body_ is pointed at the new one
        // right after.
        if (body_) {
            column_.remove(*body_);
            delete body_;
        }
        body_ = body;
        column_.pack_start(*body_, Gtk::PACK_SHRINK);
        // The timestamp was packed earlier, so the new body would follow it in the child list;
        // position 0 puts it in front.
        column_.reorder_child(*body_, 0);
        body_->show_all();
    }

    // A press wins over hovering: 12 % of the accent against 6 %, and transparent when neither
    // holds. A banner without a callback never lights up.
    void updateHighlight() {
        if (!onTap_) return;
        surface_.setHighlight(pressed_   ? vondi::withOpacity(inkColor_, 0.12)
                              : hovered_ ? vondi::withOpacity(inkColor_, 0.06)
                                         : vondi::kTransparent);
    }

    bool on_button_press_event(GdkEventButton* event) override {
        // Other buttons, and all presses on a banner without a callback, go on to the default
        // handler. A handled press returns true and travels no further up.
        if (!onTap_ || event->button != 1) return Gtk::EventBox::on_button_press_event(event);
        pressed_ = true;
        updateHighlight();
        return true;
    }

    bool on_button_release_event(GdkEventButton* event) override {
        // A release counts only after a press that this banner took itself and that the pointer
        // has not since cancelled by leaving.
        if (!onTap_ || event->button != 1 || !pressed_) return Gtk::EventBox::on_button_release_event(event);
        pressed_ = false;
        updateHighlight();
        // The far edges are outside: with a width of 300, x = 299 still taps and x = 300 does not.
        const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                            event->y < get_allocated_height();
        // The action may close what holds this banner: run it last.
        if (inside) onTap_();
        return true;
    }

    bool on_enter_notify_event(GdkEventCrossing* event) override {
        hovered_ = true;
        updateHighlight();
        return Gtk::EventBox::on_enter_notify_event(event);
    }

    bool on_leave_notify_event(GdkEventCrossing* event) override {
        hovered_ = false;
        // Leaving cancels the press. Coming back with the button still held does not arm it again,
        // as only a new press sets the flag.
        pressed_ = false;
        updateHighlight();
        return Gtk::EventBox::on_leave_notify_event(event);
    }

    bool on_key_press_event(GdkEventKey* event) override {
        const bool activate = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                              event->keyval == GDK_KEY_space;
        // Keys act on the press, with no pressed look. As with a tap, no member is read after the
        // callback, which may have closed the banner.
        if (onTap_ && activate) {
            onTap_();
            return true;
        }
        return Gtk::EventBox::on_key_press_event(event);
    }

    // Must stay declared before size_: members are initialised in this order, and size_ is chosen
    // from notification_.barSize.
    SystemNotification notification_;
    std::function<void()> onTap_;
    const BannerSizeStyle& size_;
    vondi::CardSurface surface_;
    // A grid, not a horizontal box: a box allocates its children by their
    // width for the given height, which makes every wrapping label in the
    // column lay itself out again at its narrowest; a grid asks for widths once.
    Gtk::Grid row_;
    Gtk::Box column_;
    Gtk::Widget* icon_ = nullptr;
    Glib::RefPtr<Gtk::CssProvider> iconCss_;
    Gtk::Widget* body_ = nullptr;
    MarkdownStyleSheet sheet_;
    Gtk::Label* timestamp_ = nullptr;
    UnreadDot* dot_ = nullptr;
    // The look last put on the label, kept so that an unchanged theme does not set the label's
    // attributes again.
    struct TimestampLook {
        double sizePx = 0;
        int weight = 0;
        vondi::Argb color = 0;
        friend bool operator==(const TimestampLook&, const TimestampLook&) = default;
    };
    TimestampLook timestampLook_;
    bool styled_ = false;
    vondi::Argb inkColor_ = 0;
    bool hovered_ = false;
    bool pressed_ = false;
    // Declared last, so it is destroyed first and the theme listener is dropped while the widgets
    // it restyles still exist.
    engine::Subscription themeListener_;
};

// An unknown type stays off the strip, though an item banner can still be made for it.
bool showsOnDashboard(const SystemNotification& notification) {
    return notification.type == SystemNotificationType::announcement ||
           notification.type == SystemNotificationType::maintenance ||
           notification.type == SystemNotificationType::dashboard;
}

constexpr int kStripSpacing = 4;

// The stack of dashboard banners. It holds no notifications itself, only the key of what it shows,
// and takes the rest from each new state.
class DashboardStripView : public engine::ui::View<Gtk::Box> {
public:
    explicit DashboardStripView(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, kStripSpacing) {
        set_name("system_notification_banner");
        set_vexpand(false);
        // Shown only while it holds banners, whatever show_all above it does.
        set_no_show_all(true);
        // The state is read at once, so the strip has its banners and its visibility before anyone
        // packs it; the listener only brings later changes.
        showState(read(vondi::systemNotificationControllerProvider));
        // A hidden widget is never realized: listen from the start instead.
        mount();
    }

private:
    void onMount() override {
        listen(vondi::systemNotificationControllerProvider,
               [this](const vondi::SystemNotificationState& state) { showState(state); });
    }

    void showState(const vondi::SystemNotificationState& state) {
        // Pointers into the state, good only during this call. Each banner gets its own copy of
        // the notification.
        std::vector<const SystemNotification*> shown;
        std::vector<std::string> key;
        for (const SystemNotification& n : state.activeNotifications) {
            if (!showsOnDashboard(n)) continue;
            shown.push_back(&n);
            // The key is the full JSON of each shown notification, in order: an edited title or a
            // changed order rebuilds the strip, while a change in a left-out type does not.
            key.push_back(n.toJson().dump());
        }
        // Refreshes repeat the same list; the banners stay as they are then.
        if (key == shownKey_) return;
        shownKey_ = std::move(key);
        // get_children() returns a list of its own, so removing children while walking it is fine.
        for (Gtk::Widget* child : get_children()) {
            remove(*child);
            delete child;
        }
        for (const SystemNotification* n : shown) {
            Gtk::Widget* banner = makeSystemNotificationItemBanner(containerRef(), *n);
            banner->set_name("system_notification_banner_" + n->id);
            pack_start(*banner, Gtk::PACK_SHRINK);
            // show() is enough, as the banner showed its children in its constructor. A show_all()
            // from above stops at the strip and would not reach it.
            banner->show();
        }
        // Hidden when empty, so that it takes no room and no spacing on the page.
        set_visible(!shown.empty());
        engine::ui::queueResizeAfterChildChange(*this);
    }

    // A value no JSON text equals. With an empty start value, a first state without banners would
    // match it and return before the visibility is set.
    std::vector<std::string> shownKey_{"<none>"};
};

}  // namespace

std::string_view systemNotificationIconName(const SystemNotification& notification) {
    // An icon given by the notification wins over its type. An icon that is present but unknown
    // gives the general "notifications" and does not fall back to the type.
    if (notification.icon) {
        switch (*notification.icon) {
        case SystemNotificationIcon::announcement: return "campaign";
        case SystemNotificationIcon::maintenance: return "engineering";
        case SystemNotificationIcon::document: return "description";
        case SystemNotificationIcon::info: return "info";
        case SystemNotificationIcon::warning: return "warning";
        case SystemNotificationIcon::critical: return "error";
        case SystemNotificationIcon::unknown: return "notifications";
        }
    }
    switch (notification.type) {
    case SystemNotificationType::announcement: return "campaign";
    case SystemNotificationType::maintenance: return "engineering";
    case SystemNotificationType::dashboard: return "dashboard";
    case SystemNotificationType::unknown: break;
    }
    return "notifications";
}

vondi::Argb systemNotificationAccentColor(const SystemNotification& notification, const vondi::AppThemeData& theme) {
    // Severity comes before type: critical maintenance is drawn in the error colour, and only
    // maintenance that is neither warning nor critical in the info colour. What remains gets the
    // primary colour.
    if (notification.severity == SystemNotificationSeverity::warning) return vondi::semanticColors(theme).warning;
    if (notification.severity == SystemNotificationSeverity::critical) return theme.colorScheme.error;
    if (notification.type == SystemNotificationType::maintenance) return vondi::semanticColors(theme).info;
    return theme.colorScheme.primary;
}

Gtk::Widget* makeSystemNotificationItemBanner(const engine::Ref& ref, vondi::SystemNotification notification,
                                              std::function<void()> onTap, bool isUnread, bool showTimestamp) {
    // Managed: the container it is added to deletes it. A caller that never adds it anywhere has
    // to delete it itself.
    return Gtk::manage(new ItemBannerView(ref, std::move(notification), std::move(onTap), isUnread, showTimestamp));
}

Gtk::Widget* makeSystemNotificationBanner(const engine::Ref& ref) {
    return Gtk::manage(new DashboardStripView(ref));
}

}  // namespace quillory
