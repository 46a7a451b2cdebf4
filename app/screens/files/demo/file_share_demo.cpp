// One assessment's files with their people (an owner, an editor, a viewer),
// shown through the file share dialogs in a 600 px window and saved as PNG
// files in OUTPUT_DIR: single_manage.png, single_read_only.png and
// batch_three.png (three files at once).
//   file_share_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/files/assessment_file_share_dialogs.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user_role.h"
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

vondi::UserRolePtr person(const std::string& id, const std::string& first, const std::string& last,
                          const std::string& email, const std::string& role) {
    return vondi::UserRole::fromJson(Json::object(
        {{"id", id},
         {"role", role},
         {"user", Json::object({{"id", "user-" + first}, {"firstName", first}, {"lastName", last}, {"email", email}})}}));
}

vondi::AssessmentFilePtr file(const std::string& id, const std::string& name, std::vector<vondi::UserRolePtr> roles) {
    auto f = std::make_shared<vondi::AssessmentFile>(id, name);
    f->userRoles = std::move(roles);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.filesharedemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);

    const std::vector<vondi::AssessmentFilePtr> files = {
        file("file-1", "Ground floor plan.pdf",
             {person("role-1", "Ana", "Reyes", "ana@estimating.example", "OWNER"),
              person("role-2", "Ben", "Okafor", "ben@estimating.example", "EDITOR"),
              person("role-3", "Chloe", "Martin", "chloe@adjusters.example", "VIEWER")}),
        file("file-2", "Roof survey photos.zip",
             {person("role-4", "Ana", "Reyes", "ana@estimating.example", "OWNER"),
              person("role-5", "Ben", "Okafor", "ben@estimating.example", "VIEWER")}),
        file("file-3", "Site walk-through.m4a", {person("role-6", "Ana", "Reyes", "ana@estimating.example", "OWNER")}),
    };

    Gtk::Window window;
    window.set_title("file share dialogs");
    window.set_default_size(600, 820);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);
    window.show_all();

    const auto close = [&] {
        if (auto* button = dynamic_cast<Gtk::Button*>(testing_support::findByName(window, "share-dialog-close"))) {
            button->clicked();
        }
    };
    const auto shot = [&](const std::string& name) {
        demo::hideTooltips();
        demo::snapshot(window, out + "/" + name);
    };
    engine::Future<void> shown;

    std::vector<std::function<void()>> steps = {
        [&] { shown = quillory::AssessmentFileShareDialog::show(*screen, true, files[0]); },
        [&] {},
        [&] { shot("single_manage.png"); },
        [&] { close(); },
        [&] { shown = quillory::AssessmentFileShareDialog::show(*screen, false, files[0]); },
        [&] {},
        [&] { shot("single_read_only.png"); },
        [&] { close(); },
        [&] { shown = quillory::AssessmentFileBatchShareDialog::show(*screen, true, files); },
        [&] {},
        [&] {
            shot("batch_three.png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
