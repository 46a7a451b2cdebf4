#pragma once

// The sign-in view both sign-in screens embed: the authenticator with the
// screen's own forms, framed in a two-column desktop layout (900 px and
// wider) or a one-column narrow one, a brand panel with rotating taglines,
// the privacy link, the version and the hidden backend selector.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/config/config.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/linear_gradient.h"
#include "vondi_common/utils/auth_utils.h"

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class AuthenticatorState;
class Authenticator;

struct SharedLoginScreenOptions {
    std::vector<std::string> taglines{};
    std::function<Gtk::Widget*(Gtk::Widget& context, int size)> logoBuilder{};
    std::function<void(Gtk::Widget& context)> onAuthenticated{};
    std::string privacyPolicyUrl{};
    std::string signInTitle{};
    std::string signInSubtitle{};
    std::string signUpTitle{};
    std::string signUpSubtitle{};
    std::optional<LinearGradient> brandGradient{};
    bool allowSignUp = true;
    std::function<Gtk::Widget*(Gtk::Widget& context, const std::shared_ptr<AuthenticatorState>&)> signUpBuilder{};
    std::function<Gtk::Widget*(Gtk::Widget& context, const std::shared_ptr<AuthenticatorState>&)>
        confirmSignUpBuilder{};
    std::function<AppThemeData(Gtk::Widget& context)> themeBuilder{};
    std::function<Gtk::Widget*(Gtk::Widget& context)> authenticatedBuilder{};
    // Required: carries out the backend switch once the override is stored.
    std::function<engine::Future<void>(std::optional<ConfigEnvironment>)> onEnvironmentChanged{};
    std::vector<AuthProvider> socialProviders{};
};

// Widget names: "login-title", "login-subtitle", "login-logo", "login-brand-panel",
// "login-taglines", "login-privacy", "login-version", "login-backend-selector",
// "login-switching", "login-signup-link", "login-signin-link", "login-step-progress".
class SharedLoginScreen : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kDesktopBreakpoint = 900;
    static constexpr auto kTaglinePeriod = std::chrono::seconds(5);

    SharedLoginScreen(engine::Ref ref, SharedLoginScreenOptions options);
    ~SharedLoginScreen() override;

    // What tests and the frame read.
    bool desktopLayout() const { return desktop_; }
    int taglineIndex() const { return taglineIndex_; }
    bool taglineTimerRunning() const { return taglineTimer_.active(); }
    const std::string& appVersion() const { return appVersion_; }
    bool selectorVisible() const { return selectorVisible_; }
    bool switching() const { return switching_; }
    int versionTapCount() const { return versionTapCount_; }
    int authenticatorGeneration() const { return authenticatorGeneration_; }
    std::optional<ConfigEnvironment> selectedEnvironment() const { return selectedEnvironment_; }
    Authenticator* authenticator() const { return authenticator_; }

    // The footer's handlers.
    void handleVersionTapped();
    engine::Future<void> handleEnvironmentChanged(std::optional<ConfigEnvironment> environment);
    engine::Future<void> openPrivacyPolicy();

protected:
    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    class StepFrame;
    friend class StepFrame;

    void buildAuthenticator();
    Gtk::Widget* buildStep(const std::shared_ptr<AuthenticatorState>& state);
    Gtk::Widget* framed(const std::string& title, const std::string& subtitle, Gtk::Widget& stepView);
    void logAuthException(std::exception_ptr error);
    Gtk::Widget* buildFooter(bool desktop);
    void refreshFooter();
    void rotateTagline();
    engine::Future<void> loadAppVersion();
    engine::Future<void> loadEnvironmentOverride();
    engine::Future<void> setEnvironmentSelectorVisible();
    void setSwitching(bool switching);
    LinearGradient brandGradient() const;

    SharedLoginScreenOptions options_;
    Gtk::Stack pages_;
    Gtk::Box main_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box switchingPage_{Gtk::ORIENTATION_VERTICAL, 16};
    Authenticator* authenticator_ = nullptr;
    Gtk::Widget* authenticatorHost_ = nullptr;
    StepFrame* frame_ = nullptr;

    int taglineIndex_ = 0;
    engine::Subscription taglineTimer_;
    std::string appVersion_;
    std::optional<ConfigEnvironment> selectedEnvironment_;
    bool selectorVisible_ = false;
    bool switching_ = false;
    int versionTapCount_ = 0;
    int authenticatorGeneration_ = 0;
    // The override adapter's state machine, kept across rebuilds until the backend changes.
    std::shared_ptr<AuthenticatorState> stateMachine_;
    bool desktop_ = true;
    bool relayoutQueued_ = false;
    bool fillingSelector_ = false;
};

// The default signed-in view: waits for the sign-in session's user and then
// calls onAuthenticated once; a failed session offers "Retry".
// Widgets: "login-auth-loading", "login-auth-error", "login-auth-retry".
Gtk::Widget* createAuthenticatedRedirect(engine::Ref ref, std::function<void(Gtk::Widget&)> onAuthenticated);

}  // namespace vondi
