#include "app/core/routing/oauth_callback_page.h"

#include "app/core/routing/sign_in_redirect.h"
#include "engine/async/timer.h"
#include "engine/router/router_view.h"
#include "engine/ui/view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/theme_roles.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace quillory {

namespace {

constexpr int kCallbackChecks = 10;
const engine::Duration kCallbackStep = engine::milliseconds(500);

// A centred progress indicator over a message.
class LoadingScreen : public Gtk::Box {
public:
    explicit LoadingScreen(const std::string& message) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
        set_name("loading-screen");
        set_halign(Gtk::ALIGN_CENTER);
        set_valign(Gtk::ALIGN_CENTER);
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("loading-indicator");
        spinner->set_size_request(36, 36);
        vondi::applyThemeRole(GTK_WIDGET(spinner->gobj()), vondi::ThemeRole::primary);
        spinner->start();
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_name("loading-message");
        label->set_markup("<span size=\"16pt\">" + Glib::Markup::escape_text(message) + "</span>");
        label->set_margin_top(16);
        pack_start(*spinner, Gtk::PACK_SHRINK);
        pack_start(*label, Gtk::PACK_SHRINK);
        show_all();
    }
};

class OAuthCallbackHandler : public engine::ui::View<Gtk::Box> {
public:
    OAuthCallbackHandler(engine::Ref ref, std::uint64_t pageId) : View(std::move(ref)), pageId_(pageId) {
        set_name("oauth-callback");
        pack_start(*Gtk::manage(new LoadingScreen("Completing sign-in...")), Gtk::PACK_EXPAND_WIDGET);
        show();
        // As soon as the page exists: the wait runs on the clock, not on drawing.
        mount();
    }

protected:
    void onMount() override { timer_.start(kCallbackStep, [this] { check(); }); }

private:
    // Still the page the user sees: nothing moves once the user has left.
    std::shared_ptr<engine::Router> shownRouter() const {
        auto router = engine::routerOf(*this);
        if (!router || router->state().pageId != pageId_) return nullptr;
        return router;
    }

    bool signedIn() const { return isSignedIn(&read(vondi::authControllerProvider)); }

    // One check every 500 ms after a first wait of 500 ms; after ten, back to sign-in (5.5 s in all).
    void check() {
        auto router = shownRouter();
        if (!router) return;
        if (checks_ == kCallbackChecks) {
            vondi::logWarning("OAuth callback timeout - redirecting to login");
            router->go("/login");
            return;
        }
        ++checks_;
        if (signedIn()) {
            router->go("/dashboard");
            return;
        }
        timer_.start(kCallbackStep, [this] { check(); });
    }

    int checks_ = 0;
    // Cancelled with the page.
    engine::Timer timer_;
    std::uint64_t pageId_;
};

}  // namespace

Gtk::Widget* buildOAuthCallbackPage(const engine::PageContext& context) {
    return Gtk::manage(new OAuthCallbackHandler(context.ref, context.state.pageId));
}

}  // namespace quillory
