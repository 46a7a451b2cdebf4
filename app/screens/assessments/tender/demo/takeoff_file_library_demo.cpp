// The file picker over Ann's library on a loopback backend, saved as PNG
// files at each level: picker_top.png (her path folders and "Assessments"),
// picker_folder.png ("report-templates", two files ticked),
// picker_assessments.png (one folder per assessment) and
// picker_assessment.png (one assessment's files); then a file list 210 wide
// with a row's menu open: file_list_compact_menu.png.
//   takeoff_file_library_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/tender/widgets/file_list_panel.h"
#include "app/widgets/file_picker/file_picker_dialog.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0) { set_name("demo-screen"); }
};

Json libraryFile(const std::string& id, const std::string& name, const std::string& contentType, std::int64_t size,
                 const std::string& createdAt, std::optional<std::string> path,
                 std::optional<std::pair<std::string, std::string>> assessment = std::nullopt) {
    Json file = Json::object(
        {{"id", id},
         {"name", name},
         {"createdAt", createdAt},
         {"file", Json::object({{"id", "o-" + id}, {"bucket", "b"}, {"key", "u1/" + name}, {"contentType", contentType},
                                {"size", size}})}});
    if (path) file["path"] = *path;
    if (assessment) {
        file["assessmentId"] = assessment->first;
        file["assessmentName"] = assessment->second;
    }
    return file;
}

Json library() {
    const auto riverside = std::make_pair(std::string("asm-tender"), std::string("Riverside offices fit-out"));
    const auto elm = std::make_pair(std::string("asm-damage"), std::string("14 Elm Street storm damage"));
    return Json::object(
        {{"files",
          Json::array(
              {libraryFile("uf-tpl-1", "Tender report.docx",
                           "application/vnd.openxmlformats-officedocument.wordprocessingml.document", 48213,
                           "2026-11-02T09:14:00Z", "report-templates"),
               libraryFile("uf-tpl-2", "Damage report.pdf", "application/pdf", 1536000, "2026-12-01T16:40:00Z",
                           "report-templates"),
               libraryFile("uf-tpl-3", "Site visit summary.md", "text/markdown", 2310, "2026-10-20T11:05:00Z",
                           "report-templates"),
               libraryFile("uf-rate-1", "Rate book 2026.xlsx", "application/vnd.ms-excel", 91230, "2026-09-12T08:00:00Z",
                           "rate-books"),
               libraryFile("uf-logo", "Company logo.png", "image/png", 18220, "2026-08-01T10:00:00Z", "branding"),
               libraryFile("uf-as-1", "Scope of works.txt", "text/plain", 66, "2026-12-28T10:00:00Z", std::nullopt,
                           riverside),
               libraryFile("uf-as-2", "Ground floor plan.pdf", "application/pdf", 802113, "2026-12-28T10:05:00Z",
                           std::nullopt, riverside),
               libraryFile("uf-as-3", "Site notes.txt", "text/plain", 64, "2026-12-20T15:00:00Z", std::nullopt, elm)})},
         {"images", Json::array()}});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.takeofffilelibrarydemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/user/files", Reply::json(200, library()));
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("take-off file picker");
    window.set_default_size(900, 760);
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*overlay, theme);
    window.add(*overlay);
    window.show_all();

    engine::Future<std::optional<quillory::PickedFiles>> picked;
    // Taps as a user would; the picker is the dialog layer's.
    auto tap = [&](const std::string& name) {
        if (auto* widget = testing_support::findByName(*overlay, name)) testing_support::tap(*widget);
    };
    std::vector<std::function<void()>> steps = {
        [&] { picked = quillory::FilePickerDialog::show(*screen, screen->scopes().ref()); },
        [&] {},
        [&] { demo::snapshot(window, out + "/picker_top.png"); },
        [&] { tap("picker_folder_report-templates"); },
        [&] {
            tap("picker_file_name_uf-tpl-2");
            tap("picker_file_name_uf-tpl-1");
        },
        [&] { demo::snapshot(window, out + "/picker_folder.png"); },
        [&] { tap("picker_back"); },
        [&] { tap("picker_folder_Assessments"); },
        [&] { demo::snapshot(window, out + "/picker_assessments.png"); },
        [&] { tap("picker_folder_Riverside offices fit-out"); },
        [&] {
            demo::snapshot(window, out + "/picker_assessment.png");
            tap("picker_close");
        },
        [&] {
            quillory::FileListPanelInputs inputs;
            inputs.title = "Files";
            inputs.files = {std::make_shared<vondi::AssessmentFile>("fl-te-scope", "Scope of works.txt"),
                            std::make_shared<vondi::AssessmentFile>("fl-te-plan", "Ground floor plan.pdf")};
            inputs.onFileSelected = [](const vondi::AssessmentFilePtr&) {};
            inputs.onDownloadFile = [](const vondi::AssessmentFilePtr&) {};
            auto* panel = Gtk::manage(new quillory::FileListPanel(screen->scopes().ref(), std::move(inputs)));
            panel->set_size_request(210, 300);
            panel->set_halign(Gtk::ALIGN_START);
            screen->pack_start(*panel, false, false);
            panel->show_all();
        },
        [&] { tap("file_actions_fl-te-scope"); },
        [&] {},
        [&] {
            // The menu is a window of its own: the shot is of the screen where the window is.
            int x = 0, y = 0;
            window.get_window()->get_origin(x, y);
            Gdk::Pixbuf::create(Gdk::Screen::get_default()->get_root_window(), x, y, window.get_width(),
                                window.get_height())
                ->save(out + "/file_list_compact_menu.png", "png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
