/*
 * Decides whether a dashboard just created should show the changelog dialog, and remembers the
 * version greeted for. The work is a coroutine run in scopes tied to the dashboard widget, so it
 * ends with the page. It compares the stored version with the installed one, gathers the changes,
 * waits for a frame and then shows the dialog.
 */
#include "app/core/changelog/changelog_greeting.h"

#include "app/core/changelog/changelog.h"
#include "app/core/changelog/whats_new_dialog.h"
#include "app/core/updates/update_notice.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/preferences.h"

#include <gtkmm/widget.h>

#include <memory>

namespace quillory {
namespace {

constexpr const char* kGreetingData = "quillory-changelog-greeting";

engine::Future<void> afterNextFrame(engine::ui::ViewScopes& scopes) {
    engine::Completer<void> drawn;
    // Kept until the frame: dropping the subscription would cancel the callback.
    auto subscription = std::make_shared<engine::Subscription>();
    *subscription = scopes.afterFrame([drawn] {
        if (!drawn.isCompleted()) drawn.complete();
    });
    co_await drawn.future();
}

// With 1.9.0 stored and 1.10.0 installed, any newer entry opens the dialog, which lists the three
// newest versions and not just the newer ones. The installed version is stored only after the
// dialog has closed, so a page destroyed earlier leaves the greeting due.
engine::Future<void> greet(engine::ui::ViewScopes& scopes, Gtk::Widget& dashboard) {
    try {
        const std::string installed = co_await scopes.ref().read(appVersionProvider.future());
        const auto preferences = vondi::Preferences::instance();
        const std::optional<std::string> lastSeen = co_await preferences->getString(kLastSeenVersionKey);
        if (!lastSeen) {
            co_await preferences->setString(kLastSeenVersionKey, installed);
            co_return;
        }
        if (*lastSeen == installed) co_return;
        const Changelog newer = co_await getChangesSince(*lastSeen);
        // Nothing to tell, but the version is stored so later starts return at the equality test.
        if (newer.empty()) {
            co_await preferences->setString(kLastSeenVersionKey, installed);
            co_return;
        }
        Changelog latest = co_await getLatestChanges();
        // The page may have gone during the awaits, so this is asked before the scopes are used
        // for a frame callback.
        if (scopes.ended()) co_return;
        co_await afterNextFrame(scopes);
        // Only over the dashboard while it is shown; otherwise the next visit greets.
        if (!scopes.active()) co_return;
        co_await WhatsNewDialog::show(dashboard, std::move(latest));
        co_await preferences->setString(kLastSeenVersionKey, installed);
    } catch (...) {
        vondi::logError("[Changelog] error: " + vondi::errorText(std::current_exception()));
    }
}

}  // namespace

void greetAfterUpdate(const engine::Ref& ref, Gtk::Widget& dashboard) {
    // The greeting's scopes live with the page: they end when it is destroyed.
    auto* scopes = new engine::ui::ViewScopes(dashboard, ref);
    // Attached before the task is spawned, so the scopes have an owner from the start.
    g_object_set_data_full(G_OBJECT(dashboard.gobj()), kGreetingData, scopes,
                           [](gpointer data) { delete static_cast<engine::ui::ViewScopes*>(data); });
    scopes->tasks().spawn(greet(*scopes, dashboard));
}

}  // namespace quillory
