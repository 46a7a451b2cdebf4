// The snapshots dialog and the text edit dialog opened from a small host page
// over a loopback backend, saved as PNG files in OUTPUT_DIR:
//   snapshots_1280_page1.png, snapshots_1280_page2.png: 14 snapshots, both pages;
//   snapshots_1280_menu.png: a row's actions menu;
//   snapshots_1280_rename.png: the rename dialog over the list;
//   snapshots_1280_busy.png: a row whose rename is held;
//   snapshots_600.png: the page form;
//   edit_text_1280_rewriting.png, edit_text_600_rewriting.png: both forms while a rewrite is held.
//   assessment_text_snapshots_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/edit_text_dialog.h"
#include "app/screens/assessments/widgets/snapshots_dialog.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

class HostPage : public engine::ui::View<Gtk::Box> {
public:
    explicit HostPage(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12) {
        set_name("demo-host");
        set_border_width(24);
    }
    engine::Ref pageRef() const { return ref(); }
};

const char* const kNames[] = {"Before roof strip",     "After scaffold quote", "",
                              "Insurer review",         "Rates updated",        "Client walkthrough",
                              "Pre-tender baseline",    "Variation 1",          "Variation 2",
                              "Gutters re-measured",    "Final for approval",   "Approved estimate",
                              "Post-approval tweak",    "Year-end copy"};

Json snapshotPage(std::int64_t offset, std::int64_t size) {
    const std::int64_t total = std::size(kNames);
    Json list = Json::array();
    for (std::int64_t i = offset; i < std::min(total, offset + size); ++i) {
        Json row = Json::object({{"id", "snap-" + std::to_string(i + 1)}});
        if (*kNames[i]) row["name"] = kNames[i];
        if (i != 5) row["createdAt"] = "2026-03-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + "T15:07:00";
        list.push_back(row);
    }
    return Json::object({{"snapshots", list}, {"totalCount", total}});
}

std::int64_t queryNumber(const std::string& query, const std::string& key, std::int64_t fallback) {
    const auto at = query.find(key + "=");
    if (at == std::string::npos) return fallback;
    return std::stoll(query.substr(at + key.size() + 1));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.textsnapshotsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/assessments/asm-1042/snapshots", [](const testing_support::LoggedRequest& request) {
        return Reply::json(200, snapshotPage(queryNumber(request.rawQuery, "offset", 0),
                                             queryNumber(request.rawQuery, "first", 20)));
    });
    backend.on("PATCH", "/go-api/assessments/snap-11", Reply::never());
    backend.on("POST", "/go-api/ai/rewrite", Reply::never());
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("snapshots and text edit dialogs");
    window.set_default_size(1280, 800);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* host = Gtk::manage(new HostPage(session.ref()));
    overlay->setContent(*host);
    vondi::provideAppTheme(*toasts, theme);
    auto* title = Gtk::manage(new Gtk::Label("14 Elm Street storm damage"));
    title->set_xalign(0);
    host->pack_start(*title, false, false);
    auto* snapshotsButton = Gtk::manage(new Gtk::Button("Snapshots"));
    auto* editButton = Gtk::manage(new Gtk::Button("Edit Description"));
    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->pack_start(*snapshotsButton, false, false);
    buttons->pack_start(*editButton, false, false);
    host->pack_start(*buttons, false, false);
    window.add(*toasts);
    window.show_all();

    auto assessment = std::make_shared<vondi::Assessment>();
    assessment->id = "asm-1042";
    assessment->name = "14 Elm Street storm damage";
    assessment->category = "DAMAGEASSESSMENT";
    auto openSnapshots = [&] {
        engine::unawaited(quillory::SnapshotsDialog::show(*host, host->pageRef(),
                                                          {.assessment = assessment,
                                                           .onSnapshotCreated = [] {},
                                                           .onRestored = [] {}}));
    };
    snapshotsButton->signal_clicked().connect(openSnapshots);
    auto openEditor = [&] {
        quillory::EditTextDialog::show(
            *host, host->pageRef(),
            {.title = "Edit Description",
             .initialText = "hail damage to roof, gutters bent on north side, 3 tiles cracked near ridge. "
                            "water in ceiling cavity of bedroom 2",
             .onSave = [](std::string) {}});
    };
    editButton->signal_clicked().connect(openEditor);

    auto find = [&](const char* name) { return testing_support::findByName(window, name); };
    auto click = [&](const char* name) {
        if (auto* button = dynamic_cast<Gtk::Button*>(find(name))) button->clicked();
    };
    auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/" + name + ".png"); };
    const std::vector<std::function<void()>> steps = {
        openSnapshots,
        [&] { shot("snapshots_1280_page1"); },
        [&] { click("snapshots_next"); },
        [&] { shot("snapshots_1280_page2"); },
        [&] { click("snapshot_actions"); },
        [&] { shot("snapshots_1280_menu"); },
        [&] {
            if (auto* entry = find("snapshot_action_rename")) dynamic_cast<Gtk::Button*>(entry->get_parent())->clicked();
        },
        [&] {
            if (auto* entry = dynamic_cast<Gtk::Entry*>(find("rename_snapshot_name"))) entry->set_text("Final, signed off");
        },
        [&] { shot("snapshots_1280_rename"); },
        [&] { click("rename_snapshot_save"); },
        [&] { shot("snapshots_1280_busy"); },
        [&] {
            click("snapshots_close");
            openEditor();
        },
        [&] { click("edit_text_rewrite"); },
        [&] { shot("edit_text_1280_rewriting"); },
        [&] {
            overlay->closeTop();
            window.resize(600, 800);
        },
        openSnapshots,
        [&] { shot("snapshots_600"); },
        [&] {
            click("snapshots_close_icon");
            openEditor();
        },
        [&] { click("edit_text_rewrite"); },
        [&] {
            shot("edit_text_600_rewriting");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, steps, argv);
    session.end();
    return status;
}
