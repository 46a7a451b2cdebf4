// The line-item unit field with its suggestions open, saved as PNG files:
//   line_item_unit_field_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// unit_field_metric.png: "m" typed in the metric field; unit_field_imperial.png:
// the imperial field focused with nothing typed.
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/screens/assessments/widgets/line_items/line_item_unit_autocomplete_field.h"
#include "engine/state/container.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

}  // namespace

// Builds both fields by hand on one page, then hands a list of steps to demo::runSteps, whose
// result becomes the exit status.
int main(int argc, char** argv) {
    // Without an argument the PNG files go to the current directory.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.unitfielddemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);

    // Declared before the window and page, so destroyed after them: locals go in reverse order,
    // and the fields hold refs taken from this scope.
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_title("line-item unit field");
    window.set_default_size(520, 560);
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 16);
    page.set_border_width(24);
    vondi::provideAppTheme(page, theme);

    // Each field gets its own buffer, which lets a step put text in a field without key events.
    auto metricText = Gtk::EntryBuffer::create();
    auto imperialText = Gtk::EntryBuffer::create();
    quillory::LineItemUnitFieldOptions imperialOptions;
    imperialOptions.unitSystem = "imperial";
    // Built without options, so it shows the field's default unit system.
    auto* metric = Gtk::manage(new quillory::LineItemUnitAutocompleteField(scope.ref(), metricText));
    auto* imperial = Gtk::manage(new quillory::LineItemUnitAutocompleteField(scope.ref(), imperialText, imperialOptions));
    auto* caption = Gtk::manage(new Gtk::Label("Metric (top) and imperial (bottom) unit fields"));
    caption->set_halign(Gtk::ALIGN_START);
    page.pack_start(*caption, false, false);
    page.pack_start(*metric, false, false);
    auto* spacer = Gtk::manage(new Gtk::Box());
    // Keeps the two fields 250 pixels apart; -1 leaves the width unforced.
    spacer->set_size_request(-1, 250);
    page.pack_start(*spacer, false, false);
    page.pack_start(*imperial, false, false);
    window.add(page);
    window.show_all();

    // Each step waits for the frame before it is saved.
    std::vector<std::function<void()>> steps = {
        [&] {
            // Focus comes before the text, and position -1 puts the caret after the last
            // character, as it would be after typing.
            metric->entry().grab_focus();
            metricText->set_text("m");
            metric->entry().set_position(-1);
        },
        [&] { demo::snapshot(window, out + "/unit_field_metric.png"); },
        [&] { imperial->entry().grab_focus(); },
        [&] {
            demo::snapshot(window, out + "/unit_field_imperial.png");
            // Hidden only after the last picture is taken, since the snapshots need a window on
            // screen.
            window.hide();
        },
    };
    // The steps capture main's locals by reference, so they must all have run before this returns.
    return demo::runSteps(app, window, std::move(steps), argv);
}
