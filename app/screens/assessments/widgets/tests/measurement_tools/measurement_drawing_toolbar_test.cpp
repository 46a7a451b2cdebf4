/*
 * Drives the measurement toolbar and its colour menu as GTK widgets, finding controls by widget
 * name and comparing their texts, highlights, tooltips and order. A Calls object fills the
 * toolbar's inputs with callbacks that append to one log, so what a press did, and in which order,
 * reads as a list of strings. A menu choice acts on a later turn of the main loop, so the loop has
 * to be pumped between picking an entry and reading the log. Where an update must equal a fresh
 * build, two hosts hold one toolbar each and their rendered pixels are compared.
 */
#include "app/screens/assessments/widgets/measurement_drawing_toolbar.h"

#include "app/screens/assessments/widgets/tests/measurement_tools/tools_fixture.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <string>
#include <vector>

namespace quillory {
namespace {

using tools_testing::ToolsHost;
using vondi::MeasurementLabelDetail;
using Texts = std::vector<std::string>;

// Records what the toolbar asks for. The callbacks made by inputs() capture this object's address,
// so it must stay in place and outlive whatever may still call them. Several inputs() results
// share the one log, which lets a test swap a toolbar's inputs and still see calls made through
// the old ones.
struct Calls {
    std::vector<std::string> log;
    // Sets only the callbacks the tests treat as standard. onShowLinks, onMeasureWithAI and
    // onEditScale stay unset, because the toolbar shows the matching control only when its
    // callback is present; a test that wants one adds it to the result.
    MeasurementDrawingToolbarInputs inputs(std::string tool = "select") {
        MeasurementDrawingToolbarInputs in;
        in.currentTool = std::move(tool);
        // Makes a callback that owns a copy of its word, so it stays valid after inputs() returns.
        auto note = [this](std::string what) { return [this, what] { log.push_back(what); }; };
        in.onDraw = note("draw");
        in.onErase = note("erase");
        in.onLine = note("line");
        in.onRectangle = note("rectangle");
        in.onPolygon = note("polygon");
        in.onMove = note("move");
        in.onSelect = note("select");
        in.onUndo = note("undo");
        in.onRedo = note("redo");
        in.onClear = note("clear");
        in.onZoomIn = note("zoom in");
        in.onZoomOut = note("zoom out");
        in.onResetZoom = note("reset zoom");
        in.onColorChanged = [this](std::uint32_t c) { log.push_back("colour " + measurementColorName(c)); };
        in.onLabelDetailChanged = [this](MeasurementLabelDetail d) {
            log.push_back("labels " + std::string(vondi::measurementLabelDetailName(d)));
        };
        return in;
    }
};

// The names of the toolbar's controls in order, without the prefix.
Texts controls(ToolsHost& host) {
    // Tree order stands for visual order here. The colour button carries a different prefix, so it
    // is matched by its full name, while the container and the scale's inner text share the prefix
    // without being controls and are skipped. Dividers are kept, so a strip with four of them
    // yields "divider" four times.
    Texts out;
    for (Gtk::Widget* w : testing_support::widgetTree(host.named("measurement_toolbar_items"))) {
        const std::string name = w->get_name();
        if (name == "measurement_color_button") out.push_back("color");
        if (name.rfind("measurement_toolbar_", 0) != 0) continue;
        if (name == "measurement_toolbar_items" || name == "measurement_toolbar_scale_text") continue;
        out.push_back(name.substr(std::string("measurement_toolbar_").size()));
    }
    return out;
}

// Each row fixes the inputs and everything the compact form should show for them. Shape tools put
// their own name on the shape button and light it; select and move leave it reading "Shape" and
// light their own button instead.
TEST(MeasurementDrawingToolbar, CompactFormControlsAndState) {
    struct Case {
        std::string name;
        std::string tool;
        MeasurementLabelDetail labels;
        // Whether the optional link and AI callbacks are set, which decides if "links" and
        // "measure_ai" appear in the tail.
        bool links, ai;
        std::optional<double> scale;
        std::optional<std::string> paper;
        // Whether onEditScale is set. A scale with no editor shows no scale control, as the row
        // with 62.5 and an empty tail demands.
        bool editScale;
        std::string shapeLabel;
        bool shapeHighlighted;
        std::string highlightedTool;  // select, move or none
        std::string labelText;
        bool labelHighlighted;
        // The request logged when the label switch is pressed: the detail that follows the current
        // one, in the cycle full, quantity, none, full.
        std::string labelAsks;
        Texts tail;  // the controls after the label switch
        // A whole denominator prints without decimals and a fractional one with two: 100.0 gives
        // "1:100" and 62.5 gives "1:62.50". A paper format follows after a space, as in "1:100
        // A1".
        std::string badge;
    };
    const std::vector<Case> cases{
        {"move", "move", MeasurementLabelDetail::full, false, false, {}, {}, false, "Shape", false, "move", "Labels",
         true, "labels quantity", {}, ""},
        {"rectangle", "rectangle", MeasurementLabelDetail::quantity, true, false, 100.0, {}, true, "Rectangle", true,
         "none", "Totals", true, "labels none", {"links", "scale"}, "1:100"},
        {"select, no labels", "select", MeasurementLabelDetail::none, true, true, 100.0, "A1", true, "Shape", false,
         "select", "No labels", false, "labels full",
         {"links", "measure_ai", "scale"}, "1:100 A1"},
        {"scale without its editor", "draw", MeasurementLabelDetail::full, false, true, 62.5, {}, false, "Draw", true,
         "none", "Labels", true, "labels quantity", {"measure_ai"}, ""},
        {"odd scale", "polygon", MeasurementLabelDetail::full, false, false, 62.5, {}, true, "Polygon", true, "none",
         "Labels", true, "labels quantity", {"scale"}, "1:62.50"},
    };
    ToolsHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each row, so presses from an earlier row can't satisfy this one.
        Calls calls;
        auto in = calls.inputs(c.tool);
        in.labelDetail = c.labels;
        in.scaleDenominator = c.scale;
        in.paperFormat = c.paper;
        if (c.links) in.onShowLinks = [&] { calls.log.push_back("links"); };
        if (c.ai) in.onMeasureWithAI = [&] { calls.log.push_back("ai"); };
        if (c.editScale) in.onEditScale = [&] { calls.log.push_back("edit scale"); };
        host.host(new MeasurementDrawingToolbar(engine::Ref(), in));

        // These nine controls are present whatever the inputs; only the tail varies. The list is
        // compared whole, so an extra, missing or misplaced control fails, and a divider would
        // too, since the compact form has none.
        Texts expected{"shape", "color", "select", "move", "zoom", "undo", "redo", "clear", "labels"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(controls(host), expected);
        for (const auto& name : expected) {
            // Reverses the naming done in controls(): "color" maps back to its own widget name,
            // the others regain the toolbar prefix.
            const std::string key = name == "color" ? "measurement_color_button" : "measurement_toolbar_" + name;
            EXPECT_TRUE(host.named(key).get_sensitive()) << name;
        }

        EXPECT_EQ(host.texts("measurement_toolbar_shape"), Texts{c.shapeLabel});
        EXPECT_EQ(host.highlighted("measurement_toolbar_shape"), c.shapeHighlighted);
        EXPECT_EQ(host.highlighted("measurement_toolbar_select"), c.highlightedTool == "select");
        EXPECT_EQ(host.highlighted("measurement_toolbar_move"), c.highlightedTool == "move");
        EXPECT_EQ(host.texts("measurement_toolbar_labels"), Texts{c.labelText});
        EXPECT_EQ(host.highlighted("measurement_toolbar_labels"), c.labelHighlighted);
        if (!c.badge.empty()) EXPECT_EQ(host.texts("measurement_toolbar_scale"), Texts{c.badge});
        EXPECT_EQ(host.named("measurement_toolbar_shape").get_tooltip_text(), "Shape tool");
        EXPECT_EQ(host.named("measurement_color_button").get_tooltip_text(), "Color");
        EXPECT_EQ(host.named("measurement_toolbar_zoom").get_tooltip_text(), "Zoom");
        EXPECT_EQ(host.texts("measurement_toolbar_zoom"), Texts{"Zoom"});
        EXPECT_EQ(host.texts("measurement_color_button"), Texts{"Color"});

        // The toolbar only reports what it is asked; its inputs aren't updated between presses.
        // The label press therefore logs the step after the row's own detail, for example "labels
        // none" for a row at quantity.
        host.press("measurement_toolbar_labels");
        host.press("measurement_toolbar_select");
        host.press("measurement_toolbar_undo");
        if (c.editScale && c.scale) host.press("measurement_toolbar_scale");
        Texts log{c.labelAsks, "select", "undo"};
        if (c.editScale && c.scale) log.push_back("edit scale");
        EXPECT_EQ(calls.log, log);
    }
}

// With the links and AI controls added, the items fit one row at the host's first width but not at
// 360 px, where the last ones must move down instead of running past the right edge.
TEST(MeasurementDrawingToolbar, CompactItemsWrapOntoASecondRowWhenNarrow) {
    ToolsHost host;
    Calls calls;
    auto in = calls.inputs("line");
    in.onShowLinks = [] {};
    in.onMeasureWithAI = [] {};
    auto& bar = host.host(new MeasurementDrawingToolbar(engine::Ref(), in));
    // Gives a control's top edge in the toolbar's own coordinates, so equal values mean the same
    // row and a larger value means a lower one.
    auto row = [&](const std::string& name) {
        int x = 0, y = 0;
        host.named(name).translate_coordinates(bar, 0, 0, x, y);
        return y;
    };
    // Wide: one row.
    EXPECT_EQ(row("measurement_toolbar_measure_ai"), row("measurement_toolbar_shape"));
    host.window.resize(360, 400);
    // A resize takes effect on later loop turns. Measuring before the new width is allocated would
    // read the old layout, and the idle pump after it lets the children settle too.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return bar.get_allocated_width() == 360; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(row("measurement_color_button"), row("measurement_toolbar_shape"));
    EXPECT_GT(row("measurement_toolbar_measure_ai"), row("measurement_toolbar_shape"));
    int x = 0, y = 0;
    host.named("measurement_toolbar_measure_ai").translate_coordinates(bar, 0, 0, x, y);
    // The left edge plus the control's width is its right edge, which must stay inside the 360 px
    // bar.
    EXPECT_LE(x + host.named("measurement_toolbar_measure_ai").get_allocated_width(), 360);
}

// The mobile form keeps the compact order of controls but groups them with dividers, drops their
// texts and scrolls sideways instead of wrapping.
TEST(MeasurementDrawingToolbar, MobileStripOrderDividersIconsOnlyAndScrolling) {
    ToolsHost host;
    Calls calls;
    auto in = calls.inputs("rectangle");
    in.isMobile = true;
    in.onShowLinks = [] {};
    in.onMeasureWithAI = [] {};
    in.scaleDenominator = 50;
    in.onEditScale = [] {};
    host.host(new MeasurementDrawingToolbar(engine::Ref(), in));
    const Texts order = controls(host);
    EXPECT_EQ(order, (Texts{"shape", "color", "divider", "select", "move", "divider", "zoom", "divider", "undo", "redo",
                            "clear", "labels", "links", "measure_ai", "divider", "scale"}));
    // Icons only: no label but the scale badge's own text.
    EXPECT_EQ(host.texts("measurement_toolbar_items"), Texts{"1:50"});
    auto& strip = dynamic_cast<Gtk::ScrolledWindow&>(host.named("measurement_toolbar_strip"));
    // get_policy fills both by reference. Automatic horizontally lets a narrow screen scroll the
    // strip; never vertically means it isn't scrolled in that direction.
    Gtk::PolicyType h{}, v{};
    strip.get_policy(h, v);
    EXPECT_EQ(h, Gtk::POLICY_AUTOMATIC);
    EXPECT_EQ(v, Gtk::POLICY_NEVER);
    EXPECT_EQ(host.named("measurement_toolbar_shape").get_tooltip_text(), "Shape tool");
    EXPECT_EQ(host.named("measurement_toolbar_undo").get_tooltip_text(), "Undo");
    EXPECT_TRUE(host.highlighted("measurement_toolbar_shape"));
    // The menus are the compact form's.
    host.openMenu("measurement_toolbar_shape", "measurement_shape_menu");
    EXPECT_EQ(host.texts("measurement_shape_menu"), (Texts{"Draw", "Erase", "Line", "Rectangle", "Polygon"}));
    EXPECT_TRUE(host.checked("measurement_shape_rectangle"));
    host.press("measurement_shape_polygon");
    // The chosen entry's callback comes on a later turn, so the log is still allowed to be empty
    // right after the press.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !calls.log.empty(); }));
    EXPECT_EQ(calls.log, Texts{"polygon"});
}

// Covers both ways into the same actions: through the opened menus, then by calling the selection
// handlers directly with known and unknown values.
TEST(MeasurementDrawingToolbar, ShapeAndZoomMenusCallTheirActions) {
    ToolsHost host;
    Calls calls;
    auto& bar = host.host(new MeasurementDrawingToolbar(engine::Ref(), calls.inputs("rectangle")));
    host.openMenu("measurement_toolbar_shape", "measurement_shape_menu");
    EXPECT_EQ(host.texts("measurement_shape_menu"), (Texts{"Draw", "Erase", "Line", "Rectangle", "Polygon"}));
    for (const char* entry : {"measurement_shape_draw", "measurement_shape_line", "measurement_shape_polygon"}) {
        EXPECT_FALSE(host.checked(entry)) << entry;
    }
    EXPECT_TRUE(host.checked("measurement_shape_rectangle"));
    host.press("measurement_shape_erase");
    // The first choice has to land before the next menu opens; otherwise the order of the two log
    // entries would not be settled.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return calls.log.size() == 1; }));

    host.openMenu("measurement_toolbar_zoom", "measurement_zoom_menu");
    EXPECT_EQ(host.texts("measurement_zoom_menu"), (Texts{"Zoom In", "Zoom Out", "Reset"}));
    host.press("measurement_zoom_reset");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return calls.log.size() == 2; }));

    // Values outside the menu are ignored and matching is case-sensitive. "select" is the telling
    // one: the inputs do have an onSelect callback, yet a shape choice must not reach it. Of these
    // eight values five log something, and of the five zoom values three do.
    for (const char* value : {"draw", "erase", "line", "rectangle", "polygon", "select", "", "Draw"}) bar.onShapeSelected(value);
    for (const char* value : {"in", "out", "reset", "zoom", "IN"}) bar.onZoomSelected(value);
    // The first two entries come from the menu presses above, the remaining eight from the direct
    // calls.
    EXPECT_EQ(calls.log, (Texts{"erase", "reset zoom", "draw", "erase", "line", "rectangle", "polygon", "zoom in",
                                "zoom out", "reset zoom"}));
}

TEST(MeasurementDrawingToolbar, AChoiceRunsNothingOnceTheToolbarIsGone) {
    // The entry's action runs on a later turn; a host gone by then must not be called.
    ToolsHost host;
    // Outlives both toolbars, so a late callback would show up as a log entry.
    Calls calls;
    auto& bar = host.host(new MeasurementDrawingToolbar(engine::Ref(), calls.inputs("select")));
    host.openMenu("measurement_toolbar_shape", "measurement_shape_menu");
    // Clicked without a turn of the loop (a tap runs one), then the toolbar goes before the next.
    dynamic_cast<Gtk::Button&>(host.named("measurement_shape_line")).clicked();
    host.content.remove(bar);
    delete &bar;
    // Runs the turn on which the choice would have acted. Without it the empty log would prove
    // nothing.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(calls.log, Texts{});

    // A colour picked in a toolbar that then changes its form (its old controls go
    // on a later turn) and goes at once.
    auto& other = host.host(new MeasurementDrawingToolbar(engine::Ref(), calls.inputs("select")));
    host.openMenu("measurement_color_button", "measurement_color_menu");
    dynamic_cast<Gtk::Button&>(host.named("measurement_color_Blue")).clicked();
    // These inputs write to the same log as the first ones, so a late colour call is seen whether
    // it goes through the old or the new callbacks.
    auto mobile = calls.inputs("select");
    mobile.isMobile = true;
    other.update(std::move(mobile));
    host.content.remove(other);
    delete &other;
    testing_support::pumpUntilIdle();
    EXPECT_EQ(calls.log, Texts{});
}

// The toolbar's pixels as drawn at its allocation.
std::vector<unsigned char> drawn(Gtk::Widget& bar) {
    // A layout still to come would leave nothing drawn.
    gtk_container_check_resize(GTK_CONTAINER(bar.get_toplevel()->gobj()));
    // The surface takes exactly the allocated size, so two toolbars of different size also give
    // buffers of different length or layout.
    const int w = bar.get_allocated_width(), h = bar.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(bar.gobj(), cr->cobj());
    // Cairo requires pending drawing to be flushed before the pixel memory is read directly.
    surface->flush();
    const unsigned char* data = surface->get_data();
    // Copies the bytes out, because the surface and its memory go when this function returns. Rows
    // are stride bytes long, not width times four, since the stride may include padding; the cast
    // keeps the product from being computed in int.
    return {data, data + std::size_t(surface->get_stride()) * h};
}

// One toolbar is carried through all the steps by update() while a second is built anew for each
// step. Both must look alike, so anything an update forgets to refresh, or leaves over from an
// earlier step, shows as a difference.
TEST(MeasurementDrawingToolbar, AnUpdateShowsWhatAToolbarBuiltWithItsInputsShows) {
    struct Step {
        std::string name;
        std::string tool;
        MeasurementLabelDetail labels;
        std::uint32_t colour;
        std::optional<std::string> paper;
        bool links;
        // False only for the step that brings the links callback, since a control has to be added
        // and the others are made again. Changes of tool, colour, label detail or paper keep the
        // existing widgets.
        bool sameControls;  // the update changes the controls in place
    };
    const std::vector<Step> steps{
        {"a shape tool", "rectangle", MeasurementLabelDetail::quantity, 0xFF2196F3u, {}, false, true},
        {"links come", "line", MeasurementLabelDetail::quantity, 0xFFF44336u, {}, true, false},
        {"another shape", "polygon", MeasurementLabelDetail::none, 0xFF2196F3u, "A1", true, true},
        {"move", "move", MeasurementLabelDetail::full, 0xFF009688u, "A3", true, true},
        {"back to select", "select", MeasurementLabelDetail::quantity, 0xFFF44336u, {}, true, true},
    };
    for (bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "mobile" : "compact");
        ToolsHost updated, fresh;
        Calls calls;
        auto inputsOf = [&](const Step& step) {
            auto in = calls.inputs(step.tool);
            in.isMobile = mobile;
            in.labelDetail = step.labels;
            in.selectedColor = step.colour;
            // Scale and editor are set in every step, so the scale control is always there and a
            // paper change only alters its text, from "1:100" to "1:100 A1" for instance.
            in.scaleDenominator = 100;
            in.paperFormat = step.paper;
            in.onEditScale = [&] { calls.log.push_back("edit scale"); };
            if (step.links) in.onShowLinks = [&] { calls.log.push_back("links"); };
            return in;
        };
        auto& bar = updated.host(new MeasurementDrawingToolbar(engine::Ref(), inputsOf({"first", "select",
                                                                                         MeasurementLabelDetail::full,
                                                                                         0xFFF44336u, {}, false, true})));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Taken before the update to tell whether the button survived it. Only the address is
            // compared afterwards; the old widget may be gone by then.
            Gtk::Widget* selectBefore = &updated.named("measurement_toolbar_select");
            bar.update(inputsOf(step));
            testing_support::pumpUntilIdle();
            auto& built = fresh.host(new MeasurementDrawingToolbar(engine::Ref(), inputsOf(step)));
            EXPECT_EQ(&updated.named("measurement_toolbar_select") == selectBefore, step.sameControls);
            EXPECT_EQ(updated.texts("measurement_toolbar_items"), fresh.texts("measurement_toolbar_items"));
            for (const char* name : {"measurement_toolbar_shape", "measurement_toolbar_select", "measurement_toolbar_move",
                                     "measurement_toolbar_labels"}) {
                EXPECT_EQ(updated.highlighted(name), fresh.highlighted(name)) << name;
                EXPECT_EQ(updated.named(name).get_tooltip_text(), fresh.named(name).get_tooltip_text()) << name;
            }
            const auto pixels = drawn(bar);
            // Compared inside EXPECT_TRUE so that a mismatch doesn't print the pixel bytes.
            EXPECT_TRUE(pixels == drawn(built));
            EXPECT_EQ(bar.get_allocated_height(), built.get_allocated_height());
        }
        // The controls call the actions of the latest inputs (a tap leaves its button lit: last).
        calls.log.clear();
        // The last step left the detail at quantity, so the switch must ask for none. An answer of
        // "labels quantity" would mean the callback still worked from the first inputs, which were
        // at full.
        updated.press("measurement_toolbar_labels");
        updated.press("measurement_toolbar_links");
        EXPECT_EQ(calls.log, (Texts{"labels none", "links"}));
    }
}

// Both windows carry the dark theme. The updated toolbar is constructed outside any theme scope
// and has to pick the theme up from its window, while the reference one is dark from its
// constructor on.
TEST(MeasurementDrawingToolbar, AnUpdateShowsTheThemeOfItsWindow) {
    // Made before it is packed, the toolbar first reads another theme than its window's.
    const vondi::AppThemeData dark =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1.0);
    ToolsHost updated, fresh;
    vondi::provideAppTheme(updated.window, dark);
    vondi::provideAppTheme(fresh.window, dark);
    Calls calls;
    auto inputsOf = [&](std::string tool) {
        auto in = calls.inputs(std::move(tool));
        in.scaleDenominator = 100;
        in.onEditScale = [] {};
        return in;
    };
    auto& bar = updated.host(new MeasurementDrawingToolbar(engine::Ref(), inputsOf("select")));
    bar.update(inputsOf("move"));
    MeasurementDrawingToolbar* built = nullptr;
    {
        // Applies to widgets constructed inside this block only, so the reference toolbar is
        // already dark before it is packed.
        vondi::AppThemeForNewWidgets scope(dark);
        built = new MeasurementDrawingToolbar(engine::Ref(), inputsOf("move"));
    }
    fresh.host(built);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(drawn(bar) == drawn(*built));
}

// Names depend on the whole ARGB value, alpha included: 0x80F44336 has the red, green and blue of
// "Red" but half the opacity, so it gets the fallback "Color".
TEST(MeasurementColors, NamesOfThePaletteAndOthers) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases{
        {0xFFF44336u, "Red"},    {0xFF2196F3u, "Blue"},   {0xFF4CAF50u, "Green"}, {0xFFFF9800u, "Orange"},
        {0xFF9C27B0u, "Purple"}, {0xFFFFEB3Bu, "Yellow"}, {0xFFE91E63u, "Pink"},  {0xFF009688u, "Teal"},
        {0x80F44336u, "Color"},  {0xFF123456u, "Color"},
    };
    for (const auto& [colour, name] : cases) EXPECT_EQ(measurementColorName(colour), name) << std::hex << colour;
}

TEST(MeasurementColors, MenuItemsMarkExactlyTheEqualColour) {
    vondi::AppThemeData theme;
    // The second value differs from the palette's green in its alpha alone and must mark nothing.
    for (std::uint32_t current : {0xFF4CAF50u, 0x804CAF50u}) {
        const auto items = buildMeasurementColorMenuItems(theme, current);
        ASSERT_EQ(items.size(), 8u);
        std::vector<std::uint32_t> marked;
        for (const auto& item : items) {
            if (item.marked) marked.push_back(item.value);
            auto* dot = testing_support::findByType<ColorDot>(*item.child);
            ASSERT_NE(dot, nullptr);
            // The current colour is shown in three ways that must agree: a thicker border, the
            // primary border colour and a check mark.
            EXPECT_EQ(dot->borderWidth(), item.marked ? 2 : 1);
            EXPECT_EQ(dot->border(), item.marked ? theme.colorScheme.primary : theme.colorScheme.outlineVariant);
            EXPECT_EQ(testing_support::findByName(*item.child, "menu_check") != nullptr, item.marked);
            // The item widgets were never packed into a container, so the test has to free them
            // itself.
            delete item.child;
        }
        EXPECT_EQ(marked, current == 0xFF4CAF50u ? std::vector<std::uint32_t>{0xFF4CAF50u} : std::vector<std::uint32_t>{});
        EXPECT_EQ(items.front().value, 0xFFF44336u);
        EXPECT_EQ(items.back().value, 0xFF009688u);
    }
}

TEST(MeasurementColors, ColourButtonShowsTheSwatchAndPickingCallsOnce) {
    ToolsHost host;
    std::vector<std::uint32_t> picked;
    host.host(new MeasurementColorMenuButton(engine::Ref(), 0xFF2196F3u, [&](std::uint32_t c) { picked.push_back(c); }));
    EXPECT_EQ(host.texts("measurement_color_button"), Texts{"Color"});
    EXPECT_EQ(dynamic_cast<ColorDot&>(host.named("measurement_color_swatch")).color(), 0xFF2196F3u);
    host.openMenu("measurement_color_button", "measurement_color_menu");
    EXPECT_EQ(host.texts("measurement_color_menu"),
              (Texts{"Red", "Blue", "Green", "Orange", "Purple", "Yellow", "Pink", "Teal"}));
    EXPECT_TRUE(host.checked("measurement_color_Blue"));
    host.press("measurement_color_Teal");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !picked.empty(); }));
    // The wait above ends at the first call. Pumping on until idle gives a second, unwanted call
    // the chance to arrive before the list is compared.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(picked, std::vector<std::uint32_t>{0xFF009688u});
}

}  // namespace
}  // namespace quillory
