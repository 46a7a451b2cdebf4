// The card of a section's captures still waiting on this device, full (photo
// previews, a clip and a note as chips, one refused) and compact, over rows
// given in place of the queues; the photos are local files made for the run.
//   inspection_waiting_captures_demo   (DEMO_DARK=1 for the dark look, DEMO_SHOT=out.png)
#include "app/screens/inspections/uploads/section_waiting_captures.h"
#include "app/services/providers/pending_captures_provider.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::Json;

// Fills a 400 by 300 picture with one colour, saves it as a JPEG and returns its full path for a
// row's photoPath. The colour reads as red, green, blue, alpha: 0x4a7fb5ff is red 4a, green 7f,
// blue b5. The picture has no alpha channel, so the last byte does not show.
std::string writePhoto(const std::filesystem::path& folder, const std::string& name, guint32 rgba) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 400, 300);
    gdk_pixbuf_fill(pixbuf, rgba);
    const std::string path = (folder / name).string();
    // The first nullptr asks for no error details; the second ends the list of save options and
    // has to stay last.
    gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, nullptr);
    g_object_unref(pixbuf);
    return path;
}

// Builds one queued capture. The record and section ids are fixed here and have to match the
// target, the record and the section id used in main.
quillory::QueuedUpload row(std::string id, quillory::QueuedUploadKind kind, std::optional<std::string> label,
                           std::optional<std::string> photo = std::nullopt, bool refused = false) {
    quillory::QueuedUpload out;
    out.id = std::move(id);
    out.kind = kind;
    out.recordId = "sv-demo";
    out.sectionId = "sec-kitchen";
    out.label = std::move(label);
    out.photoPath = std::move(photo);
    if (refused) out.rejection = "The server refused this photo";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.waitingcapturesdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    // GLib replaces the X's to make a folder new to this run. The returned string has to be freed,
    // which is done once the path holds its own copy.
    gchar* made = g_dir_make_tmp("waiting-captures-demo-XXXXXX", nullptr);
    const std::filesystem::path folder = made;
    g_free(made);
    // One row for each look: a plain photo with a label, a refused one, one whose path names a
    // file that is never written, a recording with a long name, and a note without a label.
    const std::vector<quillory::QueuedUpload> rows = {
        row("p1", quillory::QueuedUploadKind::photo, "Water under the sink", writePhoto(folder, "p1.jpg", 0x4a7fb5ff)),
        row("p2", quillory::QueuedUploadKind::photo, std::nullopt, writePhoto(folder, "p2.jpg", 0xb58a4aff), true),
        row("p3", quillory::QueuedUploadKind::photo, std::nullopt, (folder / "missing.jpg").string()),
        row("r1", quillory::QueuedUploadKind::recording, "kitchen-walk-through-with-the-owner.m4a"),
        row("n1", quillory::QueuedUploadKind::note, std::nullopt),
    };
    engine::ProviderContainerOptions options;
    // The override ignores the key it is asked with and answers the same rows at once. It goes
    // into the options before they are moved into the container.
    options.overrides.push_back(quillory::inspectionQueuedUploadsProvider.overrideWith(
        [rows](engine::Ref&, const std::string&) { return engine::makeReadyFuture(rows); }));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    container->setUserScope("demo-user");
    engine::ListenerScope scope(*container);

    const auto record = vondi::InspectionRecord::fromJson(Json::object(
        {{"id", "sv-demo"}, {"title", "Storm damage walk-through"},
         {"sections", Json::array({Json::object({{"id", "sec-kitchen"}, {"title", "Kitchen"}, {"position", 0}})})}}));
    const quillory::InspectionTarget target{.record = std::string("sv-demo")};

    // Declared after the container and the scope, so it is destroyed before them.
    Gtk::Window window;
    window.set_title("waiting captures");
    window.set_default_size(720, 420);
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_border_width(16);
    // Both cards get the same inputs apart from the compact flag, so their differences come from
    // that flag.
    for (bool compact : {false, true}) {
        auto* caption = Gtk::make_managed<Gtk::Label>(compact ? "Compact" : "Full");
        caption->set_xalign(0);
        column->pack_start(*caption, false, false);
        column->pack_start(*Gtk::make_managed<quillory::SectionWaitingCaptures>(
                               scope.ref(), quillory::SectionWaitingCapturesInputs{target, record, "sec-kitchen", compact}),
                           false, false);
    }
    overlay->setContent(*column);
    vondi::provideAppTheme(*overlay, theme);
    window.add(*overlay);
    window.show_all();
    demo::saveShotLater(window);
    engine::Timer quit = demo::quitLater(window);
    // Extra arguments are kept from GTK: an argc of 3 is passed on as 1, leaving just the
    // program's name.
    const int status = app->run(window, argc > 1 ? 1 : argc, argv);
    std::error_code ignored;
    // Runs after the window's loop has ended, when the previews no longer need the files. The
    // error_code form reports a failed removal without throwing, so the exit status stays the
    // application's.
    std::filesystem::remove_all(folder, ignored);
    return status;
}
