/*
 * Drives the menu that picks the layer for new shapes, hosted in a window and read back through
 * widget names. The first test opens it for a table of layers and current values, then compares
 * the button, the entries, their swatches and the check mark. The second chooses one entry per
 * case and follows it to the callback, either directly or through the new-layer dialog. Cases in
 * the first test share one host, so each closes its popover before the next begins.
 */
#include "app/screens/assessments/widgets/current_layer_menu.h"

#include "app/screens/assessments/widgets/tests/measurement_tools/tools_fixture.h"

#include <gdk/gdkkeysyms.h>

#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using tools_testing::ToolsHost;
using Texts = std::vector<std::string>;

// "Unlayered" has a colour and is still expected to be missing from the menu, where "No layer"
// takes its place. The third name looks like markup and has no colour, so its entry shows no
// swatch.
const std::vector<MeasurementLayer> kLayers{
    {"Roof", 4, 0xFF2196F3u}, {"Unlayered", 2, 0xFFF44336u}, {"<b>Doors</b>", 1, std::nullopt}};

// A current layer that is not in the list gets an entry after the known layers and before "No
// layer". "Unlayered" is the exception: as current it appears on the button, without a swatch, but
// gets no entry, so nothing is checked. The match is exact, so "unlayered" is listed as an
// ordinary layer.
TEST(CurrentLayerMenu, ButtonAndMenuForEachCurrentLayer) {
    struct Case {
        std::string name;
        std::vector<MeasurementLayer> layers;
        std::optional<std::string> current;
        std::string button;
        bool buttonSwatch;
        Texts items;    // the menu's texts in order
        // Widget names rather than the texts shown, like the checked field below, where an empty
        // string means that no entry is checked.
        Texts swatches; // items with a swatch
        std::string checked;
    };
    const std::vector<Case> cases{
        {"a current layer no layer has", kLayers, "Walls", "Walls", false,
         {"Roof", "<b>Doors</b>", "Walls", "No layer", "New layer..."}, {"current_layer_Roof"}, "current_layer_Walls"},
        {"a current layer with a colour", kLayers, "Roof", "Roof", true,
         {"Roof", "<b>Doors</b>", "No layer", "New layer..."}, {"current_layer_Roof"}, "current_layer_Roof"},
        {"none current", kLayers, std::nullopt, "No layer", false, {"Roof", "<b>Doors</b>", "No layer", "New layer..."},
         {"current_layer_Roof"}, "current_layer_none"},
        {"the empty text is no layer", kLayers, "", "No layer", false, {"Roof", "<b>Doors</b>", "No layer", "New layer..."},
         {"current_layer_Roof"}, "current_layer_none"},
        {"only Unlayered", {{"Unlayered", 3, 0xFFF44336u}}, std::nullopt, "No layer", false, {"No layer", "New layer..."},
         {}, "current_layer_none"},
        {"Unlayered as current is not added again", {{"Unlayered", 3, 0xFFF44336u}}, "Unlayered", "Unlayered", false,
         {"No layer", "New layer..."}, {}, ""},
        {"letter case counts", {{"unlayered", 1, std::nullopt}}, std::nullopt, "No layer", false,
         {"unlayered", "No layer", "New layer..."}, {}, "current_layer_none"},
    };
    ToolsHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.host(new CurrentLayerMenu(engine::Ref(), c.layers, c.current, [](std::string) {}));
        EXPECT_EQ(host.named("current_layer_menu").get_tooltip_text(), "Layer for new shapes");
        EXPECT_EQ(dynamic_cast<Gtk::Label&>(host.named("current_layer_label")).get_text(), c.button);
        EXPECT_EQ(testing_support::findByName(host.named("current_layer_menu"), "current_layer_swatch") != nullptr,
                  c.buttonSwatch);
        host.openMenu("current_layer_menu", "current_layer_entries");
        EXPECT_EQ(host.texts("current_layer_entries"), c.items);
        for (Gtk::Widget* w : testing_support::widgetTree(host.named("current_layer_entries"))) {
            const std::string name = w->get_name();
            // The container and the swatches share the entries' prefix, so they are skipped by
            // name; what remains is tested both for having and for lacking a swatch and a check.
            if (name.rfind("current_layer_", 0) != 0 || name == "current_layer_entries" || name == "current_layer_swatch") continue;
            const bool swatch = testing_support::findByName(*w, "current_layer_swatch") != nullptr;
            EXPECT_EQ(swatch, std::find(c.swatches.begin(), c.swatches.end(), name) != c.swatches.end()) << name;
            EXPECT_EQ(host.checked(name), name == c.checked) << name;
        }
        // Server names are plain text, never markup.
        if (auto* doors = testing_support::findLabelByText(host.named("current_layer_entries"), "<b>Doors</b>")) {
            EXPECT_FALSE(doors->get_use_markup());
        }
        // The entries' parent is the popover. Closing it and running to idle keeps this case's
        // menu from overlapping the next one.
        dynamic_cast<Gtk::Popover*>(host.named("current_layer_entries").get_parent())->popdown();
        testing_support::pumpUntilIdle();
    }
}

// Reports are collected in a list, so a case checks how often the callback ran as well as what it
// received. "No layer" arrives as an empty string, typed names arrive trimmed, and a cancelled or
// blank name reports nothing.
TEST(CurrentLayerMenu, ChoicesAndTheNewLayerDialog) {
    enum Finish { create, enter, cancel };
    struct Case {
        std::string name;
        std::string entry;  // the item chosen
        std::string typed;  // in the new-layer dialog
        Finish finish = create;
        std::vector<std::string> reported;
        bool dialogStaysOpen = false;
    };
    const std::vector<Case> cases{
        {"a layer", "current_layer_Roof", "", create, {"Roof"}},
        {"No layer reports the empty text", "current_layer_none", "", create, {""}},
        {"padded name with Create", "current_layer_new", "  Walls  ", create, {"Walls"}},
        {"padded name with Enter", "current_layer_new", " Floor", enter, {"Floor"}},
        {"spaces only", "current_layer_new", "   ", create, {}, true},
        {"cancelled", "current_layer_new", "Attic", cancel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case, since the "spaces only" case ends with its dialog still open.
        ToolsHost host;
        std::vector<std::string> reported;
        host.host(new CurrentLayerMenu(engine::Ref(), kLayers, "Roof",
                                       [&](std::string name) { reported.push_back(std::move(name)); }));
        host.openMenu("current_layer_menu", "current_layer_entries");
        host.press(c.entry);
        if (c.entry == "current_layer_new") {
            ASSERT_TRUE(testing_support::pumpUntil([&] { return host.exists("new_layer_name"); }));
            auto& field = dynamic_cast<Gtk::Entry&>(host.named("new_layer_name"));
            EXPECT_TRUE(testing_support::pumpUntil([&] { return field.is_focus(); }));
            testing_support::typeInto(field, c.typed);
            if (c.finish == create) host.press("new_layer_create");
            if (c.finish == cancel) host.press("new_layer_cancel");
            if (c.finish == enter) testing_support::InputDriver::of(field).key(GDK_KEY_Return);
            // Gives the dialog time to close and report, so that both the check for its field and
            // the final comparison see the settled state.
            testing_support::pumpUntilIdle();
            EXPECT_EQ(host.exists("new_layer_name"), c.dialogStaysOpen);
        } else {
            ASSERT_TRUE(testing_support::pumpUntil([&] { return !reported.empty(); }));
        }
        EXPECT_EQ(reported, c.reported);
    }
}

}  // namespace
}  // namespace quillory
