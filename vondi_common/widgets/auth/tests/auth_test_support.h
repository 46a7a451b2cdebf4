#pragma once

// What the sign-in screen's tests share: a log whose lines can be read, an
// identity adapter scripted per call, and a window to hold the views.

#include "testing/log_capture.h"
#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/widgets/auth/auth_service.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace auth_testing {

// The process-wide log replaced for one test; lines read "<level>: <message>".
class LogCapture : public testing_support::LogCapture {
public:
    bool has(const std::string& line) const { return hasLine(line); }
};

// An adapter whose calls the test scripts; it records what it was asked.
class ScriptedAuthService : public vondi::AuthService {
public:
    std::function<engine::Future<vondi::identity::SignInResult>(std::string, std::string)> onSignIn =
        [](std::string, std::string) -> engine::Future<vondi::identity::SignInResult> {
        co_return vondi::identity::SignInResult{.isSignedIn = true};
    };
    std::function<engine::Future<vondi::identity::SignUpResult>()> onSignUp =
        []() -> engine::Future<vondi::identity::SignUpResult> { co_return vondi::identity::SignUpResult{}; };
    std::function<engine::Future<vondi::identity::CodeDelivery>()> onResetPassword =
        []() -> engine::Future<vondi::identity::CodeDelivery> { co_return vondi::identity::CodeDelivery{}; };
    std::optional<vondi::AuthUser> user;
    std::vector<std::string> calls;

    engine::Future<vondi::identity::SignInResult> signIn(std::string username, std::string password, engine::AbortSignal) override {
        calls.push_back("signIn " + username);
        return onSignIn(username, password);
    }
    engine::Future<vondi::identity::SignUpResult> signUp(std::string username, std::string,
                                                         std::vector<vondi::AuthUserAttribute> attributes) override {
        std::string call = "signUp " + username;
        for (const auto& a : attributes) call += " " + a.key + "=" + a.value;
        calls.push_back(call);
        return onSignUp();
    }
    engine::Future<vondi::identity::SignUpResult> confirmSignUp(std::string username, std::string code) override {
        calls.push_back("confirmSignUp " + username + " " + code);
        co_return vondi::identity::SignUpResult{.isSignUpComplete = true, .nextStep = vondi::identity::SignUpStep::done};
    }
    engine::Future<vondi::identity::CodeDelivery> resendSignUpCode(std::string username) override {
        calls.push_back("resendSignUpCode " + username);
        co_return vondi::identity::CodeDelivery{};
    }
    engine::Future<vondi::identity::CodeDelivery> resetPassword(std::string username) override {
        calls.push_back("resetPassword " + username);
        return onResetPassword();
    }
    engine::Future<void> confirmResetPassword(std::string username, std::string, std::string code) override {
        calls.push_back("confirmResetPassword " + username + " " + code);
        co_return;
    }
    engine::Future<vondi::identity::SignInResult> signInWithProvider(vondi::AuthProvider provider,
                                                                     engine::AbortSignal) override {
        calls.push_back("signInWithProvider " + std::string(vondi::authProviderLabel(provider)));
        if (providerFailure) std::rethrow_exception(providerFailure);
        co_return vondi::identity::SignInResult{};
    }
    // What the hosted sign-in fails with; none: it ends without a user.
    std::exception_ptr providerFailure;
    engine::Future<std::optional<vondi::AuthUser>> currentUser() override { co_return user; }
    engine::Stream<vondi::AuthHubEvent> authEvents() override { return events.stream(); }

    engine::StreamController<vondi::AuthHubEvent> events;
};

// A shown window of the given width holding one widget.
class TestWindow {
public:
    explicit TestWindow(Gtk::Widget& child, int width = 1000, int height = 900) {
        window_.set_default_size(width, height);
        window_.add(child);
        window_.show_all();
        testing_support::pumpUntilIdle();
    }
    Gtk::Window& window() { return window_; }

private:
    Gtk::Window window_;
};

}  // namespace auth_testing
