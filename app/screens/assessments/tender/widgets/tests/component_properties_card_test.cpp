#include "app/screens/assessments/tender/widgets/component_properties_card.h"

#include "app/screens/assessments/tender/widgets/tests/tender_kit_fixture.h"
#include "app/services/providers/measurement_signals.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using namespace assessment_views_testing;
using quillory::ComponentPropertiesEdit;
using quillory::ComponentPropertiesEntries;
using quillory::ComponentPropertiesInputs;
using quillory::ComponentPropertiesScope;
using quillory::TakeoffComponentFacts;
using quillory::TakeoffScheduleMark;

TakeoffComponentFacts wallFacts(int layers, std::string mark = "") {
    TakeoffComponentFacts c;
    c.kind = "wall";
    c.mark = std::move(mark);
    quillory::TakeoffComponentSection section;
    section.widthMm = 90;
    section.basis = "assumed";
    const char* materials[] = {"brick", "cavity", "timber frame"};
    for (int i = 0; i < layers; ++i) {
        section.layers.push_back({.material = materials[i], .thicknessMm = 90.0 + i, .basis = "drawing",
                                  .witness = "w", .reason = "r", .clauseKey = "k", .citation = "c"});
    }
    c.section = section;
    c.z = quillory::TakeoffComponentZ{.baseMm = 0, .heightMm = 2400, .basis = "drawing"};
    return c;
}

ComponentPropertiesInputs inputsFor(TakeoffComponentFacts facts, std::vector<std::string> ids = {"m1"}) {
    ComponentPropertiesInputs in;
    in.kind = facts.kind;
    in.typeMark = facts.mark;
    in.component = std::move(facts);
    in.markIds = std::move(ids);
    return in;
}

std::string bodyOf(const std::variant<std::string, ComponentPropertiesEdit>& outcome) {
    if (auto* message = std::get_if<std::string>(&outcome)) return "error: " + *message;
    return std::get<ComponentPropertiesEdit>(outcome).toJson().dump();
}

TEST(ComponentEntryNumbers, OnlyPlainFiniteDecimalsRead) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {{" 92.5 ", 92.5}, {"-50", -50}, {"2400", 2400}, {"0x10", std::nullopt}, {"1,5", std::nullopt},
                 {"2400mm", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(quillory::readEntryNumber(c.text), c.value) << c.text;
    EXPECT_EQ(quillory::entryFigure(0), "");
    EXPECT_EQ(quillory::entryFigure(2400), "2400");
    EXPECT_EQ(quillory::entryFigure(92.5), "92.5");
    EXPECT_EQ(quillory::wholeMillimetres(0.8505), 851);
}

TEST(ComponentEditSave, EntriesGiveTheErrorLineOrTheExactBody) {
    quillory::TwinFace face;
    face.totalM2 = 10;
    face.openings.push_back({.areaM2 = 1.5, .guid = "g1", .markId = "o1", .name = "W01", .widthM = 1.2,
                             .heightM = 1.2, .sillM = 0.9});
    face.openings.push_back({.areaM2 = 2, .guid = "g2", .markId = "o2", .name = "", .widthM = 1, .heightM = 2.1});
    TakeoffComponentFacts window;
    window.kind = "window";
    window.frame = quillory::TakeoffComponentFrame{.widthMm = 1200, .heightMm = 1200, .panels = 2,
                                                   .frameLayer = "brick"};

    struct Case {
        const char* what;
        ComponentPropertiesInputs in;
        std::function<void(ComponentPropertiesEntries&)> type;
        std::string expected;
    };
    auto withFace = [&](ComponentPropertiesInputs in) {
        in.face = face;
        return in;
    };
    auto mixed = inputsFor(wallFacts(2), {"m1", "m2"});
    mixed.mixedBuildUps = true;
    auto typed = inputsFor(wallFacts(0, "W1"));
    const Case cases[] = {
        {"one sill", withFace(inputsFor(wallFacts(0))),
         [](auto& e) {
             e.openings[0].sill = "850";
             e.reason = " lintel ";
         },
         R"({"openings":[{"annotationId":"o1","z":{"baseMM":850.0,"basis":"person","reason":"lintel"}}],"reason":"lintel"})"},
        {"one of three layers", inputsFor(wallFacts(3)), [](auto& e) { e.thicknesses[1] = "50"; },
         R"({"annotationIds":["m1"],"layers":[{"material":"brick","thickness_mm":90.0,"basis":"drawing","witness":"w","reason":"r","clause_key":"k","citation":"c"},{"material":"cavity","thickness_mm":50.0,"basis":"person"},{"material":"timber frame","thickness_mm":92.0,"basis":"drawing","witness":"w","reason":"r","clause_key":"k","citation":"c"}],"basis":"person"})"},
        {"mixed, nothing typed", mixed, [](auto&) {},
         R"({"annotationIds":["m1","m2"],"layers":[{"material":"brick","thickness_mm":90.0,"basis":"drawing","witness":"w","reason":"r","clause_key":"k","citation":"c"},{"material":"cavity","thickness_mm":91.0,"basis":"drawing","witness":"w","reason":"r","clause_key":"k","citation":"c"}],"basis":"person"})"},
        {"current height", inputsFor(wallFacts(0)), [](auto& e) { e.height = "2400"; }, "error: Nothing has been changed."},
        {"height 0", inputsFor(wallFacts(0)), [](auto& e) { e.height = "0"; },
         "error: Give the height in millimetres, more than 0."},
        {"negative base", inputsFor(wallFacts(0)), [](auto& e) { e.base = "-50"; },
         R"({"annotationIds":["m1"],"z":{"baseMM":-50.0,"basis":"person"}})"},
        {"hex thickness", inputsFor(wallFacts(0)), [](auto& e) { e.thicknesses[0] = "0x10"; },
         "error: Give every thickness in millimetres, more than 0."},
        {"base with unit", inputsFor(wallFacts(0)), [](auto& e) { e.base = "2400mm"; },
         "error: Give the base in millimetres."},
        {"blank sill of a sill-less opening", withFace(inputsFor(wallFacts(0))), [](auto& e) { e.openings[1].sill = ""; },
         "error: Nothing has been changed."},
        {"unnamed opening height", withFace(inputsFor(wallFacts(0))), [](auto& e) { e.openings[1].height = ""; },
         "error: Give Opening's height in millimetres, more than 0."},
        {"negative sill", withFace(inputsFor(wallFacts(0))), [](auto& e) { e.openings[0].sill = "-1"; },
         "error: Give W01's sill in millimetres, 0 or more."},
        {"panels 2.5", inputsFor(window), [](auto& e) { e.framePanels = "2.5"; },
         "error: Give the frame panel count as a whole number."},
        {"panels beyond 32 bits", inputsFor(window), [](auto& e) { e.framePanels = "4294967296"; },
         "error: Give the frame panel count as a whole number."},
        {"panels 0", inputsFor(window), [](auto& e) { e.framePanels = "0"; },
         "error: Give the frame panel count as a whole number, more than 0."},
        {"emptied frame width", inputsFor(window), [](auto& e) { e.frameWidth = ""; }, "error: Nothing has been changed."},
        {"frame layer only", inputsFor(window), [](auto& e) { e.frameLayer = "timber frame"; },
         R"({"annotationIds":["m1"],"frame":{"frameLayer":"timber frame","basis":"person"}})"},
        {"nothing", inputsFor(wallFacts(3)), [](auto&) {}, "error: Nothing has been changed."},
        {"type scope", typed,
         [](auto& e) {
             e.thicknesses[0] = "110";
             e.scope = ComponentPropertiesScope::type;
         },
         R"({"kind":"wall","mark":"W1","widthMM":110.0,"basis":"person"})"},
        {"nature", inputsFor(wallFacts(0)),
         [](auto& e) {
             e.element = " brick veneer ";
             e.side = "exterior";
         },
         R"({"annotationIds":["m1"],"nature":{"element":"brick veneer","side":"exterior","from":"","to":""}})"},
    };
    for (const Case& c : cases) {
        ComponentPropertiesEntries entries = quillory::initialEntries(c.in);
        c.type(entries);
        const std::string got = bodyOf(quillory::buildComponentEdit(c.in, entries));
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(ComponentEditSummary, CountsEachKindOfRow) {
    quillory::ComponentSectionEditResult one;
    one.updated = 1;
    one.rederived = {{"DERIVED_MEASUREMENT", "UPDATED"}, {"DERIVED_MEASUREMENT", "UPDATED"}, {"LINE_ITEM", "LOCKED"}};
    EXPECT_EQ(quillory::componentEditSummary(one),
              "1 component set · 2 quantities worked out again · 1 locked line item left as they were");
    quillory::ComponentSectionEditResult three;
    three.updated = 3;
    EXPECT_EQ(quillory::componentEditSummary(three), "3 components set");
}

// ---------------------------------------------------------------------------

Json sectionLayerJson(const std::string& material, double mm) {
    return Json::object({{"material", material}, {"thickness_mm", mm}, {"basis", "drawing"}});
}

Json wallMarkJson(const std::string& id, const std::string& typeMark, int page = 2) {
    return Json::object(
        {{"id", id},
         {"page", page},
         {"name", "Wall " + id},
         {"derived", Json::array({Json::object({{"id", "d1"}, {"item", "Brickwork"}, {"value", 12.5}, {"unit", "m2"},
                                                {"tier", "derived"}, {"formula", "length x height"}})})},
         {"component",
          Json::object({{"kind", "wall"},
                        {"mark", typeMark},
                        {"section", Json::object({{"basis", "assumed"},
                                                  {"layers", Json::array({sectionLayerJson("brick", 110),
                                                                          sectionLayerJson("cavity", 50),
                                                                          sectionLayerJson("timber frame", 90)})}})}})}});
}

class ComponentPropertiesCardTest : public TenderKitTest {
protected:
    TakeoffScheduleMark mark(const Json& json) { return TakeoffScheduleMark::fromJson(json); }
    void holdPatch() { backend.on("PATCH", "/go-api/assessments/a1/component-sections", Reply::never()); }
    void replyPatch(const Json& body) {
        backend.on("PATCH", "/go-api/assessments/a1/component-sections", Reply::json(200, body));
    }
    void noFace() {
        backend.on("GET", "/go-api/assessments/a1/twin/manifest", Reply::json(404, Json::object()));
    }
    engine::Future<bool> edit(std::vector<TakeoffScheduleMark> marks, std::vector<bool>* saving = nullptr) {
        std::function<void(bool)> onSaving;
        if (saving) onSaving = [saving](bool on) { saving->push_back(on); };
        return quillory::editComponentProperties(context(), root->ref(), "a1", std::move(marks), onSaving);
    }
    std::string field(const std::string& name) {
        auto* entry = dynamic_cast<Gtk::Entry*>(find(name));
        return entry ? std::string(entry->get_text()) : "<no " + name + ">";
    }
};

TEST_F(ComponentPropertiesCardTest, DialogShowsTheFactsOfAThreeLayerWall) {
    start();
    auto result = edit({mark(wallMarkJson("m1", "W1"))});
    ASSERT_TRUE(pumpUntil([&] { return find("component_properties_title") != nullptr; }));
    EXPECT_EQ(text("component_properties_title"), "Wall m1");
    EXPECT_EQ(field("component_section_thickness_0"), "110");
    EXPECT_EQ(field("component_section_thickness_2"), "90");
    EXPECT_NE(testing_support::findLabelByText(*window, "timber frame"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(*window, "from drawing"), nullptr);
    EXPECT_EQ(field("component_properties_height"), "");
    EXPECT_EQ(testing_support::findLabelByText(*window, "Height from"), nullptr);
    EXPECT_EQ(text("component_properties_type_value"), "W1");
    EXPECT_EQ(text("component_properties_sheet_value"), "Page 2");
    EXPECT_EQ(text("component_properties_quantity_d1_text"), "Brickwork: 12.50 m2 (derived)");
    EXPECT_EQ(find("component_frame_width"), nullptr);
    auto* type = dynamic_cast<Gtk::RadioButton*>(find("component_section_scope_type"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(std::string(type->get_label()), "Every W1 wall");
    tap("component_section_cancel");
    EXPECT_FALSE(settle(result));
    EXPECT_TRUE(backend.requestsTo("PATCH", "/go-api/assessments/a1/component-sections").empty());
}

TEST_F(ComponentPropertiesCardTest, TwoWallsWithDifferentMarksShowTheErrorLineThenSave) {
    replyPatch(Json::object({{"updated", 3}}));
    start();
    std::vector<bool> saving;
    auto result = edit({mark(wallMarkJson("m1", "W1")), mark(wallMarkJson("m2", "W2"))}, &saving);
    ASSERT_TRUE(pumpUntil([&] { return find("component_section_save") != nullptr; }));
    EXPECT_EQ(find("component_section_scope_type"), nullptr);
    auto* marks = dynamic_cast<Gtk::RadioButton*>(find("component_section_scope_marks"));
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(std::string(marks->get_label()), "The 2 selected walls");
    EXPECT_EQ(text("component_properties_title"), "Wall build-up");
    tap("component_section_save");
    EXPECT_EQ(text("component_properties_error"), "Nothing has been changed.");
    // The error line reads in the app theme's error colour.
    const vondi::Argb red = vondi::appThemeOf(*window).colorScheme.error;
    const Gdk::RGBA ink = find("component_properties_error")->get_style_context()->get_color();
    EXPECT_NEAR(ink.get_red() * 255, (red >> 16) & 0xFF, 1);
    EXPECT_NEAR(ink.get_green() * 255, (red >> 8) & 0xFF, 1);
    EXPECT_NEAR(ink.get_blue() * 255, red & 0xFF, 1);
    dynamic_cast<Gtk::Entry*>(find("component_section_thickness_1"))->set_text("");
    testing_support::typeInto(*window, "component_section_thickness_1", "60");
    tap("component_section_save");
    EXPECT_TRUE(settle(result));
    const auto patches = backend.requestsTo("PATCH", "/go-api/assessments/a1/component-sections");
    ASSERT_EQ(patches.size(), 1u);
    const Json body = Json::parse(patches[0].body);
    EXPECT_EQ(body["annotationIds"].dump(), R"(["m1","m2"])");
    EXPECT_EQ(body["layers"][1]["thickness_mm"].dump(), "60.0");
    EXPECT_EQ(saving, (std::vector<bool>{true, false}));
    settle();
    EXPECT_EQ(toasts(), std::vector<std::string>{"3 components set"});
}

TEST_F(ComponentPropertiesCardTest, AFailedSaveIsLoggedAndToasted) {
    backend.on("PATCH", "/go-api/assessments/a1/component-sections", Reply::json(500, Json::object()));
    start();
    std::vector<bool> saving;
    auto marks = std::vector{mark(wallMarkJson("m1", "W1")), mark(wallMarkJson("m2", "W1"))};
    auto result = edit(marks, &saving);
    ASSERT_TRUE(pumpUntil([&] { return find("component_section_save") != nullptr; }));
    dynamic_cast<Gtk::Entry*>(find("component_section_thickness_0"))->set_text("");
    testing_support::typeInto(*window, "component_section_thickness_0", "100");
    tap("component_section_save");
    EXPECT_FALSE(settle(result));
    EXPECT_EQ(saving, (std::vector<bool>{true, false}));
    EXPECT_TRUE(logged("error", "ComponentPropertiesCard: could not set the component properties: "));
    settle();
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].rfind("Could not save the properties: ", 0), 0u) << toasts()[0];
}

TEST_F(ComponentPropertiesCardTest, TheSaveOutlivesTheViewThatStartedIt) {
    holdPatch();
    start();
    auto* host = place(Gtk::manage(new TestScreen(root->ref())));
    std::vector<bool> saving;
    quillory::ComponentPropertiesEdit change;
    change.heightMm = 2700;
    auto result = quillory::saveComponentProperties(quillory::WidgetHandle::ofView(*host, host->scopes()),
                                                    root->ref(), "a1", change,
                                                    [&saving](bool on) { saving.push_back(on); });
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("PATCH", "/go-api/assessments/a1/component-sections").size() == 1; }));
    const auto version = container->read(quillory::measurementVersionProvider);
    drop(host);
    backend.releasePending(Reply::json(200, Json::object({{"updated", 1}})));
    EXPECT_TRUE(settle(result));
    EXPECT_EQ(saving, (std::vector<bool>{true, false}));
    EXPECT_EQ(container->read(quillory::measurementVersionProvider), version);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ComponentPropertiesCardTest, ReadScheduleMarkTakesTheFirstInLayerOrderAndSendsThePage) {
    Json first = wallMarkJson("m1", "W1");
    first["name"] = "first";
    Json second = wallMarkJson("m1", "W1");
    second["name"] = "second";
    backend.on("GET", "/go-api/assessments/a1/files/f%2F1/takeoff",
               Reply::json(200, Json::object({{"layers", Json::array({Json::object({{"marks", Json::array({second})}}),
                                                                      Json::object({{"marks", Json::array({first})}})})}})));
    start();
    auto found = settle(quillory::readScheduleMark(root->ref(), "a1", "f/1", "m1", 4));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "second");
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1/files/f%2F1/takeoff")[0].queryValue("page"),
              std::optional<std::string>("4"));
    EXPECT_FALSE(settle(quillory::readScheduleMark(root->ref(), "a1", "f/1", "none", std::nullopt)).has_value());
}

TEST_F(ComponentPropertiesCardTest, InPlaceSavingShowsTheSpinnerAndDisablesBoth) {
    start();
    auto in = inputsFor(wallFacts(0, "W1"));
    in.onSave = [](ComponentPropertiesEdit) {};
    in.onCancel = [] {};
    in.saving = true;
    place(Gtk::manage(new quillory::ComponentPropertiesCard(root->ref(), in)));
    EXPECT_NE(find("component_section_save_spinner"), nullptr);
    EXPECT_FALSE(find("component_section_save")->get_sensitive());
    EXPECT_FALSE(find("component_section_cancel")->get_sensitive());
    EXPECT_NE(find("component_section_scope"), nullptr);
    auto* more = dynamic_cast<Gtk::Expander*>(find("component_properties_more"));
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->get_expanded());
}

}  // namespace

TEST_F(ComponentPropertiesCardTest, InPlaceScopeSwitchKeepsOneSegmentAndSetsTheSelector) {
    start();
    std::vector<ComponentPropertiesEdit> saved;
    auto in = inputsFor(wallFacts(0, "W1"));
    in.onSave = [&saved](ComponentPropertiesEdit edit) { saved.push_back(std::move(edit)); };
    in.onCancel = [] {};
    place(Gtk::manage(new quillory::ComponentPropertiesCard(root->ref(), in)));
    auto* marks = dynamic_cast<Gtk::ToggleButton*>(find("component_section_scope_marks"));
    auto* type = dynamic_cast<Gtk::ToggleButton*>(find("component_section_scope_type"));
    ASSERT_TRUE(marks && type);
    testing_support::typeInto(*window, "component_properties_height", "2400");
    const struct {
        const char* segment;
        bool typeActive;
        std::string mark;
    } steps[] = {{"component_section_scope_type", true, "W1"},
                 {"component_section_scope_type", true, "W1"},
                 {"component_section_scope_marks", false, ""}};
    for (const auto& step : steps) {
        tap(step.segment);
        EXPECT_EQ(type->get_active(), step.typeActive) << step.segment;
        EXPECT_NE(marks->get_active(), step.typeActive) << step.segment;
        tap("component_section_save");
        ASSERT_FALSE(saved.empty());
        ASSERT_TRUE(saved.back().selector.has_value());
        EXPECT_EQ(saved.back().selector->mark, step.mark) << step.segment;
    }
}
