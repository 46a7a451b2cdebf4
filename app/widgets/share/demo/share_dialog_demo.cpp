// The share dialog with all three sections (the stand-in people panel, a
// changeable link, e-mail), saved as PNG files in OUTPUT_DIR: restricted.png,
// public_menu.png (public, the "Change" menu open), remove_confirm.png (the
// question before the public link goes) and email_message.png (the e-mail
// section with its message field).
//   share_dialog_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/widgets/share/share_dialog.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/widgets/user_role_team_panel.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::Json;

// One person for each of the roles ADMIN, EDITOR and VIEWER, built through fromJson. The ids come
// from the position in the list, so they stay unique and the same from run to run: "role-0" goes
// with "user-0".
std::vector<vondi::UserRolePtr> members() {
    const std::vector<std::vector<std::string>> people = {
        {"Ana", "Reyes", "ana@estimating.example", "ADMIN"},
        {"Ben", "Okafor", "ben@estimating.example", "EDITOR"},
        {"Chloe", "Martin", "chloe@adjusters.example", "VIEWER"}};
    std::vector<vondi::UserRolePtr> out;
    for (std::size_t i = 0; i < people.size(); ++i) {
        out.push_back(vondi::UserRole::fromJson(Json::object(
            {{"id", "role-" + std::to_string(i)},
             {"role", people[i][3]},
             {"user", Json::object({{"id", "user-" + std::to_string(i)}, {"firstName", people[i][0]},
                                    {"lastName", people[i][1]}, {"email", people[i][2]}})}})));
    }
    return out;
}

// These four stand in for the host's services. Each is a coroutine that returns without awaiting
// anything, so no request leaves the program. The two links differ, which lets a picture tell the
// public one from the restricted one.
engine::Future<std::optional<std::string>> publicLink() { co_return std::string("https://share.example/s/recordpub_demo"); }
engine::Future<std::optional<std::string>> restrictedLink() { co_return std::string("https://share.example/s/record_demo"); }
engine::Future<void> revoked() { co_return; }
engine::Future<void> sent(std::string, std::string, quillory::ShareLinkMode) { co_return; }

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the pictures go to the current directory.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.sharedialogdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    // The same theme object is installed globally and provided to the widget tree below, so both
    // follow the one light or dark choice.
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);

    Gtk::Window window;
    window.set_title("share dialog");
    window.set_default_size(600, 900);
    // The layers nest from the outside in: toasts, overlay, then the empty screen box. The dialog
    // is opened from that box, so it has both layers above it.
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);
    window.show_all();

    const auto find = [&](const std::string& name) { return testing_support::findByName(window, name); };
    // A name that is missing or is not a button is passed over silently. A renamed widget
    // therefore does not stop the run; it shows up as a picture in the wrong state.
    const auto press = [&](const std::string& name) {
        if (auto* button = dynamic_cast<Gtk::Button*>(find(name))) button->clicked();
    };
    // Tooltips are hidden first so that none ends up in the picture.
    const auto shot = [&](const std::string& name) {
        demo::hideTooltips();
        demo::snapshot(window, out + "/" + name);
    };

    quillory::ShareConfig config;
    config.title = "Site walk-through, 14 Elm Street";
    // The section takes a builder instead of a widget. The panel it returns is managed, so the
    // container that receives it owns it, and its members come from the fixed list above.
    config.access = quillory::ShareAccessSection{.builder = [](Gtk::Widget&) -> Gtk::Widget* {
        vondi::UserRoleTeamPanelInputs in;
        in.title = "People with access";
        in.managerSubtitle = "Invite people and choose what they can do";
        in.addPeopleHint = "Add people by name or email";
        in.emptyText = "Only you have access";
        in.bare = true;
        in.mayManage = true;
        in.loadMembers = [] { return members(); };
        return Gtk::manage(new vondi::UserRoleTeamPanel(engine::Ref(), std::move(in)));
    }};
    quillory::ShareLinkSection link;
    // Starting restricted matters for the steps below: the first picture shows this mode, and
    // switching to public is what creates the public link.
    link.initialMode = quillory::ShareLinkMode::restricted;
    link.createPublicLink = [] { return publicLink(); };
    link.createRestrictedLink = [] { return restrictedLink(); };
    link.revokePublicLink = [] { return revoked(); };
    link.restrictedDescription = "Only people with access can open this record";
    link.publicDescription = "Anyone with the link can listen and read the transcript";
    // Copies the section, so later changes to link would not reach config.
    config.link = link;
    config.email = quillory::ShareEmailSection{.send = sent};
    // Kept outside the steps so that the future returned by show outlives the step that starts the
    // dialog.
    engine::Future<void> shown;

    // The order matters, as each picture depends on the presses before it. The empty steps do
    // nothing themselves and give the interface another turn, for example after a mode is chosen
    // and its link is made. Choosing restricted while the link is public brings up the question,
    // and cancelling it leaves the public link in place for the last picture. The steps hold
    // main's locals by reference, so those must stay alive until runSteps returns.
    std::vector<std::function<void()>> steps = {
        [&] { shown = quillory::ShareDialog::show(*screen, config); },
        [&] {},
        [&] { shot("restricted.png"); },
        [&] { press("share-dialog-change"); },
        [&] { press("share-dialog-mode-public"); },
        [&] {},
        [&] { press("share-dialog-change"); },
        [&] { shot("public_menu.png"); },
        [&] { press("share-dialog-mode-restricted"); },
        [&] { shot("remove_confirm.png"); },
        [&] { press("overlay_confirmation_cancel"); },
        [&] {
            // The message field is looked up after this press, which is what adds it. Both fields
            // are filled but the e-mail is never sent.
            press("share-dialog-email-add-message");
            if (auto* to = dynamic_cast<Gtk::Entry*>(find("share-dialog-email-recipient"))) to->set_text("claims@insurer.example");
            if (auto* text = dynamic_cast<Gtk::TextView*>(find("share-dialog-email-message-field"))) {
                text->get_buffer()->set_text("Here is the walk-through from this morning.");
            }
        },
        [&] {},
        [&] {
            shot("email_message.png");
            // The window is hidden only after the last picture, since a snapshot needs it on
            // screen.
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
