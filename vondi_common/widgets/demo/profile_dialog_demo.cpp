// The profile dialog of a filled-in user on a window with toasts, for a look
// under Xvfb; Save with the postcode cleared shows the error toast. Quits by
// itself after a few seconds.
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/user.h"
#include "vondi_common/widgets/profile_dialog.h"

#include <gtkmm.h>

#include <cstdlib>

// Opens the profile dialog for a user parsed from inline JSON, centred on a dimmed backdrop inside
// a toast layer. The user is passed as an AsyncValue that already holds data, so the dialog has
// nothing to load. With DEMO_EMPTY_POSTCODE set, a timer edits the form and presses Save. Hiding
// the window ends the run, whether the dialog's callback or the quit timer does it.
int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.profiledemo");
    engine::installGlibExceptionHandler();
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);

    auto user = vondi::User::fromJson(vondi::Json::parse(
        R"({"id":"6f1c2a9e-51d4-4b7e-9a0c-2d8e3f4b5a61","email":"ann@example.com","firstName":"Ann","lastName":"Lee",)"
        R"("telephone":"+61412345678","country":"NZ","address":"12 Queen Street, Auckland","postCode":"1010",)"
        R"("taxName":"GST","taxNumber":"123-456-789","description":"Residential builder and estimator."})"));

    Gtk::Window window;
    window.set_title("profile dialog");
    window.set_default_size(900, 860);
    engine::ui::ToastLayer toasts;
    Gtk::EventBox backdrop;
    backdrop.override_background_color(Gdk::RGBA("rgba(0,0,0,0.35)"));
    auto* dialog = Gtk::manage(new vondi::ProfileDialog(scope.ref(), engine::AsyncValue<vondi::UserPtr>::data(user),
                                                        [&] { window.hide(); }));
    // Without centring, the event box would stretch the dialog over the whole window.
    dialog->set_halign(Gtk::ALIGN_CENTER);
    dialog->set_valign(Gtk::ALIGN_CENTER);
    backdrop.add(*dialog);
    toasts.setContent(backdrop);
    window.add(toasts);
    window.show_all();

    // Waits until the window is up and the main loop runs, then works through the real widgets,
    // found by name.
    engine::Timer save(std::chrono::milliseconds(400), [&] {
        // Only the first character is tested, so any value starting with 1 turns this on.
        if (const char* empty = std::getenv("DEMO_EMPTY_POSTCODE"); empty && *empty == '1') {
            // The cast is unchecked: the widget with this name must be an entry. The field is
            // cleared before the click so that Save sees it empty.
            static_cast<Gtk::Entry*>(testing_support::findByName(*dialog, "profile-postcode"))->set_text("");
            testing_support::click(*dialog, "profile-save");
        }
    });
    const char* seconds = std::getenv("DEMO_SECONDS");
    engine::Timer quit(std::chrono::seconds(seconds ? std::atoi(seconds) : 6), [&] { window.hide(); });
    return app->run(window, argc, argv);
}
