// Renders the notification banners into PNG files for a look: the dashboard
// strip with the three bar sizes and the severities at 1280 px, and item
// banners as a notification list shows them (unread dot, age label).
//   notification_banners_demo OUTPUT_DIR
#include "app/core/notifications/system_notification_banner.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::SystemNotification;
using vondi::SystemNotificationBarSize;
using vondi::SystemNotificationSeverity;
using vondi::SystemNotificationType;

// Stands in for the real controller: build() starts from an empty state, and main writes the
// sample list in with setState.
class FixedNotifications : public vondi::SystemNotificationController {
protected:
    vondi::SystemNotificationState build() override { return {}; }
};

// The strings are taken by value and moved into the notification. Fields not passed here, such as
// source, createdAt and actionUrl, keep their defaults until a caller sets them.
SystemNotification note(std::string id, SystemNotificationType type, SystemNotificationSeverity severity,
                        SystemNotificationBarSize size, std::string title, std::string message) {
    SystemNotification n(std::move(id));
    n.type = type;
    n.severity = severity;
    n.barSize = size;
    n.title = std::move(title);
    n.message = std::move(message);
    return n;
}

// The content must be a managed widget: the window takes it over and destroys it when this
// function returns, so the caller must not touch the pointer afterwards.
void save(Gtk::Widget* content, const vondi::AppThemeData& theme, const std::string& path, int width, int height) {
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, theme);
    window.set_default_size(width, height);
    window.add(*content);
    window.show_all();
    // Waits until the offscreen window yields a pixbuf, then lets the loop run dry, so that later
    // layout and drawing are in the picture too. The pixbuf is fetched again for saving, not kept
    // from the wait.
    testing_support::pumpUntil([&] { return bool(window.get_pixbuf()); });
    testing_support::pumpUntilIdle();
    window.get_pixbuf()->save(path, "png");
    std::cout << path << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the files go to the current directory. No directory is created here, so
    // OUTPUT_DIR has to exist already.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("dev.quillory.notification_banners_demo");
    // app->run() is never called: registering starts GTK up, and save() pumps the events itself.
    app->register_application();
    vondi::registerIconFonts(NOTIFICATION_DEMO_FONTS_DIR);
    const vondi::AppThemeData theme = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    vondi::installAppTheme(theme);

    // The override has to be in place before the first read of the provider. The scope is declared
    // after the container it uses, so it is destroyed before it.
    engine::ProviderContainer container({.overrides = {vondi::systemNotificationControllerProvider.overrideWith(
                                             [] { return std::make_shared<FixedNotifications>(); })}});
    engine::ListenerScope scope(container);

    using Sev = SystemNotificationSeverity;
    using Size = SystemNotificationBarSize;
    using Type = SystemNotificationType;
    // Five of these six become banners on the strip: "u1" has an unknown type, which
    // showsOnDashboard leaves out. The texts also exercise the Markdown: bold, code, and bare
    // addresses with and without a closing full stop.
    std::vector<SystemNotification> active = {
        note("m1", Type::maintenance, Sev::critical, Size::large, "Service outage",
             "Uploads are paused while we restore storage. Follow status.example.com/incidents/42."),
        note("a1", Type::announcement, Sev::warning, Size::medium, "Price list update due",
             "Supplier rates change on **1 July**. Review them in www.example.com/rates before then."),
        note("m2", Type::maintenance, Sev::info, Size::medium, "Planned maintenance",
             "Saturday 10pm to midnight; saving may be slow for a few minutes."),
        note("d1", Type::dashboard, Sev::info, Size::small, "New: takeoff export",
             "Export measurements as CSV from the `Takeoff` tab."),
        note("a2", Type::announcement, Sev::unknown, Size::unknown, "Unknown bar size",
             "Drawn with the small measures."),
        note("u1", Type::unknown, Sev::info, Size::large, "Never on the dashboard", "An unknown type."),
    };
    vondi::SystemNotificationState state;
    state.activeNotifications = active;
    // Set before the strip is made, as its constructor reads the state at once. The list was
    // copied into the state, so active[0] is still there for the second picture.
    container.read(vondi::systemNotificationControllerProvider.notifier())->setState(state);

    {
        auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        page->set_border_width(24);
        page->pack_start(*makeSystemNotificationBanner(scope.ref()), Gtk::PACK_SHRINK);
        page->pack_start(*Gtk::manage(new Gtk::Label("(dashboard page below the strip)")), Gtk::PACK_SHRINK);
        save(page, theme, out + "/dashboard_strip_1280.png", 1280, 420);
    }
    {
        auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        list->set_border_width(16);
        // One base time for the three ages: 61 minutes shows as "1h ago" (61 / 60 = 1), three days
        // as "3d ago", and nine days, being seven or more, as a date.
        const vondi::DateTime now = vondi::DateTime::now();
        SystemNotification shared = note("s1", Type::unknown, Sev::info, Size::small, "Kitchen_renovation shared",
                                         "Ann shared www.example.com/my_file with you.");
        // A share grant has its message escaped as a whole, so the address in it stays plain text
        // and its underscore shows.
        shared.source = vondi::SystemNotificationSource::shareGranted;
        shared.createdAt = now.subtract(std::chrono::minutes(61));
        SystemNotification ticket = note("t1", Type::unknown, Sev::info, Size::medium, "Ticket #4211 answered",
                                         "Support replied: try the export again from example.com/help/export.");
        ticket.createdAt = now.subtract(std::chrono::hours(24 * 3));
        SystemNotification old = active[0];
        old.createdAt = now.subtract(std::chrono::hours(24 * 9));
        // An empty lambda still counts as a callback, so these banners take focus and react to the
        // pointer as tappable ones do.
        list->pack_start(*makeSystemNotificationItemBanner(scope.ref(), shared, [] {}, true, true), Gtk::PACK_SHRINK);
        list->pack_start(*makeSystemNotificationItemBanner(scope.ref(), ticket, [] {}, true, true), Gtk::PACK_SHRINK);
        list->pack_start(*makeSystemNotificationItemBanner(scope.ref(), old, [] {}, false, true), Gtk::PACK_SHRINK);
        save(list, theme, out + "/item_banners_list.png", 420, 360);
    }
    return 0;
}
