// The image measurement drawing tools, saved as PNG files in OUTPUT_DIR:
//   tools_overview.png: the compact toolbar, the same at 360 px, the mobile
//     strip, the layer menu button and a painter holding every drawable kind;
//   tools_shape_menu.png, tools_color_menu.png: the toolbar's menus open;
//   tools_layer_menu.png: the layer menu with swatches;
//   tools_new_layer.png: the new-layer dialog with a name typed;
//   tools_drawing.png: a rectangle being dragged out with the rectangle tool.
//   measurement_tools_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/current_layer_menu.h"
#include "app/screens/assessments/widgets/measurement_drawing_toolbar.h"
#include "app/screens/assessments/widgets/measurement_painter_controller.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/painter/painter_view.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace vondi::painter;

// The shapes are laid out in painter coordinates and keep to the left, up to about x = 640. That
// leaves the right of the 900 by 250 painter free for the rectangle dragged from (680, 60) near
// the end of main().
std::vector<Drawable> everyKind() {
    std::vector<Drawable> out;
    out.emplace_back(LineDrawable{.position = {120, 60}, .length = 160, .paint = {.color = 0xFFF44336u, .strokeWidth = 3}});
    out.emplace_back(ArrowDrawable{.position = {120, 130}, .length = 160, .rotationAngle = -0.2,
                                   .paint = {.color = 0xFF2196F3u, .strokeWidth = 3}});
    out.emplace_back(DoubleArrowDrawable{.position = {120, 190}, .length = 160,
                                         .paint = {.color = 0xFF4CAF50u, .strokeWidth = 3}});
    out.emplace_back(RectangleDrawable{.position = {330, 90}, .size = {120, 80}, .rotationAngle = 0.15,
                                       .paint = {.color = 0xFFFF9800u, .strokeWidth = 3}});
    out.emplace_back(OvalDrawable{.position = {330, 190}, .size = {120, 70},
                                  .paint = {.color = 0xFF9C27B0u, .strokeWidth = 3}});
    FreeStyleDrawable stroke{.color = 0xFFE91E63u, .strokeWidth = 3};
    // Adds 61 points: x goes from 450 to 630 in steps of 3, and y swings up to 40 either side of
    // 150. k / 6.0 reaches 10 radians, about 1.6 waves; whole-number division would turn the curve
    // into steps.
    for (int k = 0; k <= 60; ++k) stroke.path.push_back({450 + k * 3.0, 150 + 40 * std::sin(k / 6.0)});
    out.emplace_back(stroke);
    out.emplace_back(TextDrawable{.position = {540, 60}, .text = "Roof 42 m²",
                                  .style = {.fontSize = 16, .fontWeight = 700, .color = 0xFF009688u}});
    return out;
}

// Holds its child at one width, as a narrow pane would.
class FixedWidth : public Gtk::EventBox {
public:
    explicit FixedWidth(int width) : width_(width) {}

private:
    // Makes GTK settle the width first and then ask for the height at that width, as a child whose
    // height depends on its width needs.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    // Minimum and natural are the same, so the child's own wish has no say. This is a request, not
    // a ceiling: the callers also align the pane to the start, since the default alignment would
    // stretch it across the page.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = width_; }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        // A height asked for without a width is answered for the fixed one, so the two questions
        // agree.
        get_preferred_height_for_width_vfunc(width_, minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        // Without a child the height stays 0; otherwise the child's answer for this width is
        // passed on.
        minimum = natural = 0;
        if (const Gtk::Widget* child = get_child()) child->get_preferred_height_for_width(width, minimum, natural);
    }
    int width_;
};

Gtk::Label* heading(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.measurementtoolsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    Gtk::Window window;
    window.set_title("measurement drawing tools");
    window.set_default_size(1280, 860);
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    page->set_border_width(16);
    overlay->setContent(*page);
    vondi::provideAppTheme(*overlay, theme);

    quillory::MeasurementDrawingToolbar* toolbar = nullptr;
    quillory::MeasurementDrawingToolbar* narrow = nullptr;
    quillory::MeasurementDrawingToolbar* mobile = nullptr;
    vondi::MeasurementLabelDetail labels = vondi::MeasurementLabelDetail::full;
    // Declared before the controller because the controller's callback refers to it, and left
    // empty until the toolbars exist. initializePainter() and setDrawables() run before that, so
    // the test in the callback has to stay: calling an empty std::function throws.
    std::function<void()> refresh;
    quillory::MeasurementPainterController tools([&] {
        if (refresh) refresh();
    });
    tools.initializePainter();
    tools.painterController->setDrawables(everyKind());
    // Builds a toolbar's inputs from the state at the time of the call. Tool, colour and label
    // detail are read once, so a toolbar shows a change only after it is given new inputs, while
    // the tool handlers act on the live controller.
    auto inputs = [&](bool isMobile) {
        quillory::MeasurementDrawingToolbarInputs in;
        in.currentTool = tools.currentTool;
        in.onDraw = [&] { tools.onToolDraw(); };
        in.onErase = [&] { tools.onToolErase(); };
        in.onLine = [&] { tools.onToolLine(); };
        in.onRectangle = [&] { tools.onToolRectangle(); };
        in.onPolygon = [&] { tools.onToolPolygon(); };
        in.onMove = [&] { tools.onToolMove(); };
        in.onSelect = [&] { tools.onToolSelect(); };
        in.onUndo = [&] { tools.undoLastAnnotation(); };
        in.onRedo = [&] { tools.redoAnnotation(); };
        in.onClear = [&] { tools.clearDrawables(); };
        // Zoom, scale, links and AI get handlers that do nothing, so pressing those buttons
        // changes nothing in the demo.
        in.onZoomIn = in.onZoomOut = in.onResetZoom = [] {};
        in.scaleDenominator = 100;
        in.paperFormat = "A1";
        in.onEditScale = [] {};
        in.onShowLinks = [] {};
        in.onMeasureWithAI = [] {};
        in.isMobile = isMobile;
        in.selectedColor = tools.selectedColor;
        in.onColorChanged = [&](std::uint32_t c) { tools.onColorChanged(c); };
        in.labelDetail = labels;
        in.onLabelDetailChanged = [&](vondi::MeasurementLabelDetail d) {
            // The label detail is kept in main() and not passed to the controller, so the refresh
            // has to be asked for here. refresh is set before the window takes any input.
            labels = d;
            refresh();
        };
        return in;
    };
    page->pack_start(*heading("Compact toolbar"), false, false);
    toolbar = Gtk::manage(new quillory::MeasurementDrawingToolbar(engine::Ref(), inputs(false)));
    page->pack_start(*toolbar, false, false);
    page->pack_start(*heading("Compact toolbar at 360 px"), false, false);
    narrow = Gtk::manage(new quillory::MeasurementDrawingToolbar(engine::Ref(), inputs(false)));
    auto* narrowPane = Gtk::manage(new FixedWidth(360));
    narrowPane->set_halign(Gtk::ALIGN_START);
    narrowPane->add(*narrow);
    page->pack_start(*narrowPane, false, false);
    page->pack_start(*heading("Mobile strip"), false, false);
    mobile = Gtk::manage(new quillory::MeasurementDrawingToolbar(engine::Ref(), inputs(true)));
    auto* mobilePane = Gtk::manage(new FixedWidth(420));
    mobilePane->set_halign(Gtk::ALIGN_START);
    mobilePane->add(*mobile);
    page->pack_start(*mobilePane, false, false);
    // Set once the three toolbars exist. They get their inputs from one state, so a tool or colour
    // picked on one shows on the others too.
    refresh = [&] {
        toolbar->update(inputs(false));
        narrow->update(inputs(false));
        mobile->update(inputs(true));
    };

    std::optional<std::string> currentLayer = "Roof";
    const std::vector<quillory::MeasurementLayer> layers{
        {"Roof", 6, 0xFF2196F3u}, {"Walls", 3, 0xFFFF9800u}, {"Gutters and downpipes on the north side", 2, std::nullopt},
        {"Unlayered", 4, 0xFFF44336u}};
    // Declared before it is assigned because the handler uses it; by the time a choice is made it
    // points to the menu. An empty name means no layer: "" gives nullopt, "Walls" gives "Walls".
    // layers is constant, so a new name can become current without joining the list.
    quillory::CurrentLayerMenu* layerMenu = nullptr;
    layerMenu = Gtk::manage(new quillory::CurrentLayerMenu(engine::Ref(), layers, currentLayer, [&](std::string name) {
        currentLayer = name.empty() ? std::nullopt : std::optional<std::string>(name);
        layerMenu->update(layers, currentLayer);
    }));
    layerMenu->set_halign(Gtk::ALIGN_START);
    page->pack_start(*heading("Layer menu"), false, false);
    page->pack_start(*layerMenu, false, false);

    page->pack_start(*heading("Painter"), false, false);
    auto* frame = Gtk::manage(new Gtk::Frame());
    // The view and the tools share one painter controller, so what is picked through tools decides
    // what a drag on this view draws.
    auto* painter = Gtk::manage(new PainterView(engine::Ref(), tools.painterController));
    painter->set_size_request(900, 250);
    frame->add(*painter);
    frame->set_halign(Gtk::ALIGN_START);
    page->pack_start(*frame, false, false);
    window.add(*overlay);
    window.show_all();

    auto find = [&](const char* name) { return testing_support::findByName(window, name); };
    auto click = [&](const char* name) {
        if (auto* button = dynamic_cast<Gtk::Button*>(find(name))) button->clicked();
    };
    // Takes the name of the list inside a menu, whose parent is the popover to close. If the list
    // is not found or sits in something else, nothing happens.
    auto closeMenu = [&](const char* entries) {
        if (auto* list = find(entries)) {
            if (auto* popover = dynamic_cast<Gtk::Popover*>(list->get_parent())) popover->popdown();
        }
    };
    auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/" + name + ".png"); };
    // The rectangle tool is picked in the first step and no later step picks another, so the drag
    // near the end draws a rectangle. The shape and colour menus are closed before the next menu
    // opens, which keeps them out of its picture.
    const std::vector<std::function<void()>> steps = {
        [&] { tools.onToolRectangle(); },
        [&] { shot("tools_overview"); },
        [&] { click("measurement_toolbar_shape"); },
        [&] { shot("tools_shape_menu"); },
        [&] {
            closeMenu("measurement_shape_menu");
            click("measurement_color_button");
        },
        [&] { shot("tools_color_menu"); },
        [&] {
            closeMenu("measurement_color_menu");
            click("current_layer_menu");
        },
        [&] { shot("tools_layer_menu"); },
        [&] { click("current_layer_new"); },
        [&] {
            if (auto* entry = dynamic_cast<Gtk::Entry*>(find("new_layer_name"))) entry->set_text("Fascia boards");
        },
        [&] { shot("tools_new_layer"); },
        [&] { click("new_layer_create"); },
        [&] {
            // A rectangle half dragged out with the rectangle tool, through the painter's own events.
            testing_support::InputDriver input(window);
            // Coordinates are relative to the painter. The drag goes from (680, 60) by way of
            // (760, 120) to (840, 200), spanning 160 by 140. No release is sent, so the rectangle
            // is still being drawn when the next step takes the picture.
            input.press(input.at(*painter, 680, 60));
            input.move(input.at(*painter, 760, 120));
            input.move(input.at(*painter, 840, 200));
        },
        [&] {
            // The picture has to come before hide(), as a hidden window has nothing left to draw.
            shot("tools_drawing");
            window.hide();
        },
    };
    return demo::runSteps(app, window, steps, argv);
}
