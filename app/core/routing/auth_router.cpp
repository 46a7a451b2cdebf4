#include "app/core/routing/auth_router.h"

#include "app/core/routing/route_table.h"
#include "app/core/routing/sign_in_redirect.h"
#include "engine/async/listenable.h"
#include "engine/router/router.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/config/config.h"
#include "vondi_common/navigation/layer_popups.h"
#include "vondi_common/navigation/popup_route_observer.h"
#include "vondi_common/session/auth_controller.h"

#include <gtkmm/widget.h>

namespace quillory {

const std::shared_ptr<engine::NavigatorKey> rootNavigatorKey = std::make_shared<engine::NavigatorKey>("root");

namespace {

// Re-runs the router's redirect when the user signs in or out; a change between
// two users, or between loading and an error while signed out, says nothing.
class AuthRefreshListenable : public engine::ChangeNotifier {
public:
    explicit AuthRefreshListenable(const engine::Ref& ref) {
        signedIn_ = isSignedIn(&ref.read(vondi::authControllerProvider));
        subscription_ = ref.listen(vondi::authControllerProvider, [this](const engine::AsyncValue<vondi::UserPtr>& next) {
            bool signedIn = isSignedIn(&next);
            if (signedIn == signedIn_) return;
            signedIn_ = signedIn;
            if (signedIn) {
                notifyAfterNextFrame();
            } else {
                cancelPending();
                notifyListeners();
            }
        });
    }

    ~AuthRefreshListenable() override { cancelPending(); }

    void dispose() {
        subscription_.close();
        cancelPending();
    }

private:
    // A sign-in is announced one frame late: the page on screen (the sign-in
    // page's "Welcome! Signing you in...") is drawn before the redirect moves on.
    void notifyAfterNextFrame() {
        cancelPending();
        Gtk::Widget* context = rootNavigatorContext();
        if (!context || !context->get_mapped()) {
            notifyListeners();
            return;
        }
        widget_ = context->gobj();
        g_object_ref(widget_);
        // The page puts what the sign-in shows in place on an idle turn; frames
        // are counted from after it, or a loaded machine draws two frames first.
        idle_ = g_idle_add(
            [](gpointer data) -> gboolean {
                auto* self = static_cast<AuthRefreshListenable*>(data);
                self->idle_ = 0;
                self->countFrames();
                return G_SOURCE_REMOVE;
            },
            this);
    }

    void countFrames() {
        if (!gtk_widget_get_mapped(widget_)) {
            releaseWidget();
            notifyListeners();
            return;
        }
        // The next frame draws what the sign-in put on screen; the redirect comes after it is painted.
        painted_ = engine::ui::afterNextPaint(widget_, [this] {
            releaseWidget();
            notifyListeners();
        });
    }

    void cancelPending() {
        if (idle_) g_source_remove(idle_);
        idle_ = 0;
        painted_.cancel();
        releaseWidget();
    }

    void releaseWidget() {
        if (widget_) g_object_unref(widget_);
        widget_ = nullptr;
    }

    bool signedIn_ = false;
    engine::ListenerHandle subscription_;
    GtkWidget* widget_ = nullptr;
    engine::Subscription painted_;
    guint idle_ = 0;
};

// Sign-up is closed on test environments (a configured environment flagged test).
bool signupClosed() { return vondi::Config::configuredBackend().has_value() && vondi::Config::isTest(); }

}  // namespace

std::shared_ptr<engine::Router> authRouter(engine::Ref& ref) {
    auto refresh = std::make_shared<AuthRefreshListenable>(ref);
    engine::Ref held = ref;
    engine::RouterConfig config{
        .routes = buildAppRoutes(),
        .redirect = [held](const engine::RouteState& state) {
            bool signedIn = isSignedIn(&held.read(vondi::authControllerProvider));
            return signInRedirect(state, signedIn, signupClosed());
        },
        .redirectLimit = 5,
        .refreshListenable = refresh,
        .errorBuilder = buildNotFoundPage,
        .navigatorKey = rootNavigatorKey,
        .observers = {vondi::popupRouteObserver()}};
    auto router = std::make_shared<engine::Router>(std::move(config));
    // Dialogs and popovers of the UI layers count as open popups while this router lives.
    auto popups = std::make_shared<engine::Subscription>(vondi::reportLayerPopups(vondi::popupRouteObserver()));
    ref.onDispose([refresh, popups] {
        refresh->dispose();
        popups->cancel();
    });
    return router;
}

const engine::Provider<std::shared_ptr<engine::Router>> authRouterProvider =
    engine::provider("authRouterProvider", [](engine::Ref& ref) { return authRouter(ref); });

Gtk::Widget* rootNavigatorContext() { return rootNavigatorKey->widget(); }

Gtk::Widget* rootOverlayContext() {
    for (Gtk::Widget* widget = rootNavigatorKey->widget(); widget; widget = widget->get_parent()) {
        if (dynamic_cast<engine::ui::OverlayLayer*>(widget)) return widget;
    }
    return nullptr;
}

}  // namespace quillory
