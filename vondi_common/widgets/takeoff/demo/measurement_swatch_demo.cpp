// Every look of the measurement swatch at the sizes lists use (10, 12) and
// enlarged (40), each with its tooltip text beside it.
//   measurement_swatch_demo OUT.png

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <gtkmm.h>

#include <optional>
#include <string>

using namespace vondi;

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "measurement_swatch.png";
    auto app = Gtk::Application::create("app.quillory.swatchdemo");
    registerIconFonts(SWATCH_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::build(std::nullopt, demo::darkRequested() ? Brightness::dark : Brightness::light,
                                               AppStyle::cupertino, 1.0);
    installAppTheme(theme);

    Gtk::Window window;
    Gtk::Grid grid;
    grid.set_row_spacing(8);
    grid.set_column_spacing(16);
    grid.set_border_width(16);
    provideAppTheme(grid, theme);
    const struct {
        std::optional<std::string> colorHex;
        std::optional<std::string> origin;
    } looks[] = {{"#E53935", std::nullopt}, {std::nullopt, std::nullopt}, {"#E53935", "missing"},
                 {std::nullopt, "read"},     {std::nullopt, "stated"},     {std::nullopt, "derived"}};
    int row = 0;
    for (const auto& look : looks) {
        int column = 0;
        for (double size : {10.0, 12.0, 40.0}) {
            auto* swatch = Gtk::manage(new MeasurementSwatch(look.colorHex, look.origin, size));
            swatch->set_halign(Gtk::ALIGN_CENTER);
            swatch->set_valign(Gtk::ALIGN_CENTER);
            grid.attach(*swatch, column++, row, 1, 1);
        }
        auto* text = Gtk::manage(new Gtk::Label(std::string(MeasurementSwatch::tooltipFor(MeasurementSwatch::lookFor(look.colorHex, look.origin)))));
        text->set_halign(Gtk::ALIGN_START);
        grid.attach(*text, column, row++, 1, 1);
    }
    window.add(grid);
    window.show_all();
    std::vector<std::function<void()>> steps = {[&] {
        demo::snapshot(window, out);
        window.hide();
    }};
    return demo::runSteps(app, window, std::move(steps), argv);
}
