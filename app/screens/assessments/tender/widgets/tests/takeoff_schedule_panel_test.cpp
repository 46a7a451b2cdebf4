/*
 * Checks the take-off schedule at two levels: free functions that turn marks into texts, colours,
 * groups and hidden states, and the panel itself running against a scripted backend. The panel
 * tests register replies, call start() and then open(), and find widgets by names built from layer
 * names and mark ids. The panel reports presses through callbacks that the fixture records, while
 * the selected line item, draw presets and the change signal pass through providers. Replies that
 * are held back let a test decide when, and in which order, loads and saves finish. The last tests
 * cover the shared focus state and the docked pane around the panel.
 */
#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"

#include "app/screens/assessments/tender/widgets/tests/tender_kit_fixture.h"
#include "app/services/providers/draw_preset_provider.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/screens/assessments/tender/widgets/component_properties_edit.h"
#include "testing/locales.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <clocale>

namespace takeoff_schedule_testing {
namespace {

using namespace assessment_views_testing;
using quillory::TakeoffScheduleMark;
using quillory::TakeoffSchedulePanel;
using quillory::TakeoffSchedulePanelInputs;

TakeoffScheduleMark markOf(const Json& json) { return TakeoffScheduleMark::fromJson(json); }

TEST(TakeoffScheduleFigures, ValuesColoursAndTexts) {
    // Trailing zeros go only after the decimal point: 12.50 becomes "12.5", while 100 keeps both
    // of its zeros.
    const std::pair<double, const char*> values[] = {{12.50, "12.5"}, {12.00, "12"}, {0, "0"}, {-3.10, "-3.1"},
                                                     {100.00, "100"}, {3.0, "3"}};
    for (const auto& [value, text] : values) EXPECT_EQ(quillory::formatScheduleValue(value), text) << value;

    // One leading # is optional and exactly six hex digits must follow. The result is opaque, with
    // 0xFF in the top byte.
    const std::pair<const char*, std::optional<std::uint32_t>> colours[] = {
        {"#12ab3C", 0xFF12AB3Cu}, {"12ab3c", 0xFF12AB3Cu}, {"#12ab3", std::nullopt},
        {"##12ab3c", std::nullopt}, {"#zzzzzz", std::nullopt}};
    for (const auto& [text, colour] : colours) EXPECT_EQ(quillory::scheduleSwatchColour(text), colour) << text;

    // The second repeat has an empty layer, so its name stands without the "in ..." part.
    const auto repeated = markOf(Json::parse(
        R"({"id":"m","repeats":[{"id":"r1","name":"Wall A","layer":"Walls"},{"id":"r2","name":"Slab","layer":""}]})"));
    EXPECT_EQ(quillory::scheduleRepeatMessage(repeated),
              "Measures the same ground as \"Wall A\" in Walls, \"Slab\". If the take-off was saved twice, delete one; "
              "if this is a second trade, link it to its own line item.");

    // A diameter gives the round form, width and depth give a pair, and a single side stands
    // alone. A section without figures gives an empty text.
    const std::pair<const char*, const char*> sections[] = {{R"({"diameter_mm":100})", "⌀100 mm"},
                                                            {R"({"width_mm":90,"depth_mm":45})", "90x45 mm"},
                                                            {R"({"depth_mm":140})", "140 mm"},
                                                            {R"({})", ""}};
    for (const auto& [json, text] : sections) {
        EXPECT_EQ(quillory::scheduleSectionFigure(quillory::TakeoffComponentSection::fromJson(Json::parse(json))), text);
    }
    EXPECT_EQ(quillory::scheduleHeightFigure({.heightMm = 2400}), "2400 mm");

    // One derived quantity takes the singular. With none the tooltip describes the fold in general
    // instead of saying zero.
    EXPECT_EQ(quillory::scheduleChevronTooltip(markOf(Json::parse(R"({"derived":[{"id":"d"}]})"))), "1 derived quantity");
    EXPECT_EQ(quillory::scheduleChevronTooltip(markOf(Json::parse(R"({})"))), "What this piece is measured as");

    // The pages come in as 5, 2, 5. The text counts three marks but names each page once in
    // ascending order, and the focus goes to the mark on the lowest page, not to the first one
    // passed.
    const auto p5 = markOf(Json::parse(R"({"id":"a","page":5})"));
    const auto p2 = markOf(Json::parse(R"({"id":"b","page":2})"));
    const auto p5b = markOf(Json::parse(R"({"id":"c","page":5})"));
    EXPECT_EQ(quillory::selectedItemText({&p5, &p2, &p5b}), "Selected line item: 3 marks on p2, p5");
    EXPECT_EQ(quillory::selectedItemFocus({&p5, &p2, &p5b}), &p2);
    EXPECT_EQ(quillory::selectedItemText({}), "The selected line item has no marks on this drawing.");
}

TEST(TakeoffScheduleFigures, FiguresIgnoreTheProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // German writes a decimal comma, so a formatter that followed the process locale would give
    // "12,5" here.
    if (!testing_support::providePrivateLocale("de_DE") || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE locale";
    const std::string value = quillory::formatScheduleValue(12.5);
    const std::string metres = quillory::twoPlaces(2.4);
    // Restored before the checks, so the rest of the test program does not run on with the German
    // locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(value, "12.5");
    EXPECT_EQ(metres, "2.40");
}

TEST(TakeoffScheduleFigures, HiddenMarksFollowLayerAndOneByOneSets) {
    struct Case {
        bool layerHidden;
        std::set<std::string> hidden;
        std::set<std::string> shown;
        // The rule behind the rows: a mark is hidden if its own id is in the hidden set, or if its
        // layer is hidden and its id is not in the shown set. The last row has the id in both
        // sets, and hidden wins.
        bool expected;
    } cases[] = {{true, {}, {"m"}, false}, {true, {}, {}, true}, {false, {"m"}, {}, true},
                 {false, {}, {}, false}, {true, {"m"}, {"m"}, true}};
    const auto mark = markOf(Json::parse(R"({"id":"m"})"));
    for (const Case& c : cases) {
        TakeoffSchedulePanelInputs in;
        in.hiddenOverlayIds = c.hidden;
        in.shownOverlayIds = c.shown;
        EXPECT_EQ(quillory::scheduleMarkHidden(mark, c.layerHidden, in), c.expected);
    }
}

// Builds one tree node. An item without children is a leaf, which is what the group lookup below
// turns on.
vondi::LineItemPtr item(const std::string& id, std::vector<vondi::LineItemPtr> children = {}) {
    auto out = std::make_shared<vondi::LineItem>(id);
    out->name = "Name " + id;
    out->childLineItems = std::move(children);
    return out;
}

TEST(TakeoffScheduleFigures, GroupOfWalksParentsBeforeChildren) {
    // The tree is lone, then g holding leaf and sub, with x inside sub.
    const std::vector<vondi::LineItemPtr> tree = {item("lone"), item("g", {item("leaf"), item("sub", {item("x")})})};
    struct Case {
        std::set<std::string> ids;
        std::string group;
    } cases[] = {{{"leaf"}, "g"}, {{"sub"}, "sub"}, {{"x"}, "sub"}, {{"lone"}, ""}, {{"lone", "leaf"}, "g"}, {{"?"}, ""}};
    for (const Case& c : cases) {
        // Null means that no group was found, and it is turned into the empty string the table
        // uses for that.
        auto found = quillory::scheduleGroupOf(tree, c.ids);
        EXPECT_EQ(found ? found->id : std::string(), c.group) << *c.ids.begin();
    }
}

// ---------------------------------------------------------------------------

Json wall(const std::string& id, int page, const std::string& takeoff, Json extra = Json::object()) {
    Json mark = Json::object({{"id", id}, {"page", page}, {"name", "Mark " + id}, {"quantity", "4.2 m"},
                              {"takeoff", takeoff}});
    // Extra keys are written last, so a case can add facts to a mark or override the defaults
    // above.
    for (const auto& [key, value] : extra.items()) mark[key] = value;
    return mark;
}

// The mark count is passed in and not derived from the layers, so a case can make the two
// disagree.
Json scheduleJson(Json layers, int marks, Json pages = Json::array({1})) {
    return Json::object({{"layers", std::move(layers)}, {"pages", std::move(pages)}, {"marks", marks}});
}

// Mark ids are the layer name plus an index, so layerJson("Walls", 2) holds Walls0 and Walls1.
// Each has its own take-off name, t0 and t1, so no two of them group together.
Json layerJson(const std::string& name, int takeoffs, Json extraMarks = Json::array()) {
    Json marks = Json::array();
    for (int i = 0; i < takeoffs; ++i) marks.push_back(wall(name + std::to_string(i), 1, "t" + std::to_string(i)));
    for (const auto& mark : extraMarks.arrayRef()) marks.push_back(mark);
    // Two totals with the same unit are sent on purpose: the panel names them by position, _0 and
    // _1.
    return Json::object({{"name", name}, {"colour", "#12ab3c"}, {"marks", std::move(marks)},
                         {"totals", Json::array({Json::object({{"value", 12.5}, {"unit", "m"}}),
                                                 Json::object({{"value", 3.0}, {"unit", "m"}})})}});
}

// Holds the one panel under test and records what it reports. The recorded lists are not emptied
// between presses, so a test that taps twice clears them or counts both.
class TakeoffSchedulePanelTest : public TenderKitTest {
protected:
    const std::string schedulePath = "/go-api/assessments/a1/files/f1/takeoff";
    // Mark id and flag from each press of an eye. The flag is false when the eye was offering to
    // hide and true when it was offering to show.
    std::vector<std::pair<std::string, bool>> toggled;
    std::vector<std::set<std::string>> focused;
    std::vector<std::string> focusedMarks;
    // Managed by its container and not owned here, so it must not be used after drop(panel).
    TakeoffSchedulePanel* panel = nullptr;

    // Gives a fresh set of inputs with recording callbacks. Tests change a copy and hand it to
    // open() or setInputs().
    TakeoffSchedulePanelInputs inputs() {
        TakeoffSchedulePanelInputs in;
        in.assessmentId = "a1";
        in.fileId = "f1";
        in.onToggleMark = [this](const std::string& id, bool hidden) { toggled.emplace_back(id, hidden); };
        in.onFocusMark = [this](const TakeoffScheduleMark& mark, const std::set<std::string>& ids) {
            focusedMarks.push_back(mark.id);
            focused.push_back(ids);
        };
        return in;
    }
    void open(TakeoffSchedulePanelInputs in) {
        panel = Gtk::manage(new TakeoffSchedulePanel(root->ref(), std::move(in)));
        panel->set_size_request(900, 760);
        place(panel);
        // The list builds its rows once a frame has given it its size.
        layout();
        testing_support::letFramesPass(*window);
        settle();
    }
    void open() { open(inputs()); }
    // Reloads through the shared change signal that a saved measurement also sends, not through a
    // call on the panel.
    void reload() {
        quillory::notifyMeasurementsChangedFromWidget(root->ref());
        settle();
    }
    // The missing name goes into the returned text, so a failed comparison says which widget was
    // not there.
    std::string tooltip(const std::string& name) {
        auto* widget = find(name);
        return widget ? std::string(widget->get_tooltip_text()) : "<no " + name + ">";
    }
    std::string pill(const std::string& name) {
        auto* widget = find(name);
        if (!widget) return "<no " + name + ">";
        auto labels = testing_support::widgetTree(*widget);
        // Icons are labels too, so the first label that is neither empty nor an icon glyph is
        // taken as the pill's text.
        for (auto* w : labels) {
            if (auto* label = dynamic_cast<Gtk::Label*>(w);
                label && !label->get_text().empty() && !vondi::docIconCodePoint(*label)) {
                return label->get_text();
            }
        }
        return "";
    }
};

TEST_F(TakeoffSchedulePanelTest, FirstLoadSpinsThenAFailureOffersTryAgain) {
    // Reply::never() holds each request until the test releases it, which keeps the spinner up
    // long enough to be seen.
    backend.on("GET", schedulePath, Reply::never());
    start();
    open();
    EXPECT_NE(find("takeoff_schedule_loading"), nullptr);
    backend.releasePending(Reply::json(404, Json::object({{"message", "boom"}})));
    ASSERT_TRUE(pumpUntil([&] { return find("takeoff_schedule_error") != nullptr; }));
    EXPECT_EQ(text("takeoff_schedule_error"), "Could not read the take-off on this drawing.");
    EXPECT_TRUE(logged("error", "TakeoffSchedulePanel: could not read the take-off: "));
    tap("takeoff_schedule_retry");
    // The first request has been answered, so one pending request proves that the retry sent a new
    // one.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    backend.releasePending(Reply::json(200, scheduleJson(Json::array({layerJson("Walls", 1)}), 1)));
    ASSERT_TRUE(pumpUntil([&] { return find("takeoff_schedule_marks") != nullptr; }));
    EXPECT_EQ(pill("takeoff_schedule_marks"), "1 measurement");
    EXPECT_EQ(pill("takeoff_schedule_sheets"), "1 sheet");
    EXPECT_TRUE(backend.requestsTo("GET", schedulePath)[0].query.empty());
    // A failed reload keeps what is shown.
    reload();
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    backend.releasePending(Reply::json(404, Json::object()));
    settle();
    // Three reads in all: the first load, the retry and the reload.
    EXPECT_EQ(backend.requestsTo("GET", schedulePath).size(), 3u);
    EXPECT_EQ(pill("takeoff_schedule_marks"), "1 measurement");
    EXPECT_EQ(find("takeoff_schedule_error"), nullptr);
}

TEST_F(TakeoffSchedulePanelTest, TheNewerOfTwoLoadsWinsWhenTheOlderAnswersLast) {
    backend.on("GET", schedulePath, Reply::never());
    start();
    open();
    reload();
    // Both loads must be in flight before either is answered, or there would be no race to test.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 2; }));
    int seen = 0;
    // The predicate turns down the first request it is offered and takes the second, so the newer
    // load is answered first, with two marks.
    backend.releaseOldestPending([&seen](const LoggedRequest&) { return seen++ == 1; },
                                 Reply::json(200, scheduleJson(Json::array({layerJson("Walls", 2)}), 2)));
    ASSERT_TRUE(pumpUntil([&] { return find("takeoff_schedule_marks") != nullptr; }));
    // Now the older load answers with one mark. Were it accepted, the pill would drop to "1
    // measurement".
    backend.releasePending(Reply::json(200, scheduleJson(Json::array({layerJson("Walls", 1)}), 1)));
    settle();
    EXPECT_EQ(pill("takeoff_schedule_marks"), "2 measurements");
}

TEST_F(TakeoffSchedulePanelTest, NoMarksMeansOnlyTheEmptyText) {
    // The layer carries two marks but the count says 0, and it is the count that decides: the
    // layer must not appear.
    backend.on("GET", schedulePath, Reply::json(200, scheduleJson(Json::array({layerJson("Walls", 2)}), 0)));
    start();
    open();
    EXPECT_EQ(text("takeoff_schedule_empty"), "Nothing has been measured on this drawing yet.");
    EXPECT_EQ(find("takeoff_schedule_layer_Walls"), nullptr);
}

TEST_F(TakeoffSchedulePanelTest, LayersFoldBySizeAndKeepAHandOpenedFoldAcrossReloads) {
    // Seven marks start folded and six start open, so the limit lies between these two sizes.
    Json body = scheduleJson(Json::array({layerJson("Seven", 7), layerJson("Six", 6)}), 13, Json::array({1, 2}));
    // These counts come from the response itself; none of the marks in it is flagged.
    body["disputed"] = 3;
    body["repeated"] = 2;
    backend.on("GET", schedulePath, Reply::json(200, body));
    start();
    open();
    EXPECT_EQ(find("takeoff_schedule_mark_Seven0"), nullptr);
    EXPECT_NE(find("takeoff_schedule_mark_Six0"), nullptr);
    EXPECT_EQ(pill("takeoff_schedule_layer_total_Six_0"), "12.5 m");
    EXPECT_EQ(pill("takeoff_schedule_layer_total_Six_1"), "3 m");
    EXPECT_EQ(pill("takeoff_schedule_disputed"), "3 to check");
    EXPECT_EQ(tooltip("takeoff_schedule_disputed"), "3 to check against the drawing");
    EXPECT_EQ(pill("takeoff_schedule_repeated"), "2 measured twice");
    EXPECT_EQ(tooltip("takeoff_schedule_repeated"), "2 measured twice — the totals count that ground more than once");
    // Collects the icon glyphs inside a pill, leaving out widgets that have no code point. The
    // name must exist, as the result of find() is dereferenced.
    const auto icons = [this](const std::string& name) {
        std::vector<char32_t> out;
        for (auto* w : testing_support::widgetTree(*find(name))) {
            if (const char32_t glyph = vondi::docIconCodePoint(*w)) out.push_back(glyph);
        }
        return out;
    };
    EXPECT_EQ(icons("takeoff_schedule_disputed"), std::vector<char32_t>{0xE193});  // triangle-alert
    EXPECT_EQ(icons("takeoff_schedule_repeated"), std::vector<char32_t>{0xE146});  // repeat
    EXPECT_TRUE(icons("takeoff_schedule_marks").empty());
    tap("takeoff_schedule_layer_fold_Seven");
    EXPECT_NE(find("takeoff_schedule_mark_Seven0"), nullptr);
    // The same seven-mark layer arrives again. Folding by size afresh would close it, so the
    // user's choice has to outlive the data.
    reload();
    EXPECT_NE(find("takeoff_schedule_mark_Seven0"), nullptr);
}

TEST_F(TakeoffSchedulePanelTest, TakeoffEyeHidesAllThenShowsAllAndAnIdlessTakeoffIsInert) {
    // "Run" and "run " differ only in case and a trailing space, so they form one take-off, named
    // after its first mark, a. The two blank marks form another, but they have no ids to act on.
    Json marks = Json::array({wall("a", 1, "Run"), wall("b", 1, "run "), wall("", 1, "Blank"), wall("", 1, "blank")});
    backend.on("GET", schedulePath,
               Reply::json(200, scheduleJson(Json::array({Json::object({{"name", "Walls"}, {"marks", marks}})}), 4)));
    start();
    auto in = inputs();
    // With one of the two marks hidden the eye still offers to hide, since b is showing. The press
    // reports both marks, including a, which is hidden already.
    in.hiddenOverlayIds = std::set<std::string>{"a"};
    open(in);
    EXPECT_EQ(tooltip("takeoff_schedule_takeoff_visibility_a"), "Hide on the drawing");
    tap("takeoff_schedule_takeoff_visibility_a");
    EXPECT_EQ(toggled, (std::vector<std::pair<std::string, bool>>{{"a", false}, {"b", false}}));
    // The panel only reports a press. The eye changes once the owner hands back new hidden sets,
    // and the test plays that part here.
    in.hiddenOverlayIds = std::set<std::string>{"a", "b"};
    panel->setInputs(in);
    settle();
    EXPECT_EQ(tooltip("takeoff_schedule_takeoff_visibility_a"), "Show on the drawing");
    toggled.clear();
    tap("takeoff_schedule_takeoff_visibility_a");
    EXPECT_EQ(toggled, (std::vector<std::pair<std::string, bool>>{{"a", true}, {"b", true}}));
    // The name ends in nothing because the take-off's first mark has an empty id.
    EXPECT_FALSE(find("takeoff_schedule_takeoff_visibility_")->get_sensitive());
    tap("takeoff_schedule_takeoff_");
    EXPECT_TRUE(focused.empty());
}

TEST_F(TakeoffSchedulePanelTest, MarkRowsShowWhatTheirFactsAllow) {
    Json walled = Json::object({{"kind", "wall"}, {"section", Json::object({{"basis", "assumed"}, {"width_mm", 90},
                                                                            {"reason", "typical"}})}});
    // The marks come in pairs that differ in one fact. w1 has a section and w2 has none, p1 has a
    // line item and p2 has none, d2 has an area and a ring and d1 has neither.
    Json marks = Json::array({
        wall("w1", 1, "", Json::object({{"component", walled}, {"lineItemIds", Json::array({"li"})},
                                         {"derived", Json::array({Json::object({{"id", "d1"}, {"item", "Brick"},
                                                                                {"value", 2.5}, {"unit", "m2"},
                                                                                {"tier", "measured"}})})}})),
        wall("w2", 1, "", Json::object({{"component", Json::object({{"kind", "wall"}})}})),
        wall("p1", 1, "", Json::object({{"component", Json::object({{"kind", "pipe"}})}, {"lineItemIds", Json::array({"li"})}})),
        wall("p2", 1, "", Json::object({{"component", Json::object({{"kind", "pipe"}})}})),
        wall("d1", 1, "", Json::object({{"disputed", true}})),
        wall("d2", 1, "", Json::object({{"disputed", true}, {"drawingAreaM2", 12.5},
                                         {"drawingRing", Json::parse("[[0,0],[1,0],[1,1]]")}})),
    });
    backend.on("GET", schedulePath,
               Reply::json(200, scheduleJson(Json::array({Json::object({{"name", "Walls"}, {"marks", marks}})}), 6)));
    start();
    auto in = inputs();
    in.comparedMarkId = "d2";
    open(in);
    EXPECT_NE(find("takeoff_schedule_section_pick_w1"), nullptr);
    // Without a section the wall cannot be picked for a shared edit, yet its properties can still
    // be opened.
    EXPECT_EQ(find("takeoff_schedule_section_pick_w2"), nullptr);
    EXPECT_NE(find("takeoff_schedule_properties_w2"), nullptr);
    EXPECT_NE(find("takeoff_schedule_draw_this_p1"), nullptr);
    EXPECT_EQ(find("takeoff_schedule_draw_this_p2"), nullptr);
    EXPECT_EQ(tooltip("takeoff_schedule_mark_disputed_d1"), "This mark and the drawing under it do not agree");
    EXPECT_EQ(find("takeoff_schedule_compare_d1"), nullptr);
    // 12.5 is the area of the drawing's ring, and 4.2 m is the default quantity that wall() gives
    // a mark.
    EXPECT_EQ(tooltip("takeoff_schedule_compare_d2"), "Show what the drawing closes here — 12.5 m² against this mark's 4.2 m");
    EXPECT_EQ(tooltip("takeoff_schedule_mark_chevron_w1"), "1 derived quantity");

    // A tap on the row does two things: it folds or unfolds the details and it reports a focus.
    // The second tap closes them again, which makes two focus reports.
    tap("takeoff_schedule_mark_w1");
    EXPECT_NE(find("takeoff_schedule_derived_d1"), nullptr);
    // The section has only a width, so a single figure is shown instead of a pair.
    EXPECT_EQ(text("takeoff_schedule_component_section_w1_label"), "Section 90 mm");
    EXPECT_EQ(pill("takeoff_schedule_component_section_w1_basis"), "assumed");
    EXPECT_EQ(text("takeoff_schedule_component_section_w1_note"), "typical");
    EXPECT_NE(find("takeoff_schedule_component_section_w1_edit"), nullptr);
    tap("takeoff_schedule_mark_w1");
    EXPECT_EQ(find("takeoff_schedule_derived_d1"), nullptr);
    EXPECT_EQ(focused.size(), 2u);

    auto* pick = dynamic_cast<Gtk::CheckButton*>(find("takeoff_schedule_section_pick_w1"));
    ASSERT_NE(pick, nullptr);
    // Setting the box from code also emits its toggled signal, so the panel reacts as it does to a
    // click.
    pick->set_active(true);
    settle();
    EXPECT_NE(testing_support::findLabelByText(*window, "1 wall selected"), nullptr);
    tap("takeoff_schedule_section_picks_clear");
    EXPECT_EQ(find("takeoff_schedule_section_picks"), nullptr);
}

TEST_F(TakeoffSchedulePanelTest, TheSelectedItemBannerListsPagesOnceAndFocusesTheLowest) {
    const Json li = Json::object({{"lineItemIds", Json::array({"li"})}});
    // Three marks share the item on pages 5, 2 and 5. The fourth, on page 1, does not belong to
    // it, so the lowest page of all must not win.
    Json marks = Json::array({wall("a", 5, "", li), wall("b", 2, "", li), wall("c", 5, "", li), wall("d", 1, "")});
    backend.on("GET", schedulePath,
               Reply::json(200, scheduleJson(Json::array({Json::object({{"name", "Walls"}, {"marks", marks}})}), 4)));
    start();
    open();
    EXPECT_EQ(find("takeoff_schedule_selected_item"), nullptr);
    // The selection arrives through the provider, as it would from another view, and the panel has
    // to follow it.
    container->read(quillory::selectedLineItemIdProvider("a1").notifier())->select("li");
    settle();
    EXPECT_NE(testing_support::findLabelByText(*window, "Selected line item: 3 marks on p2, p5"), nullptr);
    EXPECT_TRUE(find("takeoff_schedule_mark_a")->get_style_context()->has_class("takeoff-row-selected"));
    EXPECT_FALSE(find("takeoff_schedule_mark_d")->get_style_context()->has_class("takeoff-row-selected"));
    // The tint is the app theme's primary container at half strength, not a GTK theme colour.
    const vondi::Argb fill = vondi::appThemeOf(*panel).colorScheme.primaryContainer;
    GdkRGBA* tint = nullptr;
    auto* row = find("takeoff_schedule_mark_a")->get_style_context()->gobj();
    // Asks for the colour in the row's current state. GTK allocates the value it returns, which is
    // why it is freed below.
    gtk_style_context_get(row, gtk_style_context_get_state(row), "background-color", &tint, nullptr);
    ASSERT_NE(tint, nullptr);
    // The theme colour packs red, green and blue into its lower 24 bits, while GTK gives fractions
    // from 0 to 1, so a rounding error of one step is allowed.
    EXPECT_NEAR(tint->red * 255, (fill >> 16) & 0xFF, 1);
    EXPECT_NEAR(tint->green * 255, (fill >> 8) & 0xFF, 1);
    EXPECT_NEAR(tint->blue * 255, fill & 0xFF, 1);
    EXPECT_NEAR(tint->alpha, 0.5, 0.01);
    gdk_rgba_free(tint);
    tap("takeoff_schedule_show_selected_item");
    // The view goes to b, the mark on page 2, but the focus set holds all three marks of the item.
    EXPECT_EQ(focusedMarks, std::vector<std::string>{"b"});
    EXPECT_EQ(focused, (std::vector<std::set<std::string>>{{"a", "b", "c"}}));
    container->read(quillory::selectedLineItemIdProvider("a1").notifier())->select("other");
    settle();
    // An item without marks here still gets a banner, but there is nothing to show, so the button
    // is gone.
    EXPECT_NE(testing_support::findLabelByText(*window, "The selected line item has no marks on this drawing."), nullptr);
    EXPECT_EQ(find("takeoff_schedule_show_selected_item"), nullptr);
}

TEST_F(TakeoffSchedulePanelTest, SetThicknessForTwoPickedWallsSavesThenDropsTheBar) {
    Json walled = Json::object({{"kind", "wall"}, {"section", Json::object({{"basis", "assumed"}, {"width_mm", 90}})}});
    Json marks = Json::array({wall("w1", 1, "", Json::object({{"component", walled}})),
                              wall("w2", 1, "", Json::object({{"component", walled}}))});
    backend.on("GET", schedulePath,
               Reply::json(200, scheduleJson(Json::array({Json::object({{"name", "Walls"}, {"marks", marks}})}), 2)));
    backend.on("PATCH", "/go-api/assessments/a1/component-sections", Reply::json(200, Json::object({{"updated", 2}})));
    start();
    open();
    // Settles after each tick, because a tick may rebuild rows and the next box is looked up anew.
    for (const char* id : {"w1", "w2"}) {
        dynamic_cast<Gtk::CheckButton*>(find(std::string("takeoff_schedule_section_pick_") + id))->set_active(true);
        settle();
    }
    EXPECT_NE(testing_support::findLabelByText(*window, "2 walls selected"), nullptr);
    tap("takeoff_schedule_section_picks_edit");
    ASSERT_TRUE(pumpUntil([&] { return find("component_section_thickness_0") != nullptr; }));
    // Cleared first so that 100 replaces the prefilled thickness and is not added to it.
    dynamic_cast<Gtk::Entry*>(find("component_section_thickness_0"))->set_text("");
    testing_support::typeInto(*window, "component_section_thickness_0", "100");
    tap("component_section_save");
    // The second read shows that the save caused a reload. The selection bar is checked only after
    // that.
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", schedulePath).size() == 2; }));
    settle();
    const auto patches = backend.requestsTo("PATCH", "/go-api/assessments/a1/component-sections");
    ASSERT_EQ(patches.size(), 1u);
    // One request carries both ids; the walls are not patched one at a time.
    EXPECT_EQ(Json::parse(patches[0].body)["annotationIds"].dump(), R"(["w1","w2"])");
    EXPECT_EQ(find("takeoff_schedule_section_picks"), nullptr);
    EXPECT_EQ(toasts(), std::vector<std::string>{"2 components set"});
}

TEST_F(TakeoffSchedulePanelTest, APanelClosedMidSaveLetsThePatchFinishQuietly) {
    Json walled = Json::object({{"kind", "wall"}, {"section", Json::object({{"basis", "assumed"}, {"width_mm", 90}})}});
    Json marks = Json::array({wall("w1", 1, "", Json::object({{"component", walled}}))});
    backend.on("GET", schedulePath,
               Reply::json(200, scheduleJson(Json::array({Json::object({{"name", "Walls"}, {"marks", marks}})}), 1)));
    backend.on("PATCH", "/go-api/assessments/a1/component-sections", Reply::never());
    start();
    open();
    tap("takeoff_schedule_properties_w1");
    ASSERT_TRUE(pumpUntil([&] { return find("component_section_thickness_0") != nullptr; }));
    dynamic_cast<Gtk::Entry*>(find("component_section_thickness_0"))->set_text("");
    testing_support::typeInto(*window, "component_section_thickness_0", "140");
    tap("component_section_save");
    // The schedule read has been answered by now, so the one pending request is the patch.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    // The button is disabled while its own save is under way, so a second edit of the same mark
    // cannot start.
    EXPECT_FALSE(find("takeoff_schedule_properties_w1")->get_sensitive());
    // Read before the panel goes, to show later that the late answer did not raise the change
    // signal.
    const auto version = container->read(quillory::measurementVersionProvider);
    drop(panel);
    // The answer reaches a save whose panel has been destroyed. The request still completes, but
    // it must not touch the panel, show a toast or change the version.
    backend.releasePending(Reply::json(200, Json::object({{"updated", 1}})));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 0; }));
    settle();
    EXPECT_EQ(container->read(quillory::measurementVersionProvider), version);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(TakeoffSchedulePanelTest, TwoLayersOfOneNameFoldTogether) {
    // Both layers build a mark with the id Walls0, so the check after the fold holds only if both
    // are closed.
    backend.on("GET", schedulePath,
               Reply::json(200, scheduleJson(Json::array({layerJson("Walls", 1), layerJson("Walls", 2)}), 3)));
    start();
    open();
    EXPECT_EQ(testing_support::findAllByName(*window, "takeoff_schedule_layer_Walls").size(), 2u);
    // The fold is kept by layer name, so one press closes both layers while both headers stay.
    tap("takeoff_schedule_layer_fold_Walls");
    EXPECT_EQ(find("takeoff_schedule_mark_Walls0"), nullptr);
    EXPECT_EQ(testing_support::findAllByName(*window, "takeoff_schedule_layer_Walls").size(), 2u);
}

// A fold builds the rows of its own layer alone, and only those in view.
TEST_F(TakeoffSchedulePanelTest, AFoldKeepsTheOtherLayersRowWidgetsAndBuildsOnlyTheRowsInView) {
    // Three marks leave Doors open from the start, while 300 leave Long folded until it is tapped.
    backend.on("GET", schedulePath,
               Reply::json(200, scheduleJson(Json::array({layerJson("Doors", 3), layerJson("Long", 300)}), 303)));
    start();
    open();
    // The pointers are compared after each fold. The same address shows that the widgets of the
    // other layer were kept and not built again.
    Gtk::Widget* header = find("takeoff_schedule_layer_Doors");
    Gtk::Widget* door = find("takeoff_schedule_mark_Doors2");
    ASSERT_NE(door, nullptr);
    for (int fold = 0; fold < 2; ++fold) {
        SCOPED_TRACE(fold == 0 ? "opened" : "folded again");
        tap("takeoff_schedule_layer_fold_Long");
        settle();
        EXPECT_EQ(find("takeoff_schedule_mark_Long0") != nullptr, fold == 0);
        // The last row lies far below the visible part, so it has no widget even while the layer
        // is open.
        EXPECT_EQ(find("takeoff_schedule_mark_Long299"), nullptr);
        EXPECT_EQ(find("takeoff_schedule_layer_Doors"), header);
        EXPECT_EQ(find("takeoff_schedule_mark_Doors2"), door);
    }
}

TEST_F(TakeoffSchedulePanelTest, DrawThisWarnsForALoneTopLevelItem) {
    Json marks = Json::array(
        {wall("p1", 3, "", Json::object({{"component", Json::object({{"kind", "pipe"}})}, {"lineItemIds", Json::array({"li"})}}))});
    backend.on("GET", schedulePath,
               Reply::json(200, scheduleJson(Json::array({Json::object({{"name", "Pipes"}, {"marks", marks}})}), 1)));
    start();
    open();
    // The fixture's line-item tree is empty, so no group is found for li. The press then ends in a
    // toast and no preset is written.
    tap("takeoff_schedule_draw_this_p1");
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"Mark p1 is not priced under a group a new mark can be filed like"});
    EXPECT_FALSE(container->read(quillory::drawPresetProvider("a1")).has_value());
}

// The line-item tree comes from the case, ahead of the fixture's empty one.
class DrawThisTest : public TakeoffSchedulePanelTest {
protected:
    Reply treeReply = Reply::json(200, Json::object({{"allItems", Json::array()}}));
    void SetUp() override {
        // Registered before the base SetUp so that this handler takes precedence. It reads
        // treeReply at the time of the request, so a test can set the reply afterwards.
        backend.on("GET", "/go-api/assessments/a1/line-items-tree", [this](const LoggedRequest&) { return treeReply; });
        TakeoffSchedulePanelTest::SetUp();
    }
    // Set treeReply before calling this if the case needs a tree other than the empty one.
    void openPipe(Json lineItemIds) {
        Json marks = Json::array({wall("p1", 3, "", Json::object({{"component", Json::object({{"kind", "pipe"}})},
                                                                  {"lineItemIds", std::move(lineItemIds)}}))});
        backend.on("GET", schedulePath,
                   Reply::json(200, scheduleJson(Json::array({Json::object({{"name", "Pipes"}, {"marks", marks}})}), 1)));
        start();
        open();
    }
};

TEST_F(DrawThisTest, ARequestPerPressFiledLikeTheGroupOfTheMark) {
    Json leaf = Json::object({{"id", "li"}, {"name", "Pipe run"}});
    // The mark is priced under li, a leaf inside g, so the lookup gives g, "Drains", as the group.
    treeReply = Reply::json(
        200, Json::object({{"allItems", Json::array({Json::object({{"id", "g"}, {"name", "Drains"},
                                                                   {"childLineItems", Json::array({leaf})}})})}}));
    openPipe(Json::array({"li"}));
    tap("takeoff_schedule_draw_this_p1");
    ASSERT_TRUE(pumpUntil([&] { return container->read(quillory::drawPresetProvider("a1")).has_value(); }));
    auto request = *container->read(quillory::drawPresetProvider("a1"));
    // The sequence number tells one press from the next. A second press asks for the same filing,
    // and without the number it would look like no change.
    EXPECT_EQ(request.sequence, 1);
    EXPECT_EQ(request.fileId, std::optional<std::string>("f1"));
    EXPECT_EQ(request.filing.filing.mode, quillory::MarkFilingMode::likeSibling);
    // The new mark is filed like the group and not like li, the item the old mark is priced under.
    EXPECT_EQ(request.filing.filing.siblingId, std::optional<std::string>("g"));
    ASSERT_TRUE(request.filing.filing.kind.has_value());
    EXPECT_EQ(*request.filing.filing.kind, quillory::MarkKind::pipe);
    EXPECT_EQ(request.filing.filing.placement, quillory::MarkKind(quillory::MarkKind::pipe).defaultPlacement());
    EXPECT_EQ(request.filing.targetName, "Drains");
    tap("takeoff_schedule_draw_this_p1");
    ASSERT_TRUE(pumpUntil([&] { return container->read(quillory::drawPresetProvider("a1"))->sequence == 2; }));
}

TEST_F(DrawThisTest, AFailedTreeReadIsToastedAndRequestsNothing) {
    treeReply = Reply::json(404, Json::object({{"message", "gone"}}));
    openPipe(Json::array({"li"}));
    tap("takeoff_schedule_draw_this_p1");
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    // rfind with position 0 tests for a prefix, because the rest of the message depends on the
    // error.
    EXPECT_EQ(toasts()[0].rfind("Failed to load line items: ", 0), 0u) << toasts()[0];
    EXPECT_TRUE(logged("error", "TakeoffSchedulePanel: could not read the line items: "));
    EXPECT_FALSE(container->read(quillory::drawPresetProvider("a1")).has_value());
}

// The docked pane hands the panel new inputs from inside the focus, which
// rebuilds the row whose handler is running.
TEST_F(TakeoffSchedulePanelTest, AFocusThatRebuildsTheRowsStillNamesTheTappedMark) {
    backend.on("GET", schedulePath,
               Reply::json(200, scheduleJson(Json::array({Json::object({{"name", "Walls"},
                                                                       {"marks", Json::array({wall("w1", 1, "a"),
                                                                                              wall("w2", 1, "b")})}})}),
                                             2)));
    start();
    auto in = inputs();
    in.onFocusMark = [this](const TakeoffScheduleMark& mark, const std::set<std::string>& ids) {
        // The new inputs also replace the callback that is running. The mark and the ids are read
        // after that, so they have to outlive the row they came from.
        panel->setInputs(inputs());
        focusedMarks.push_back(mark.id);
        focused.push_back(ids);
    };
    open(in);
    // Each focus puts the plain recording inputs back, so the rebuilding callback has to be
    // installed again before every tap.
    auto rebuildOnFocus = inputs();
    rebuildOnFocus.onFocusMark = in.onFocusMark;
    for (const char* name : {"takeoff_schedule_mark_w1", "takeoff_schedule_mark_w2"}) {
        SCOPED_TRACE(name);
        panel->setInputs(rebuildOnFocus);
        settle();
        focusedMarks.clear();
        focused.clear();
        ASSERT_NE(find(name), nullptr);
        tap(name);
        settle();
        ASSERT_EQ(focusedMarks.size(), 1u);
        // The last character of the widget name tells which mark was tapped, so a rebuild that
        // mixed up the rows would show here.
        EXPECT_EQ(focusedMarks[0], std::string(name).back() == '1' ? "w1" : "w2");
        EXPECT_EQ(focused[0].size(), 1u);
    }
}

TEST_F(TakeoffSchedulePanelTest, FocusingTheSameSetTwiceClearsTheFocus) {
    start();
    const quillory::TakeoffOverlayScope scope{"a1", "f1"};
    const auto mark = markOf(Json::parse(R"({"id":"m1","page":4})"));
    // Works on the providers alone and needs no panel. The first call fills both the overlay focus
    // and the highlighted annotations.
    quillory::focusTakeoffMark(root->ref(), scope, mark, {"m1", "m2"});
    EXPECT_EQ(container->read(quillory::takeoffOverlayVisibilityProvider(scope)).focusedOverlayIds.size(), 2u);
    EXPECT_EQ(container->read(quillory::tenderAssessmentControllerProvider("a1")).highlightedAnnotationIds.size(), 2u);
    // An equal set counts as a second press on the same thing. Both states must be cleared
    // together, or the drawing would keep a highlight without a focus.
    quillory::focusTakeoffMark(root->ref(), scope, mark, {"m1", "m2"});
    EXPECT_TRUE(container->read(quillory::takeoffOverlayVisibilityProvider(scope)).focusedOverlayIds.empty());
    EXPECT_TRUE(container->read(quillory::tenderAssessmentControllerProvider("a1")).highlightedAnnotationIds.empty());
}

TEST_F(TakeoffSchedulePanelTest, TheDockedPaneAsksForAFile) {
    start();
    // No file has been selected for the assessment, so the pane shows its prompt in place of a
    // schedule.
    place(Gtk::manage(new quillory::DockedTakeoffSchedulePane(root->ref(), "a1")));
    settle();
    EXPECT_EQ(text("takeoff_schedule_no_file"), "Select a file to see its take-off schedule.");
}

}  // namespace
}  // namespace takeoff_schedule_testing
