// The inline composer of a typed observation, one per case stacked on a page:
// a note, a reading being typed (its preview and separate fields), a
// measurement, an answer to a guide check, an edit of an entry (Cancel) and a
// photo entry's draft (no kind chosen). Under Xvfb:
//   DEMO_WIDTH (default 720), DEMO_HEIGHT (default 1650), DEMO_DARK=1,
//   DEMO_SHOT=path.png, DEMO_SECONDS (default 6).
#include "app/screens/inspections/capture/capture_draft.h"
#include "app/screens/inspections/capture/inline_capture.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using quillory::CaptureDraft;
using quillory::CaptureDraftOptions;
using vondi::EntryKind;

namespace {

// An unset variable and one set to an empty string both yield the fallback, so DEMO_WIDTH= gives
// "720" just as leaving it out does. The value is copied into a string, so the result no longer
// depends on the environment block.
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    // NON_UNIQUE lets several of these run side by side; without it a second launch would hand
    // over to the first under the same id and exit.
    auto app = Gtk::Application::create("app.quillory.inlinecapturedemo", Gio::APPLICATION_NON_UNIQUE);
    // Registering runs the application's startup, in which GTK is initialised, so fonts, theme and
    // widgets can be set up before run() is called.
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    demo::applyBrightness();
    const bool dark = demo::darkRequested();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);

    // Declared before the window on purpose: locals go in reverse order, so the window and the
    // composers inside it are destroyed while the container and the scope they were given still
    // exist.
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("Quillory");
    window.set_decorated(false);
    window.move(0, 0);
    window.set_default_size(std::atoi(env("DEMO_WIDTH", "720").c_str()), std::atoi(env("DEMO_HEIGHT", "1650").c_str()));

    engine::ui::OverlayLayer layer;
    vondi::provideAppTheme(layer, theme);
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    page->set_border_width(8);

    // The draft is shared because both the composer and the timer below work on it. editing is set
    // by hand and has to agree with how the draft was made: true for those from editOf, false for
    // the rest.
    struct Case {
        const char* caption;
        std::shared_ptr<CaptureDraft> draft;
        bool editing;
    };
    auto draft = [](CaptureDraftOptions options) { return std::make_shared<CaptureDraft>(std::move(options)); };
    // Takes the JSON by value, so adding the id leaves the caller's object alone. Both edited
    // entries get the id "e1", but each call makes its own draft.
    auto editOf = [](vondi::Json json) {
        json["id"] = "e1";
        return CaptureDraft::edit(vondi::RecordEntry::fromJson(json));
    };
    // The order matters: the timer below picks the reading by index 1, in this list and in
    // composers. A case inserted above it would send the typing to another composer.
    std::vector<Case> cases = {
        {"Note", draft({}), false},
        {"Reading, typed", draft({.kind = EntryKind::reading, .label = "Moisture behind the bath"}), false},
        {"Measurement", draft({.kind = EntryKind::dimension, .text = "3.2 m"}), false},
        {"Answer", draft({.kind = EntryKind::choice, .label = "Roof covering"}), false},
        {"Editing an entry",
         editOf(vondi::Json::object({{"kind", "NOTE"}, {"text", "Water stain on ceiling above the window"}})), true},
        {"Photo entry", editOf(vondi::Json::object({{"kind", "PHOTO"}, {"text", "Crack by the door frame"}})), true},
    };
    // Plain pointers, not owners: the page owns the managed composers. They are added in the order
    // of cases, so composers[i] shows cases[i].draft.
    std::vector<quillory::InlineCapture*> composers;
    for (auto& c : cases) {
        auto* caption = Gtk::make_managed<Gtk::Label>(c.caption);
        caption->set_xalign(0);
        caption->get_style_context()->add_class("dim-label");
        page->pack_start(*caption, false, false);
        auto* composer = Gtk::make_managed<quillory::InlineCapture>(
            scope.ref(), quillory::InlineCaptureInputs{.draft = c.draft, .editing = c.editing, .keep = [] {}, .discard = [] {}});
        page->pack_start(*composer, false, false);
        composers.push_back(composer);
    }
    layer.setContent(*page);
    window.add(layer);
    window.show_all();

    // The reading is typed as a user would, then its separate fields are opened with a value.
    auto reading = cases[1].draft;
    // The callback cannot run before app->run() turns the main loop, and the 500 ms give the
    // window time to appear and accept focus.
    Glib::signal_timeout().connect_once(
        [&window, composer = composers[1], reading] {
            if (auto* field = testing_support::findByName(*composer, "inline_capture_text")) field->grab_focus();
            testing_support::InputDriver::of(*composer).type("18 %WME dry 12");
            testing_support::click(*composer, "inline_capture_fields_toggle");
            // Set on the draft, not through a widget. The composer was given this same object, so
            // the two need no further link.
            reading->unit.setValue("%WME");
            demo::hideTooltips();
            (void)window;
        },
        500);
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    // Passes on the program name alone, so further arguments are not taken by GTK as options or
    // files to open.
    int appArgc = 1;
    return app->run(window, appArgc, argv);
}
