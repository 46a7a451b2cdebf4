// The measurements panel: page scope, sections, header and banners, focus,
// the 3D pick, skip owners, and what survives a reload.
#include "measurements_panel_fixture.h"

#include "app/screens/assessments/tender/widgets/measurement_panel_figures.h"
#include "testing/widgets.h"

#include <chrono>
#include <cmath>
#include <functional>

namespace measurements_panel_testing {
namespace {

TEST_F(MeasurementsPanelTest, PageScopeFollowsTheViewerAndSortsItsKeysAsText) {
    measurements = {{"m3", "Slab", "f1", 3, "Floors"},
                    {"nopage", "Loose", "f1", std::nullopt, "Floors"},
                    {"m10", "Roof", "f1", 10, "Roofs"},
                    {"m2", "Wall", "f1", 2, "Walls"},
                    {"g1", "Gutter", "f2", 1, std::nullopt}};
    open();
    struct Row {
        const char* name;
        std::optional<std::string> file;
        std::int64_t pageIndex;
        std::optional<std::string> choice;
        std::string shown;
        std::vector<std::string> rows;
    };
    const std::vector<Row> cases = {
        {"viewer page index 2 is p3", "f1", 2, std::nullopt, "f1#3", {"#", "m3"}},
        {"no file: all pages", std::nullopt, 0, std::nullopt, "all",
         {"#", "nopage", "m3", "#", "m10", "#", "m2", "#", "g1"}},
        {"a chosen page", "f1", 2, "f1#10", "f1#10", {"#", "m10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view(c.file, c.pageIndex);
        if (c.choice) {
            auto* combo = dynamic_cast<Gtk::ComboBoxText*>(find("measurement_page_selector"));
            ASSERT_NE(combo, nullptr);
            combo->set_active_id(*c.choice);
            settle();
        }
        EXPECT_EQ(panel->shownPageKey(), c.shown);
        EXPECT_EQ(rows(), c.rows);
    }
    // The choice is forgotten once the viewer moves; the selector only moves to the page (same widget).
    auto* before = dynamic_cast<Gtk::ComboBoxText*>(find("measurement_page_selector"));
    view("f1", 1);
    EXPECT_EQ(panel->shownPageKey(), "f1#2");
    EXPECT_EQ(rows(), (std::vector<std::string>{"#", "m2"}));
    EXPECT_EQ(find("measurement_page_selector"), before);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->get_active_id(), "f1#2");
    // Keys sort as text: p10 before p2; a file without a name is "Unnamed file".
    EXPECT_EQ(selectorEntries(), (std::vector<std::string>{"All pages", "Ground floor · p10", "Ground floor · p2",
                                                           "Ground floor · p3", "Unnamed file · p1"}));
    EXPECT_EQ(quillory::measurementPageLabel("gone#3", {}), "Drawing · p3");
    // A turn to a page without measurements adds its entry to the same drop-down,
    // and the header's update button is not built again.
    auto* update = find("measurement_update");
    ASSERT_NE(update, nullptr);
    view("f1", 5);
    EXPECT_EQ(panel->shownPageKey(), "f1#6");
    EXPECT_EQ(rows(), std::vector<std::string>{});
    EXPECT_EQ(find("measurement_page_selector"), before);
    EXPECT_EQ(before->get_active_id(), "f1#6");
    EXPECT_EQ(selectorEntries(), (std::vector<std::string>{"All pages", "Ground floor · p10", "Ground floor · p2",
                                                           "Ground floor · p3", "Ground floor · p6",
                                                           "Unnamed file · p1"}));
    EXPECT_EQ(find("measurement_update"), update);
}

TEST_F(MeasurementsPanelTest, SectionsPutUnlayeredLastAndCollapseToTheirHeader) {
    measurements = {{"z", "b", "f1", 1, "zeta"},   {"u", "c", "f1", 1, std::nullopt}, {"a", "B", "f1", 1, "Alpha"},
                    {"a2", "a", "f1", 1, "alpha"}, {"blank", "d", "f1", 1, "  "}};
    open();
    std::vector<std::string> names;
    // "Alpha" and "alpha" are two layers that sort together, case aside.
    auto sections = quillory::measurementSectionsOf([&] {
        std::vector<const quillory::AssessmentMeasurementListItem*> out;
        static std::vector<quillory::AssessmentMeasurementListItem> items;
        items.clear();
        for (const auto& m : measurements) items.push_back(quillory::AssessmentMeasurementListItem::fromJson(measurementJson(m)));
        for (const auto& m : items) out.push_back(&m);
        return out;
    }());
    for (const auto& s : sections) names.push_back(s.name);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_TRUE(names[0] == "Alpha" || names[0] == "alpha");
    EXPECT_TRUE(names[1] == "Alpha" || names[1] == "alpha");
    EXPECT_EQ(names[2], "zeta");
    EXPECT_EQ(names[3], "Unlayered");
    EXPECT_EQ(sections[3].measurements.size(), 2u);
    // Collapsing hides the rows and keeps the header.
    EXPECT_EQ(rows(), (std::vector<std::string>{"#", rows()[1], "#", rows()[3], "#", "z", "#", "u", "blank"}));
    tap("measurement_layer_toggle_Unlayered");
    settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"#", rows()[1], "#", rows()[3], "#", "z", "#"}));
    EXPECT_NE(find("measurement_layer_Unlayered"), nullptr);
    EXPECT_EQ(find("measurement_u"), nullptr);
}

TEST_F(MeasurementsPanelTest, HeaderAndBannersFollowWhatWaits) {
    measurements = {{"m1", "Slab", "f1", 1, "Floors", {}, "mk1"}, {"m2", "Wall", "f1", 1, "Floors", {}, "mk2"}};
    open();
    // Nothing waits: the disabled Update with its tooltip, no batch banner.
    auto* idle = find("measurement_update");
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(idle->is_sensitive());
    EXPECT_EQ(find("measurement_update_tooltip")->get_tooltip_text(),
              "Nothing to update: no mark has changed a priced quantity or a link.");
    EXPECT_EQ(banner("measurement_batch_line"), "<none>");
    struct Row {
        int changes;
        std::string text;
        std::string button;
    };
    for (const auto& c : std::vector<Row>{{1, "1 change waits to be sent", "Update (1)"},
                                          {2, "2 changes wait to be sent", "Update (2)"}}) {
        SCOPED_TRACE(c.text);
        for (int i = 0; i < c.changes; ++i) {
            MeasurementBatchChange change;
            change.measurementId = "m" + std::to_string(i + 1);
            change.lineItemId = "li";
            change.markId = "mk";
            batch().stage(change);
        }
        settle();
        EXPECT_EQ(banner("measurement_batch_line"), c.text);
        EXPECT_EQ(buttonLabel(find("measurement_batch_line"), "measurement_update"), c.button);
        EXPECT_TRUE(find("measurement_batch_line") && testing_support::findByName(*find("measurement_batch_line"),
                                                                                   "measurement_update")->is_sensitive());
        EXPECT_EQ(find("measurement_update_tooltip"), nullptr);
        batch().discard({});
        settle();
    }
    // The selection banner: a long press starts it, a tap adds.
    longPress("m1");
    tap("measurement_label_m2");
    settle();
    EXPECT_EQ(banner("measurement_selection_line"), "2 selected");
    EXPECT_NE(find("measurement_move_to_layer"), nullptr);
    tap("measurement_selection_clear");
    settle();
    EXPECT_EQ(banner("measurement_selection_line"), "<none>");
}

TEST_F(MeasurementsPanelTest, StagingMakesOnlyItsMeasurementsRowAgain) {
    measurements = {{"m1", "Slab", "f1", 1, "Floors", {}, "mk1"}, {"m2", "Wall", "f1", 1, "Floors", {}, "mk2"}};
    open();
    const auto label = [this](const std::string& id) {
        auto* button = dynamic_cast<Gtk::Button*>(find("measurement_expand_" + id));
        return button ? std::string(button->get_label()) : std::string("<none>");
    };
    Gtk::Widget* first = find("measurement_m1");
    Gtk::Widget* second = find("measurement_m2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    MeasurementBatchChange change;
    change.measurementId = "m1";
    change.lineItemId = "li";
    change.markId = "mk1";
    struct Step {
        std::string name;
        std::function<void()> act;
        std::string firstLabel;
        std::string bannerText;
    };
    for (const auto& step : std::vector<Step>{
             {"staged", [&] { batch().stage(change); }, "Feeds 0+1 line item", "1 change waits to be sent"},
             {"withdrawn", [&] { batch().withdraw(change.key()); }, "Feeds 0 line items", "<none>"}}) {
        SCOPED_TRACE(step.name);
        step.act();
        settle();
        EXPECT_EQ(label("m1"), step.firstLabel);
        EXPECT_EQ(label("m2"), "Feeds 0 line items");
        EXPECT_EQ(banner("measurement_batch_line"), step.bannerText);
        // The other row is the same widget; the staged one is made again.
        EXPECT_EQ(find("measurement_m2"), second);
        EXPECT_NE(find("measurement_m1"), first);
        first = find("measurement_m1");
    }
}

TEST_F(MeasurementsPanelTest, OnlyTheFocusedFilesRowsAreFocusedOrGhostedAndShowAllClearsEveryFile) {
    measurements = {{"a", "A", "f1", 1, "L", {}, "mk-a"}, {"b", "B", "f1", 1, "L", {}, "mk-b"},
                    {"c", "C", "f2", 1, "L", {}, "mk-c"}};
    open();
    overlay("f1")->toggleFocus({"mk-a"});
    overlay("f1")->toggleLayer("Other");
    overlay("f2")->toggleLayer("Hidden");
    settle();
    EXPECT_EQ(banner("measurement_focus_line"), "Showing one mark");
    quillory::OverlayVisibilityByScope byScope;
    byScope[{kId, "f1"}] = container->read(quillory::takeoffOverlayVisibilityProvider(TakeoffOverlayScope{kId, "f1"}));
    byScope[{kId, "f2"}] = container->read(quillory::takeoffOverlayVisibilityProvider(TakeoffOverlayScope{kId, "f2"}));
    const auto item = [&](const std::string& id) {
        for (const auto& m : measurements)
            if (m.id == id) return quillory::AssessmentMeasurementListItem::fromJson(measurementJson(m));
        return quillory::AssessmentMeasurementListItem{};
    };
    struct Row {
        std::string id;
        bool focused, ghosted;
    };
    for (const auto& r : std::vector<Row>{{"a", true, false}, {"b", false, true}, {"c", false, false}}) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(quillory::measurementIsFocused(item(r.id), kId, byScope), r.focused);
        EXPECT_EQ(quillory::measurementIsGhosted(item(r.id), kId, byScope), r.ghosted);
    }
    overlay("f2")->toggleFocus({"mk-c"});
    settle();
    tap("measurement_show_all");
    settle();
    EXPECT_TRUE(overlay("f1")->state().focusedOverlayIds.empty());
    EXPECT_TRUE(overlay("f2")->state().focusedOverlayIds.empty());
    EXPECT_TRUE(overlay("f1")->state().hiddenLayers.contains("Other"));
    EXPECT_TRUE(overlay("f2")->state().hiddenLayers.contains("Hidden"));
    EXPECT_EQ(banner("measurement_focus_line"), "<none>");
}

TEST_F(MeasurementsPanelTest, APickLightsItsRowOrPointsToItsPage) {
    measurements = {{"here", "Here", "f1", 1, "Floors"},
                    {"there", "There", "f1", 4, "Roofs"},
                    {"loose", "Loose", "f2", std::nullopt, "Walls"}};
    open();
    view("f1", 0);
    tap("measurement_layer_toggle_Floors");
    settle();
    EXPECT_TRUE(panel->collapsedLayers().count("Floors"));
    // On the shown page: the section opens and the row is lit.
    highlight("e1", {"here"});
    frames(4);
    EXPECT_FALSE(panel->collapsedLayers().count("Floors"));
    EXPECT_NE(find("measurement_lit_row"), nullptr);
    EXPECT_EQ(banner("measurement_lit_elsewhere"), "<none>");
    // On another page: the banner, and "Go there".
    highlight("e2", {"there"});
    EXPECT_EQ(banner("measurement_lit_elsewhere"), "Picked in 3D: on Ground floor · p4");
    tap("measurement_lit_go_there");
    frames(4);
    EXPECT_EQ(panel->shownPageKey(), "f1#4");
    EXPECT_NE(find("measurement_lit_row"), nullptr);
    EXPECT_EQ(banner("measurement_lit_elsewhere"), "<none>");
    // Without a page while a page is shown.
    highlight("e3", {"loose"});
    EXPECT_EQ(banner("measurement_lit_elsewhere"), "Picked in 3D: listed under All pages");
    // Cleared.
    highlight(std::nullopt, {});
    EXPECT_EQ(banner("measurement_lit_elsewhere"), "<none>");
}

TEST_F(MeasurementsPanelTest, AFarRowIsReachedByTheEstimatedJumpAndScrolledThirtyPercentDown) {
    for (int i = 0; i < 400; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "row %03d", i);
        measurements.push_back({"m" + std::to_string(i), label, "f1", 1, "L"});
    }
    open(480, 500);
    // The panel's first layout settles its list's height before the pick aims at it.
    double height = -1;
    for (int stable = 0, turns = 0; stable < 3 && turns < 100; ++turns) {
        frames(1);
        const double now = panel->list().viewportHeight();
        stable = now == height ? stable + 1 : 0;
        height = now;
    }
    highlight("e1", {"m350"});
    frames(12);
    auto* lit = find("measurement_lit_row");
    ASSERT_NE(lit, nullptr);
    auto& list = panel->list();
    const auto index = list.indexOf("m:m350");
    ASSERT_TRUE(index);
    // The rows measured on arrival move the target a little: wait for the correction, not a frame count.
    const auto settledAt = [&] { return std::abs(list.rowTop(*index) - list.offset() - 0.3 * list.viewportHeight()) <= 2.0; };
    // The scroll starts after a frame and runs on the clock, so frames are let pass until then.
    for (int turns = 0; turns < 50 && !settledAt(); ++turns) frames(1);
    EXPECT_NEAR(list.rowTop(*index) - list.offset(), 0.3 * list.viewportHeight(), 2.0);
    // A pick that is not listed gives up quietly.
    highlight("e2", {"missing"});
    frames(6);
}

TEST_F(MeasurementsPanelTest, ADriftingLineItemHasOneSkipOwnerThatMovesWhenItsSectionCollapses) {
    lineItemsTree = Json{{"allItems", Json::array({lineItemJson("li1", "Slab", 10, "m2")})}};
    measurements = {{"a", "A", "f1", 1, "First", {"li1"}, std::nullopt, 5},
                    {"b", "B", "f1", 1, "First", {"li1"}, std::nullopt, 5},
                    {"c", "C", "f1", 1, "Second", {"li1"}, std::nullopt, 5}};
    keep.clear();
    open();
    keep.push_back(container->listen(quillory::assessmentLineItemsProvider(kId), [](const auto&) {}));
    loaded();
    ASSERT_TRUE(panel->skipOwners().count("li1"));
    EXPECT_EQ(panel->skipOwners().at("li1").measurementId, "a");
    EXPECT_EQ(panel->skipOwners().at("li1").backingCount, 3);
    tap("measurement_layer_toggle_First");
    settle();
    EXPECT_EQ(panel->skipOwners().at("li1").measurementId, "c");
    EXPECT_EQ(panel->skipOwners().at("li1").backingCount, 3);
}

TEST_F(MeasurementsPanelTest, AReloadKeepsScrollSectionsLinksAndSelectionAndTheScrollSurvivesHiding) {
    measurements.push_back({"a0", "first", "f1", 1, "A"});
    for (int i = 0; i < 200; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "row %03d", i);
        measurements.push_back({"m" + std::to_string(i), label, "f1", 1, "B"});
    }
    open(480, 500);
    tap("measurement_layer_toggle_A");
    settle();
    tap("measurement_label_m1");
    settle();
    longPress("m2");
    panel->list().scrollToOffset(1500);
    frames(2);
    const double offset = panel->list().offset();
    ASSERT_GT(offset, 1000);
    measurements[5].label = "row 004 renamed";
    reload();
    EXPECT_NEAR(panel->list().offset(), offset, 1.0);
    EXPECT_EQ(panel->openLinks(), (std::set<std::string>{"m1"}));
    EXPECT_EQ(panel->selected(), (std::set<std::string>{"m2"}));
    EXPECT_EQ(panel->collapsedLayers(), (std::set<std::string>{"A"}));
    // Hidden and shown again: back at the same place.
    panel->hide();
    frames(1);
    panel->show();
    frames(3);
    EXPECT_NEAR(panel->list().offset(), offset, 1.0);
}

}  // namespace
}  // namespace measurements_panel_testing
