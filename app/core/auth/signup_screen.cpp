#include "app/core/auth/signup_screen.h"

#include "app/core/auth/signup_form.h"
#include "app/core/build_context_extensions.h"
#include "engine/async/timer.h"
#include "engine/router/router_view.h"
#include "engine/ui/view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/widgets/auth/auth_service.h"

#include <gtkmm/box.h>

#include <utility>

namespace quillory {

namespace {

class SignupScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit SignupScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0) {
        set_name("signup-screen");
        set_hexpand(true);
        set_vexpand(true);
        auto service = read(vondi::loginAuthServiceOverrideProvider);
        if (!service) service = vondi::defaultAuthService();
        auto* form = Gtk::manage(new CustomSignUpForm(
            this->ref(), std::move(service), [this](const std::string&) { signUpComplete(); }, [this] { goToLogin(); }));
        pack_start(*form, true, true);
        form->show();
    }

private:
    void signUpComplete() {
        BuildContextExtensions::showInfoToast(
            *this, "Account created successfully! Please check your email to verify your account.");
        // The timer goes with the page: a page already left navigates nowhere.
        toLogin_.start(std::chrono::seconds(2), [this] { goToLogin(); });
    }

    void goToLogin() {
        if (auto router = engine::routerOf(*this)) {
            router->go("/login");
        } else {
            vondi::logWarning("SignupScreen: no router to open /login");
        }
    }

    engine::Timer toLogin_;
};

}  // namespace

Gtk::Widget* makeSignupScreen(const engine::Ref& ref) {
    auto* screen = Gtk::manage(new SignupScreen(ref));
    screen->show();
    return screen;
}

}  // namespace quillory
