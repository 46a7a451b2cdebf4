// The notification banners under Xvfb: the dashboard strip over the
// notification state, accent colours, the bar sizes' measures, icons, the
// age label and unread dot, and what a tap or a tapped link does.
#include "app/core/notifications/system_notification_banner.h"

#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <pango/pango.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntilIdle;
using vondi::SystemNotification;
using vondi::SystemNotificationBarSize;
using vondi::SystemNotificationIcon;
using vondi::SystemNotificationSeverity;
using vondi::SystemNotificationType;

// Builds notification banners in real GTK windows and reads back what was laid out and styled. A
// test either pushes a list through setActive() and looks at the dashboard strip, or creates a
// single banner and mounts it with show(). Both helpers run the loop until it is idle, since
// allocations and rebuilt children can be read only after that. Parts are then found by widget
// name, and lookAt() recovers text size and colour from the Pango attributes. The fixture replaces
// the notification controller, so state changes only when a test sets it.
SystemNotification note(std::string id, SystemNotificationType type,
                        SystemNotificationSeverity severity = SystemNotificationSeverity::info,
                        SystemNotificationBarSize size = SystemNotificationBarSize::small) {
    SystemNotification n(std::move(id));
    n.type = type;
    n.severity = severity;
    n.barSize = size;
    n.title = "Title " + n.id;
    n.message = "Message with example.com/status.";
    return n;
}

// The notification state as the test sets it, without any request.
class FixedNotifications : public vondi::SystemNotificationController {
protected:
    // Starts empty, which is why the strip test expects a hidden strip before its first
    // setActive().
    vondi::SystemNotificationState build() override { return {}; }
};

// Reports success for each launch, so a test sees only which addresses were handed over.
class LaunchRecorder : public url_launcher::UrlLauncherPlatform {
public:
    std::vector<std::string> launched;
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        return engine::makeReadyFuture(true);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

class BannerTest : public ::testing::Test {
protected:
    // Declared first, so it is in place before the other members are built and is destroyed after
    // them.
    engine::ScopedVirtualClock clock;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::vector<std::unique_ptr<Gtk::Window>> windows;
    // The theme that show() gives its windows and that expected colours are taken from. The third
    // argument is the one the theme-change test turns to true for its dark theme.
    const vondi::AppThemeData theme = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);

    void SetUp() override {
        // A skip here leaves out the test body, but TearDown still runs, so it must cope with a
        // scope and a container that were never created.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        // Done before any banner exists, because the tests measure the icon as it is laid out.
        vondi::registerIconFonts(ICON_FONTS_DIR);
        // The override has to be given when the container is created, so that the first read of
        // the provider already yields the fixed controller.
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::systemNotificationControllerProvider.overrideWith(
                [] { return std::make_shared<FixedNotifications>(); })}});
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    void TearDown() override {
        // Goes from user to owner: the windows with banners built on the scope's Ref, then
        // whatever work their closing queued, then the scope, and last the container the scope was
        // built on.
        windows.clear();
        pumpUntilIdle();
        scope.reset();
        container.reset();
    }
    engine::Ref ref() const { return scope->ref(); }

    // Publishes the same list as both the active and the full set of notifications, then lets the
    // loop run so that mounted widgets have reacted when the caller looks at them.
    void setActive(std::vector<SystemNotification> notifications) {
        vondi::SystemNotificationState state;
        // This assignment copies and the next one moves. In the other order the active list would
        // be taken from an already emptied vector.
        state.activeNotifications = notifications;
        state.notifications = std::move(notifications);
        container->read(vondi::systemNotificationControllerProvider.notifier())->setState(std::move(state));
        pumpUntilIdle();
    }

    // Mounts a widget in a window of its own and returns once layout has settled. The reference
    // stays valid while more windows are added, since the vector holds pointers, and ends with
    // windows.clear().
    Gtk::Window& show(Gtk::Widget* widget, int width = 600) {
        auto window = std::make_unique<Gtk::Window>();
        // Provided before the widget is added, so the banner finds its theme as soon as it is in
        // the window.
        vondi::provideAppTheme(*window, theme);
        window->set_default_size(width, 200);
        window->add(*widget);
        window->show_all();
        pumpUntilIdle();
        windows.push_back(std::move(window));
        return *windows.back();
    }

    static vondi::CardSurface& surfaceOf(Gtk::Widget& banner) {
        // The cast gives null both for a missing widget and for one of another type; either ends
        // in the exception, so callers can use the reference without a check.
        auto* surface = dynamic_cast<vondi::CardSurface*>(findByName(banner, "system_notification_surface"));
        if (!surface) throw std::runtime_error("no banner surface");
        return *surface;
    }
};

// The Pango font size (logical pixels) and colour at the first occurrence of a piece of a label's text.
struct Look {
    double sizePx = 0;
    vondi::Argb color = 0xFF000000u;  // opaque unless an alpha attribute says otherwise
};

// Searches the labels in tree order and takes the first whose text contains the piece, so the
// piece should be unique under root. Attributes are read only at the byte where it starts; later
// style changes within it go unnoticed.
Look lookAt(Gtk::Widget& root, const std::string& piece) {
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        if (!label) continue;
        PangoLayout* layout = label->get_layout()->gobj();
        // The laid-out text has no markup in it, and Pango counts attribute positions in bytes
        // just as std::string::find does, so the two can be compared directly.
        const std::string text = pango_layout_get_text(layout);
        const auto at = text.find(piece);
        if (at == std::string::npos) continue;
        Look look;
        PangoAttrList* attributes = pango_layout_get_attributes(layout);
        // A label without attributes yields the defaults: size 0 and opaque black.
        if (!attributes) return look;
        PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
        do {
            int start = 0, end = 0;
            pango_attr_iterator_range(it, &start, &end);
            // In a do-while loop continue jumps to the condition, so it still advances the
            // iterator. The end of a range is exclusive.
            if (static_cast<int>(at) < start || static_cast<int>(at) >= end) continue;
            if (auto* s = reinterpret_cast<PangoAttrSize*>(pango_attr_iterator_get(it, PANGO_ATTR_ABSOLUTE_SIZE))) {
                // Pango stores sizes in units of 1/1024, so an absolute size of 12288 is 12 px.
                look.sizePx = static_cast<double>(s->size) / PANGO_SCALE;
            }
            // Sizes in points at 96 dpi.
            if (auto* s = reinterpret_cast<PangoAttrSize*>(pango_attr_iterator_get(it, PANGO_ATTR_SIZE))) {
                // Used only when no absolute size was found. A point is 1/72 inch, so at 96 dpi 9
                // pt / 0.75 gives 12 px.
                if (look.sizePx == 0) look.sizePx = static_cast<double>(s->size) / PANGO_SCALE / 0.75;
            }
            if (auto* c = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND))) {
                // Pango channels have 16 bits, and dividing by 257 maps 65535 to 255 exactly. The
                // alpha held so far is kept, because it comes from an attribute of its own.
                look.color = vondi::argbOf(vondi::alphaOf(look.color), c->color.red / 257, c->color.green / 257,
                                           c->color.blue / 257);
            }
            if (auto* a = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND_ALPHA))) {
                // Replaces the top byte only and leaves the colour read above as it is.
                look.color = (look.color & 0xFFFFFFu) | static_cast<vondi::Argb>(a->value / 257) << 24;
            }
        } while (pango_attr_iterator_next(it));
        pango_attr_iterator_destroy(it);
        return look;
    }
    // A missing piece fails the test with its name, instead of passing default values on to a
    // comparison.
    throw std::logic_error("no label shows '" + piece + "'");
}

TEST_F(BannerTest, DashboardStripShowsTheBroadcastTypesInOrder) {
    Gtk::Widget* strip = makeSystemNotificationBanner(ref());
    auto& window = show(strip, 1000);
    // show() has called show_all on the window, so an empty strip has to keep itself hidden in
    // spite of that.
    EXPECT_FALSE(strip->get_visible()) << "nothing to show";

    // The unknown type sits between shown ones, so the check covers both that it is left out and
    // that the others keep the list's order.
    setActive({note("a1", SystemNotificationType::announcement), note("u1", SystemNotificationType::unknown),
               note("m1", SystemNotificationType::maintenance), note("d1", SystemNotificationType::dashboard)});
    ASSERT_TRUE(strip->get_visible());
    auto* box = dynamic_cast<Gtk::Box*>(strip);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_spacing(), 4);
    std::vector<std::string> names;
    for (Gtk::Widget* child : box->get_children()) names.push_back(child->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"system_notification_banner_a1", "system_notification_banner_m1",
                                               "system_notification_banner_d1"}));
    EXPECT_EQ(findByName(window, "system_notification_banner_u1"), nullptr);
    // Strip banners are plain: no timestamp, no unread dot, nothing to tap.
    EXPECT_EQ(findByName(window, "system_notification_timestamp"), nullptr);
    EXPECT_EQ(findByName(window, "system_notification_unread_dot"), nullptr);
    EXPECT_FALSE(findByName(window, "system_notification_banner_a1")->get_can_focus());
    // These children were added after show_all had run, so a real height proves that the strip
    // shows them itself.
    EXPECT_NE(findByName(window, "system_notification_banner_a1")->get_allocated_height(), 0);

    // A shorter list must remove the banners that are no longer in it, not just add new ones.
    setActive({note("d1", SystemNotificationType::dashboard)});
    EXPECT_EQ(box->get_children().size(), 1u);
    EXPECT_NE(findByName(window, "system_notification_banner_d1"), nullptr);

    // A list that is not empty but has nothing the strip displays counts as empty: the old banner
    // goes and the strip hides again.
    setActive({note("u2", SystemNotificationType::unknown)});
    EXPECT_FALSE(strip->get_visible());
    EXPECT_TRUE(box->get_children().empty());
}

// Severity is looked at first: warning gives amber and critical the theme's error colour, whatever
// the type. Only info and unknown leave it to the type, where maintenance gives blue and the
// others the primary colour. So maintenance is amber as a warning but blue as info.
TEST_F(BannerTest, AccentColourBySeverityThenType) {
    const vondi::Argb amber = 0xFFF59E0Bu, blue = 0xFF3B82F6u;
    const struct {
        SystemNotificationSeverity severity;
        SystemNotificationType type;
        vondi::Argb accent;
    } cases[] = {
        {SystemNotificationSeverity::warning, SystemNotificationType::maintenance, amber},
        {SystemNotificationSeverity::critical, SystemNotificationType::maintenance, theme.colorScheme.error},
        {SystemNotificationSeverity::critical, SystemNotificationType::dashboard, theme.colorScheme.error},
        {SystemNotificationSeverity::info, SystemNotificationType::maintenance, blue},
        {SystemNotificationSeverity::unknown, SystemNotificationType::maintenance, blue},
        {SystemNotificationSeverity::info, SystemNotificationType::announcement, theme.colorScheme.primary},
        {SystemNotificationSeverity::unknown, SystemNotificationType::unknown, theme.colorScheme.primary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.severity.name()) + " " + std::string(c.type.name()));
        SystemNotification n = note("n", c.type, c.severity);
        n.title = "Heads";
        EXPECT_EQ(systemNotificationAccentColor(n, theme), c.accent);
        // An empty action makes the banner untappable, and true marks it unread.
        Gtk::Widget* banner = makeSystemNotificationItemBanner(ref(), n, {}, true);
        show(banner);
        // The drawn box, the title and the dot all take the accent.
        EXPECT_EQ(surfaceOf(*banner).decoration().color, vondi::withOpacity(c.accent, 0.08));
        EXPECT_EQ(lookAt(*banner, "Heads").color, c.accent);
        EXPECT_EQ(lookAt(*banner, "example.com").color, c.accent) << "links in the accent";
        windows.clear();
    }
}

// The offsets add up from the left edge. At medium size the icon starts at 16, is 18 wide and is
// followed by a gap of 12, so the text starts at 46; its top is at 12 + 2 = 14. The unknown size
// repeats the numbers of the small one.
TEST_F(BannerTest, BarSizesSetTheMeasuresAndAnUnknownSizeDrawsSmall) {
    const struct {
        SystemNotificationBarSize size;
        // padX and padY are the space inside the box, iconOffset pushes the icon further down, and
        // gap separates the text from the icon on one side and from the dot on the other.
        int padX, padY, icon, iconOffset, gap;
        double titlePx, messagePx;
    } cases[] = {
        {SystemNotificationBarSize::small, 12, 10, 15, 1, 10, *theme.textTheme.bodySmall.fontSize,
         *theme.textTheme.bodySmall.fontSize},
        {SystemNotificationBarSize::unknown, 12, 10, 15, 1, 10, *theme.textTheme.bodySmall.fontSize,
         *theme.textTheme.bodySmall.fontSize},
        {SystemNotificationBarSize::medium, 16, 12, 18, 2, 12, *theme.textTheme.titleSmall.fontSize,
         *theme.textTheme.bodyMedium.fontSize},
        {SystemNotificationBarSize::large, 24, 16, 22, 2, 12, *theme.textTheme.titleMedium.fontSize,
         *theme.textTheme.bodyMedium.fontSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size.name()));
        SystemNotification n = note("n", SystemNotificationType::announcement, SystemNotificationSeverity::info, c.size);
        n.title = "Heads";
        n.message = "Body text";
        Gtk::Widget* banner = makeSystemNotificationItemBanner(ref(), n, {}, true);
        show(banner);
        Gtk::Widget* icon = findByName(*banner, "system_notification_icon");
        Gtk::Widget* text = findByName(*banner, "system_notification_text");
        Gtk::Widget* dot = findByName(*banner, "system_notification_unread_dot");
        // Stops the test here if a part is missing, since all three are dereferenced next.
        ASSERT_TRUE(icon && text && dot);
        // Positions are compared as differences, so it does not matter where the box itself lies
        // in the window.
        const Gtk::Allocation box = surfaceOf(*banner).get_allocation(), glyph = icon->get_allocation(),
                              column = text->get_allocation(), spot = dot->get_allocation();
        EXPECT_EQ(glyph.get_width(), c.icon);
        EXPECT_EQ(glyph.get_x() - box.get_x(), c.padX);
        EXPECT_EQ(glyph.get_y() - box.get_y(), c.padY + c.iconOffset);
        EXPECT_EQ(column.get_x() - (glyph.get_x() + glyph.get_width()), c.gap);
        EXPECT_EQ(box.get_x() + box.get_width() - (spot.get_x() + spot.get_width()), c.padX);
        EXPECT_EQ(spot.get_x() - (column.get_x() + column.get_width()), c.gap);
        EXPECT_EQ(spot.get_y() - glyph.get_y(), 4) << "the dot sits 4 px lower than the icon";
        EXPECT_EQ(spot.get_width(), 8);
        EXPECT_EQ(lookAt(*banner, "Heads").sizePx, c.titlePx);
        EXPECT_EQ(lookAt(*banner, "Body text").sizePx, c.messagePx);
        windows.clear();
    }
}

// Changes the theme under a banner that is already shown and checks the same widget again, so the
// new colours must come from restyling and not from building it anew.
TEST_F(BannerTest, ThemeChangeRestylesTheMountedBanner) {
    SystemNotification n = note("n", SystemNotificationType::announcement, SystemNotificationSeverity::info);
    n.title = "Heads";
    n.createdAt = vondi::DateTime::now().subtract(std::chrono::minutes(61));
    Gtk::Widget* banner = makeSystemNotificationItemBanner(ref(), n, {}, true, true);
    auto& window = show(banner);
    const vondi::AppThemeData dark = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, true, 1);
    // If both themes had the same colours, the checks below would pass without any restyling, so
    // the difference is made a precondition.
    ASSERT_NE(dark.colorScheme.primary, theme.colorScheme.primary);
    ASSERT_NE(dark.colorScheme.onSurface, theme.colorScheme.onSurface);
    vondi::provideAppTheme(window, dark);
    pumpUntilIdle();
    EXPECT_EQ(surfaceOf(*banner).decoration().color, vondi::withOpacity(dark.colorScheme.primary, 0.08));
    EXPECT_EQ(lookAt(*banner, "Heads").color, dark.colorScheme.primary);
    auto* stamp = dynamic_cast<Gtk::Label*>(findByName(*banner, "system_notification_timestamp"));
    ASSERT_NE(stamp, nullptr);
    // The label's own text serves as the piece to look up, and the expected colour includes the
    // 0.45 alpha that lookAt() reads from the alpha attribute.
    EXPECT_EQ(lookAt(*banner, stamp->get_text()).color, vondi::withOpacity(dark.colorScheme.onSurface, 0.45));
}

// An icon that is set wins over the type, so a dashboard notification with the announcement icon
// gets "campaign". An unknown icon does not fall back to the type: an announcement then gets
// "notifications", whereas one with no icon gets "campaign".
TEST_F(BannerTest, IconsByIconThenType) {
    auto nameFor = [](SystemNotificationType type, std::optional<SystemNotificationIcon> icon) {
        SystemNotification n("n");
        n.type = type;
        n.icon = icon;
        return std::string(systemNotificationIconName(n));
    };
    using I = SystemNotificationIcon;
    using T = SystemNotificationType;
    const struct {
        T type;
        std::optional<I> icon;
        const char* name;
    } cases[] = {
        {T::dashboard, I::announcement, "campaign"}, {T::announcement, I::maintenance, "engineering"},
        {T::announcement, I::document, "description"}, {T::announcement, I::info, "info"},
        {T::announcement, I::warning, "warning"},    {T::announcement, I::critical, "error"},
        {T::announcement, I::unknown, "notifications"}, {T::announcement, std::nullopt, "campaign"},
        {T::maintenance, std::nullopt, "engineering"}, {T::dashboard, std::nullopt, "dashboard"},
        {T::unknown, std::nullopt, "notifications"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameFor(c.type, c.icon), c.name);
        // A correct string alone is not enough; the name must also resolve to a codepoint in the
        // icon table.
        EXPECT_TRUE(vondi::materialIconCodepoint(c.name)) << c.name << " is a glyph of the font";
    }
}

// The age label needs both the request and a creation time, so leaving out either one yields no
// label at all. The dot depends on the unread flag alone.
TEST_F(BannerTest, TimestampAndUnreadDotOnlyWhenAsked) {
    SystemNotification created = note("c", SystemNotificationType::announcement);
    // 61 minutes is past the one-hour limit, so the label is "1h ago".
    created.createdAt = vondi::DateTime::now().subtract(std::chrono::minutes(61));
    const SystemNotification undated = note("u", SystemNotificationType::announcement);
    const struct {
        const SystemNotification* notification;
        bool unread, showTimestamp;
        std::optional<std::string> timestamp;
    } cases[] = {
        {&created, true, true, "1h ago"},
        {&created, false, false, std::nullopt},
        {&undated, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notification->id + (c.unread ? " unread" : " read"));
        Gtk::Widget* banner = makeSystemNotificationItemBanner(ref(), *c.notification, {}, c.unread, c.showTimestamp);
        show(banner);
        auto* stamp = dynamic_cast<Gtk::Label*>(findByName(*banner, "system_notification_timestamp"));
        // Checks presence in both directions, so an unexpected label fails too; the text is
        // compared only when there is a label.
        ASSERT_EQ(stamp != nullptr, c.timestamp.has_value());
        if (stamp) {
            EXPECT_EQ(stamp->get_text(), *c.timestamp);
            EXPECT_EQ(lookAt(*banner, *c.timestamp).color, vondi::withOpacity(theme.colorScheme.onSurface, 0.45));
            // Below the Markdown text.
            Gtk::Widget* body = findByName(*banner, "app_markdown_body");
            // The label's top edge must not lie above the lower edge of the text body.
            EXPECT_GE(stamp->get_allocation().get_y(), body->get_allocation().get_y() + body->get_allocation().get_height());
        }
        EXPECT_EQ(findByName(*banner, "system_notification_unread_dot") != nullptr, c.unread);
        windows.clear();
    }
}

TEST_F(BannerTest, TapRunsTheActionAndLinksOpenOutside) {
    auto launcher = std::make_shared<LaunchRecorder>();
    url_launcher::UrlLauncherPlatform::setInstance(launcher);
    int taps = 0;
    Gtk::Widget* banner =
        makeSystemNotificationItemBanner(ref(), note("t", SystemNotificationType::announcement), [&] { ++taps; });
    // Replaces the banner's own name with one this test chooses, so that the lookup below finds
    // exactly this widget.
    banner->set_name("tappable");
    auto& window = show(banner);
    testing_support::tap(*findByName(window, "tappable"));
    pumpUntilIdle();
    EXPECT_EQ(taps, 1);
    // Tapping the box runs the action only; the link inside the message is not opened along with
    // it.
    EXPECT_TRUE(launcher->launched.empty());

    // The message's bare link, tapped: opened outside with its https target, no tap action.
    std::vector<Gtk::Label*> linked;
    for (Gtk::Widget* widget : testing_support::widgetTree(*banner)) {
        if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_text().find("example.com") !=
                                                                          Glib::ustring::npos) {
            linked.push_back(label);
        }
    }
    // Exactly one label may show the address, so the signal below is sure to go to the message's
    // label.
    ASSERT_EQ(linked.size(), 1u);
    gboolean handled = FALSE;
    // Emits GTK's link signal directly instead of aiming a click at the text. The argument is the
    // label's internal reference to its first link, not an address, so the banner has to map it to
    // the real target.
    g_signal_emit_by_name(linked[0]->gobj(), "activate-link", "markdown-link:0", &handled);
    pumpUntilIdle();
    // The bare address got https, and the full stop that ends the message is not part of the
    // target.
    EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://example.com/status"});
    // Still 1: following a link must not also count as a tap on the banner.
    EXPECT_EQ(taps, 1);

    // Without an action the box is inert.
    Gtk::Widget* inert = makeSystemNotificationItemBanner(ref(), note("i", SystemNotificationType::announcement));
    inert->set_name("inert");
    auto& other = show(inert);
    // Without an action the banner takes no keyboard focus either, so it is no stop for the Tab
    // key.
    EXPECT_FALSE(inert->get_can_focus());
    testing_support::tap(*findByName(other, "inert"));
    pumpUntilIdle();
    // After the tap the box still has its resting fill, the accent at 0.08 opacity.
    EXPECT_EQ(surfaceOf(*inert).decoration().color,
              vondi::withOpacity(theme.colorScheme.primary, 0.08));
}

}  // namespace
}  // namespace quillory
