/*
 * Lays out a row or column of shortcuts: the appearance picker, tickets, the wiki and the
 * notification bell. The constructor builds what needs no surroundings and leaves an empty slot
 * for the bell. onMount fills that slot, since the bell's colour is read from the mounted widget,
 * and starts the listener that shows or hides the tickets button.
 */
#include "app/core/navigation/global_utility_actions.h"

#include "app/core/chrome_foreground.h"

#include "app/core/appearance/appearance_quick_picker.h"
#include "app/core/navigation/chrome_style.h"
#include "app/core/notifications/system_notification_menu.h"
#include "app/services/providers/ticket_providers.h"
#include "engine/router/router_view.h"
#include "engine/ui/view.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/config/config.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

namespace quillory {

namespace {

constexpr char32_t kLucideTickets = 57727;
constexpr char32_t kLucideWiki = 57439;
constexpr int kActionSize = 32;

// The glyph is 18 px inside a 32 px button, which leaves 7 px on each side.
Gtk::Widget* chromeGlyph(char32_t codePoint) {
    auto* icon = chromeLucideIcon(codePoint, 18);
    addStyleClass(*icon, kChromeForeground);
    return icon;
}

class GlobalUtilityActions : public engine::ui::View<Gtk::Box> {
public:
    GlobalUtilityActions(const engine::Ref& ref, UtilityActionsAxis axis)
        : View(ref, axis == UtilityActionsAxis::vertical ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL,
               4) {
        set_name("global_utility_actions");
        set_halign(Gtk::ALIGN_START);
        set_valign(Gtk::ALIGN_CENTER);

        auto* picker = makeAppearanceQuickPicker(ref);
        picker->set_size_request(kActionSize, kActionSize);
        pack_start(*picker, Gtk::PACK_SHRINK);

        tickets_ = chromeIconButton(chromeGlyph(kLucideTickets), "global_utility_tickets", "My Tickets", [this] {
            if (auto router = engine::routerOf(*this)) router->go("/tickets");
        });
        // Keeps the button hidden when a parent calls show_all(), which would otherwise reveal it
        // before the project check has finished. chromeIconButton returns it already shown, hence
        // the hide() as well.
        tickets_->set_no_show_all(true);
        tickets_->hide();
        pack_start(*tickets_, Gtk::PACK_SHRINK);

        // The handler captures nothing, so opening the wiki does not depend on this widget still
        // existing.
        auto* wiki = chromeIconButton(chromeGlyph(kLucideWiki), "global_utility_wiki", "Wiki",
                                      [] { engine::unawaited(openHelpWiki()); });
        pack_start(*wiki, Gtk::PACK_SHRINK);

        notifications_ = namedSlot("global_utility_notifications_slot");
        pack_start(*notifications_, Gtk::PACK_SHRINK);
        show();
    }

private:
    void onMount() override {
        ensureChromeStylesheet(*this);
        // The bell takes the chrome's foreground, known once the row is in the window.
        static_cast<Gtk::Box*>(notifications_)
            ->pack_start(*makeSystemNotificationMenuButton(containerRef(), chromeForeground(*this), false),
                         Gtk::PACK_SHRINK);
        listen(
            ticketProjectFoundProvider,
            [this](const engine::AsyncValue<bool>& found) {
                // Only a finished check that found a project shows the button.
                const bool shown = !found.isLoading() && !found.hasError() && found.hasValue() && found.value();
                // set_visible works despite the no-show-all flag. The button also disappears again
                // when a new check starts or fails.
                tickets_->set_visible(shown);
            },
            {.fireImmediately = true});
    }

    Gtk::Button* tickets_ = nullptr;
    // Typed as a plain widget, but onMount casts it to Gtk::Box, so it has to keep coming from
    // namedSlot or be another box.
    Gtk::Widget* notifications_ = nullptr;
};

}  // namespace

Gtk::Widget* makeGlobalUtilityActions(const engine::Ref& ref, UtilityActionsAxis axis) {
    return Gtk::manage(new GlobalUtilityActions(ref, axis));
}

// Ends quietly when the URL is empty or cannot be launched. Both launcher calls are inside the try
// block, so an exception from either stops here; the click handler does not wait for the result
// and could not deal with one.
engine::Future<void> openHelpWiki() {
    const std::string url = vondi::Config::wikiUrl();
    if (url.empty()) co_return;
    try {
        if (co_await url_launcher::canLaunchUrl(url)) co_await url_launcher::launchUrl(url);
    } catch (...) {
        // A wiki that cannot be opened is ignored.
    }
}

}  // namespace quillory
