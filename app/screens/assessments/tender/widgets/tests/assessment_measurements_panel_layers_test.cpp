// The measurements panel's layer visibility, its layer edits on the server
// and their dialogs.
#include "measurements_panel_fixture.h"

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

namespace measurements_panel_testing {
namespace {

using quillory::LayerVisibility;

class MeasurementLayersTest : public MeasurementsPanelTest {
protected:
    const quillory::MeasurementLayerSection& section(const std::string& name) {
        static std::vector<quillory::AssessmentMeasurementListItem> items;
        static std::vector<quillory::MeasurementLayerSection> sections;
        items = container->read(quillory::assessmentMeasurementsProvider(kId)).value();
        std::vector<const quillory::AssessmentMeasurementListItem*> all;
        for (const auto& m : items) all.push_back(&m);
        sections = quillory::measurementSectionsOf(all);
        for (const auto& s : sections)
            if (s.name == name) return s;
        ADD_FAILURE() << name;
        return sections.front();
    }
    quillory::OverlayVisibilityByScope visibilities() {
        quillory::OverlayVisibilityByScope out;
        for (const char* file : {"f1", "f2"})
            out[{kId, file}] = container->read(quillory::takeoffOverlayVisibilityProvider(TakeoffOverlayScope{kId, file}));
        return out;
    }
    LayerVisibility visibility(const std::string& name) {
        return quillory::measurementLayerVisibility(section(name), kId, visibilities());
    }
    bool hidden(const std::string& file, const std::string& layer) {
        return overlay(file)->state().hiddenLayers.contains(layer);
    }
    // Opens the header's menu and picks the entry.
    void menu(const std::string& layer, const std::string& entry) {
        auto* header = find("measurement_layer_" + layer);
        ASSERT_NE(header, nullptr) << layer;
        auto* item = testing_support::findByName(*header, entry);
        if (!item) {
            auto* headerView = dynamic_cast<quillory::MeasurementLayerHeader*>(header);
            ASSERT_NE(headerView, nullptr);
            for (auto* child : headerView->menu().get_children())
                if (child->get_name() == entry) item = child;
        }
        ASSERT_NE(item, nullptr) << entry;
        dynamic_cast<Gtk::MenuItem*>(item)->activate();
        settle();
    }
    bool offers(const std::string& layer, const std::string& entry) {
        auto* headerView = dynamic_cast<quillory::MeasurementLayerHeader*>(find("measurement_layer_" + layer));
        if (!headerView) return false;
        for (auto* child : headerView->menu().get_children())
            if (child->get_name() == entry) return true;
        return false;
    }
    std::vector<std::string> patches() {
        std::vector<std::string> out;
        for (const auto& r : backend.requestsTo("PATCH", "/go-api/assessments/a1/annotation-layers")) out.push_back(r.body);
        return out;
    }
    void type(const std::string& field, const std::string& text) {
        auto* entry = dynamic_cast<Gtk::Entry*>(find(field));
        ASSERT_NE(entry, nullptr) << field;
        entry->set_text(text);
        settle();
    }
    void runEdits() {
        for (int i = 0; i < 20; ++i) {
            settle();
            clock->advance(std::chrono::milliseconds(50));
        }
        loaded();
    }
};

TEST_F(MeasurementLayersTest, VisibilityFollowsEveryFileOfTheSection) {
    measurements = {{"a", "A", "f1", 1, "Walls", {}, "mk-a"}, {"b", "B", "f2", 1, "Walls", {}, "mk-b"},
                    {"c", "C", std::nullopt, std::nullopt, "Loose", {}, "mk-c"},
                    {"d", "D", "f1", 1, "Roofs", {}, "mk-d"}, {"e", "E", "f3", 2, "Elsewhere", {}, "mk-e"}};
    open();
    overlay("f1")->toggleLayer("Walls");
    settle();
    EXPECT_EQ(visibility("Walls"), LayerVisibility::partlyHidden);
    // Toggling hides it on both files, then shows it on both.
    tap("measurement_layer_visible_Walls");
    settle();
    EXPECT_TRUE(hidden("f1", "Walls"));
    EXPECT_TRUE(hidden("f2", "Walls"));
    EXPECT_EQ(visibility("Walls"), LayerVisibility::hidden);
    tap("measurement_layer_visible_Walls");
    settle();
    EXPECT_FALSE(hidden("f1", "Walls"));
    EXPECT_FALSE(hidden("f2", "Walls"));
    // A section without files is always shown, and toggling it changes nothing.
    EXPECT_EQ(visibility("Loose"), LayerVisibility::shown);
    const auto before = visibilities();
    tap("measurement_layer_visible_Loose");
    settle();
    EXPECT_EQ(visibilities(), before);
    // Show only this layer: every other layer of the assessment hidden on both listed files.
    overlay("f2")->toggleLayer("Roofs");
    overlay("f1")->toggleLayer("Roofs");
    settle();
    menu("Roofs", "measurement_layer_show_only");
    for (const char* file : {"f1", "f2"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(hidden(file, "Roofs"));
        EXPECT_TRUE(hidden(file, "Walls"));
        EXPECT_TRUE(hidden(file, "Loose"));
        EXPECT_TRUE(hidden(file, "Elsewhere"));
    }
}

TEST_F(MeasurementLayersTest, UnlayeredOffersNoRenameNorRecolour) {
    measurements = {{"a", "A", "f1", 1, std::nullopt, {}, "mk-a"}, {"b", "B", "f1", 1, "Walls", {}, "mk-b"}};
    open();
    EXPECT_FALSE(offers("Unlayered", "measurement_layer_rename"));
    EXPECT_FALSE(offers("Unlayered", "measurement_layer_recolour"));
    EXPECT_TRUE(offers("Unlayered", "measurement_layer_show_only"));
    EXPECT_TRUE(offers("Walls", "measurement_layer_rename"));
}

TEST_F(MeasurementLayersTest, EditsSendTheirBodiesAndReloadTheList) {
    measurements = {{"a", "A", "f1", 1, "Walls", {}, "mk-a", 1, "m2", "#3366cc"},
                    {"b", "B", "f1", 1, "Walls", {}, "mk-b"},
                    {"off", "Off page", "f1", 2, "Roofs", {}, "mk-a"}};
    open();
    view("f1", 0);
    // Recolour: sent even for the colour it has.
    menu("Walls", "measurement_layer_recolour");
    ASSERT_NE(find("layer_colour_dialog"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(*window, "Colour of Walls"), nullptr);
    tap("layer_colour_confirm");
    runEdits();
    ASSERT_EQ(patches().size(), 1u);
    EXPECT_EQ(patches()[0], R"({"op":"recolour","layer":"Walls","colour":"#ff3366cc"})");
    // Rename: the same name, or with blanks around it, sends nothing; a blank one keeps the dialog.
    for (const char* same : {"Walls", "  Walls  "}) {
        menu("Walls", "measurement_layer_rename");
        type("layer_name_field", same);
        tap("layer_name_confirm");
        runEdits();
    }
    EXPECT_EQ(patches().size(), 1u);
    menu("Walls", "measurement_layer_rename");
    EXPECT_TRUE(find("layer_name_field")->is_focus());
    type("layer_name_field", "   ");
    tap("layer_name_confirm");
    settle();
    EXPECT_NE(find("layer_name_dialog"), nullptr);
    type("layer_name_field", " Partitions ");
    dynamic_cast<Gtk::Entry*>(find("layer_name_field"))->activate();  // Enter submits
    runEdits();
    ASSERT_EQ(patches().size(), 2u);
    EXPECT_EQ(patches()[1], R"({"op":"rename","layer":"Walls","newName":"Partitions"})");
    // Move: a shared mark listed twice, with a selection off the shown page too.
    longPress("a");
    tap("measurement_label_b");
    settle();
    view("f1", 1);
    longPress("off");
    view("f1", 0);
    EXPECT_EQ(panel->selected(), (std::set<std::string>{"a", "b", "off"}));
    tap("measurement_move_to_layer");
    settle();
    EXPECT_FALSE(find("move_to_new_layer_confirm")->is_sensitive());
    type("move_to_new_layer_field", "  ");
    EXPECT_FALSE(find("move_to_new_layer_confirm")->is_sensitive());
    type("move_to_new_layer_field", " Roof ");
    EXPECT_TRUE(find("move_to_new_layer_confirm")->is_sensitive());
    tap("move_to_layer_Roofs");  // a listed layer moves at once
    runEdits();
    ASSERT_EQ(patches().size(), 3u);
    EXPECT_EQ(patches()[2], R"({"op":"move","layer":"Roofs","annotationIds":["mk-a","mk-b","mk-a"]})");
    EXPECT_TRUE(panel->selected().empty());
}

TEST_F(MeasurementLayersTest, FailuresAndMarklessSelections) {
    measurements = {{"a", "A", "f1", 1, "Walls", {}, "mk-a"}, {"bare", "Bare", "f1", 1, "Walls"}};
    open();
    // No marks behind the selection: nothing sent, the selection kept.
    longPress("bare");
    tap("measurement_move_to_layer");
    settle();
    EXPECT_EQ(toasts().back(), "The selected measurements have no marks on a drawing to move.");
    EXPECT_EQ(panel->selected(), (std::set<std::string>{"bare"}));
    EXPECT_EQ(find("move_to_layer_dialog"), nullptr);
    layerReply = Reply::json(500, Json{{"error", "layers down"}});
    struct Row {
        std::function<void()> act;
        std::string toast;
    };
    const std::vector<Row> rows = {
        {[&] {
             menu("Walls", "measurement_layer_recolour");
             tap("layer_colour_confirm");
         },
         "The layer could not be recoloured."},
        {[&] {
             menu("Walls", "measurement_layer_rename");
             type("layer_name_field", "Other");
             tap("layer_name_confirm");
         },
         "The layer could not be renamed."},
        {[&] {
             tap("measurement_label_a");
             settle();
             tap("measurement_move_to_layer");
             settle();
             type("move_to_new_layer_field", "New");
             tap("move_to_new_layer_confirm");
         },
         "The measurements could not be moved."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.toast);
        const auto reads = backend.requestsTo("GET", "/go-api/assessments/a1/objects/measurements").size();
        row.act();
        runEdits();
        EXPECT_EQ(toasts().back(), row.toast);
        EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1/objects/measurements").size(), reads);
    }
    EXPECT_TRUE(loggedText("Layer edit failed: "));
    // The selection is cleared after a failed move.
    EXPECT_TRUE(panel->selected().empty());
}

}  // namespace
}  // namespace measurements_panel_testing
