#pragma once

// The login screen's account phase: a waiting page while the account loads,
// and the page for an account that failed to load, with retry and sign-out.

#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <exception>
#include <functional>
#include <string>

namespace Gtk {
class Button;
}

namespace quillory {

inline constexpr const char* kLoadingAccountMessage = "Loading your account...";
inline constexpr const char* kSigningInMessage = "Welcome! Signing you in...";

// A progress circle over message. Widgets: "auth-progress", "auth-progress-message".
Gtk::Widget* makeAuthProgressView(const std::string& message);

// Widgets: "auth-load-error", "auth-load-error-icon" (its tooltip names the
// icon: "cloud_off" or "error_outline"), "auth-load-error-title",
// "auth-load-error-message", "auth-load-error-retry", "auth-load-error-signout".
class AuthLoadErrorView : public engine::ui::View<Gtk::Box> {
public:
    using Action = std::function<engine::Future<void>()>;

    AuthLoadErrorView(engine::Ref ref, std::exception_ptr error, Action onRetry, Action onSignOut);

    bool busy() const { return busy_; }
    // What the page says for error.
    static std::string messageFor(const std::exception_ptr& error);
    static bool isNetworkError(const std::exception_ptr& error);

    engine::Future<void> run(Action action);

private:
    void setBusy(bool busy);

    Action onRetry_;
    Action onSignOut_;
    bool busy_ = false;
    Gtk::Button* retry_ = nullptr;
    Gtk::Button* signOut_ = nullptr;
};

}  // namespace quillory
