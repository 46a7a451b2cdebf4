// The quantity block: which measurements explain the stored quantity, the
// ladder of step lines with their selection and source panels, and how much
// of the calculation was measured off the drawing.

#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "app/screens/assessments/widgets/takeoff_detail/quantity_ladder.h"
#include "app/screens/assessments/widgets/takeoff_detail/painted_texts.h"
#include "app/screens/assessments/widgets/takeoff_detail/quantity_ladder_lines.h"
#include "takeoff_detail_test_support.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace quillory;
using takeoff_test::TakeoffWidgetTest;
using testing_support::findAllByName;
using testing_support::tap;
using vondi::AssessmentMeasurement;
using vondi::QuantityStep;

// An empty operator or label leaves the optional unset, while tier and unit are assigned as given.
// The default tier is "measured" for every kind, functions included, so a test about tiers has to
// name the others.
QuantityStep step(std::string kind, std::optional<double> value = std::nullopt, std::string tier = "measured",
                  std::string op = "", std::string label = "", std::string unit = "m") {
    QuantityStep s(std::move(kind));
    s.value = value;
    s.tier = std::move(tier);
    if (!op.empty()) s.op = std::move(op);
    if (!label.empty()) s.label = std::move(label);
    s.unit = std::move(unit);
    return s;
}

// Each step carries the full value, not a share of it, since these tests go by the measurement's
// own value. Zero steps makes a measurement that cannot be chosen as a basis.
AssessmentMeasurement measured(std::string id, double value, int steps = 1, std::string unit = "m2") {
    AssessmentMeasurement m(id, "Label " + id, value, std::move(unit));
    for (int i = 0; i < steps; ++i) m.steps.push_back(step("measurement", value));
    return m;
}

std::vector<std::string> ids(const QuantityBasis& basis) {
    std::vector<std::string> out;
    for (const auto& m : basis.measurements) out.push_back(m.id);
    return out;
}

// The choice runs in stages: only measurements with steps are candidates; without a stored
// quantity the first is taken; next comes a single one equal to the quantity; then the roots
// together if their sum is close enough; otherwise the basis is empty and a sentence says why.
TEST(QuantityBasisTest, ChoosesTheMeasurementsThatExplainTheStoredQuantity) {
    struct Case {
        const char* name;
        std::vector<AssessmentMeasurement> measurements;
        std::optional<double> quantity;
        // The expected ids in order. Empty together with no disagreement means there was nothing
        // to choose from, while empty with a sentence means the candidates did not add up.
        std::vector<std::string> basis;
        std::optional<std::string> disagreement;
    };
    // Has no steps, so it cannot be chosen itself, but naming "b" as its source still takes "b"
    // out of the roots. That leaves 3 against a stored 3.02, within one percent; with "b" the sum
    // would be 33.
    auto noSteps = measured("z", 4, 0);
    noSteps.derivedFromUIDs = {"b"};
    // A root here is a measurement no other one derives from. "c" is made from "a", so "a" drops
    // out and "c" stands alone: 99 against 99.5 is off by 0.5, within one percent of 99.
    auto derivedFromA = measured("c", 99);
    derivedFromA.derivedFromUIDs = {"a"};
    // Equality has a small tolerance, so 6.0000005 matches 6. For roots, 5 + 5.05 = 10.05 is 0.05
    // away from 10 and passes, while 5 + 5.2 = 10.2 is 0.2 away and fails. One percent of a zero
    // sum would allow nothing, so 0.01 applies there: 0.009 passes and 0.02 does not. The sentence
    // says "measurement" for one root and "measurements" for two.
    const std::vector<Case> cases = {
        {"only measurements with steps count", {measured("z", 0, 0)}, 5.0, {}, std::nullopt},
        {"no stored quantity takes the first", {measured("z", 3, 0), measured("a", 2), measured("b", 3)}, std::nullopt,
         {"a"}, std::nullopt},
        {"the second equals the stored quantity", {measured("a", 4), measured("b", 6.0000005)}, 6.0, {"b"},
         std::nullopt},
        {"equal to the second even when the roots add up", {measured("a", 5), measured("b", 5)}, 5.0, {"a"},
         std::nullopt},
        {"roots within one percent", {measured("a", 5), measured("b", 5.05)}, 10.0, {"a", "b"}, std::nullopt},
        {"roots too far apart",
         {measured("a", 5), measured("b", 5.2)},
         10.0,
         {},
         "Stored quantity 10.00 m² does not come to what its 2 linked measurements total (10.20 m²)."},
        {"one root", {measured("a", 7)}, 9.0, {},
         "Stored quantity 9.00 m² does not come to what its 1 linked measurement total (7.00 m²)."},
        {"a sum of zero has tolerance 0.01", {measured("a", 0), measured("b", 0)}, 0.009, {"a", "b"}, std::nullopt},
        {"a sum of zero beyond 0.01", {measured("a", 0), measured("b", 0)}, 0.02, {},
         "Stored quantity 0.02 m² does not come to what its 2 linked measurements total (0.00 m²)."},
        {"measurements without steps still exclude roots", {noSteps, measured("a", 3), measured("b", 30)}, 3.02,
         {"a"}, std::nullopt},
        {"derived candidates are not roots", {measured("a", 4), derivedFromA}, 99.5, {"c"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vondi::LineItem item("li");
        item.measurements = c.measurements;
        item.quantity = c.quantity;
        item.unit = "m2";
        const QuantityBasis basis = quantityBasisOf(item, QsFormat(false));
        EXPECT_EQ(ids(basis), c.basis);
        EXPECT_EQ(basis.disagreement, c.disagreement);
    }
    // The pair that disagreed above, now with the exact format: the sentence has to use the
    // formatter it is given. The expected numbers are made by that same formatter.
    vondi::LineItem item("li");
    item.measurements = {measured("a", 5), measured("b", 5.2)};
    item.quantity = 10.0;
    item.unit = "m2";
    EXPECT_EQ(quantityBasisOf(item, QsFormat(true)).disagreement,
              "Stored quantity " + QsFormat(true).quantityWithUnit(10, "m2") +
                  " does not come to what its 2 linked measurements total (" +
                  QsFormat(true).quantityWithUnit(10.2, "m2") + ").");
}

TEST(QuantityStepTextTest, OperatorsAndLabels) {
    // "ceil" is a function's operator and has no sign, so it gives an empty text like an empty or
    // missing one. The minus is the typographic character, not the hyphen it is stored as.
    const std::vector<std::pair<std::optional<std::string>, std::string>> ops = {
        {"+", "+"}, {"-", "−"}, {"*", "×"}, {"/", "÷"}, {"ceil", ""}, {"", ""}, {std::nullopt, ""}};
    for (const auto& [op, symbol] : ops) EXPECT_EQ(quantityOpSymbol(op), symbol) << op.value_or("none");

    auto labelled = [](std::string kind, std::string op, std::optional<std::string> label, std::string ref = "") {
        QuantityStep s(std::move(kind));
        if (!op.empty()) s.op = op;
        s.label = std::move(label);
        if (!ref.empty()) s.ref = ref;
        return quantityStepLabel(s);
    };
    // A function is named by its operator, and a label it may carry is passed over. A number falls
    // back to a fixed wording when its label is blank, and a measurement to its reference, then to
    // nothing.
    EXPECT_EQ(labelled("function", "ceil", "ignored"), "Rounded up");
    EXPECT_EQ(labelled("function", "floor", std::nullopt), "Rounded down");
    EXPECT_EQ(labelled("function", "round", std::nullopt), "Rounded");
    EXPECT_EQ(labelled("number", "*", "  "), "Fixed number, unnamed");
    EXPECT_EQ(labelled("number", "*", " Waste factor "), "Waste factor");
    EXPECT_EQ(labelled("measurement", "", std::nullopt, "0xa1"), "0xa1");
    EXPECT_EQ(labelled("measurement", "", std::nullopt), "");
    EXPECT_EQ(labelled("group", "+", "Openings"), "Openings");
}

TEST(HowSolidTest, CountsAndSummary) {
    AssessmentMeasurement m("a", "A", 1, "m");
    // A group adds no term of its own; its members are counted instead. This one gives an assumed
    // number and a derived measurement, and its function gives none.
    QuantityStep group("group");
    group.steps = {step("number", 1, "assumed"), step("measurement", 2, "derived"), step("function")};
    m.steps = {step("measurement", 1, "measured"), step("measurement", 1, " MEASURED "), group,
               step("number", 2, "allowance"), step("function")};
    // Measured are the two outer measurements, one of them only after trimming and lowering its
    // tier, and the derived one inside the group: 3. The assumed number and the allowance make the
    // other 2. Functions stay out because of their kind, since `step()` gives them the tier
    // "measured".
    const HowSolidCounts counts = howSolidCounts({m});
    EXPECT_EQ(counts.measured, 3);
    EXPECT_EQ(counts.trusted, 2);
    EXPECT_EQ(howSolidSummary(counts), "3 of 5 terms measured off the drawing; check the other 2 before you order.");
    // The noun follows the total, so one term is singular. With nothing left to check, as in the
    // next line, the second clause goes and a full stop takes its place.
    EXPECT_EQ(howSolidSummary({0, 1}), "0 of 1 term measured off the drawing; check the other 1 before you order.");
    EXPECT_EQ(howSolidSummary({2, 0}), "2 of 2 terms measured off the drawing.");
    AssessmentMeasurement empty("b", "B", 1, "m");
    // Steps without a single term: a function and an empty group. Both counts stay at zero, the
    // case in which the panel leaves out this fold.
    empty.steps = {step("function"), QuantityStep("group")};
    const HowSolidCounts none = howSolidCounts({empty});
    EXPECT_EQ(none.measured + none.trusted, 0);
}

// Builds the whole detail panel and reads its lines by key. With one measurement, "q2" is its
// third step and "q2_0" the first sub-step of that. With several, the first number is the
// measurement, so "q1_0" is the first step of the second one.
class QuantityLadderTest : public TakeoffWidgetTest {
protected:
    // With no quantity given, the first measurement that has steps becomes the basis, so a test
    // can show a ladder without making its values add up.
    LineItemTakeoffDetailInputs inputs(std::vector<AssessmentMeasurement> measurements,
                                       std::optional<double> quantity = std::nullopt) {
        LineItemTakeoffDetailInputs in;
        in.item = vondi::LineItem("li-1");
        in.item.name = "Walls";
        in.item.unit = "m2";
        in.item.quantity = quantity;
        in.item.measurements = std::move(measurements);
        // Records the annotation id of the reference, which differs from the result id that links
        // a reference to its step.
        in.onJumpToMeasurement = [this](const vondi::MeasurementRef& ref) { jumped.push_back(ref.annotationId); };
        return in;
    }
    // Does not wait: the caller settles or lays out the panel before reading it, and one test
    // relies on that gap to see a half-filled ladder.
    LineItemTakeoffDetail& build(LineItemTakeoffDetailInputs in) {
        return show(Gtk::manage(new LineItemTakeoffDetail(ref(), std::move(in))));
    }
    // The rich ladder with the drawing reference of its first step.
    LineItemTakeoffDetailInputs richInputs();
    // A step's texts as painted, or a result line's (painted alone, named by its widget).
    static std::string labelOf(Gtk::Widget& root, const std::string& key) {
        if (const auto step = stepKey(key)) return stepLine(root, *step).label;
        return dynamic_cast<LadderLines&>(named(root, key)).lines().front()->label;
    }
    static std::string amountOf(Gtk::Widget& root, const std::string& key) {
        if (const auto step = stepKey(key)) return stepLine(root, *step).amount;
        return dynamic_cast<LadderLines&>(named(root, key)).lines().front()->amount;
    }
    static std::string signOf(Gtk::Widget& root, const std::string& key) {
        if (const auto step = stepKey(key)) return stepLine(root, *step).sign;
        return dynamic_cast<LadderLines&>(named(root, key)).lines().front()->sign;
    }
    // Takes the bare key, such as "q1", unlike `labelOf` and its neighbours, which expect the full
    // name with its prefix.
    static std::vector<std::string> tagsOn(Gtk::Widget& root, const std::string& key) {
        std::vector<std::string> out;
        for (const auto& tag : stepLine(root, key).tags) out.push_back(tag.text);
        return out;
    }
    // "takeoff_detail_step_q2_0" gives "q2_0", and "takeoff_detail_quantity_result" gives nothing.
    // `rfind` with position 0 tests for a prefix without searching the rest of the name.
    static std::optional<std::string> stepKey(const std::string& name) {
        constexpr std::string_view prefix = "takeoff_detail_step_";
        if (name.rfind(prefix, 0) != 0) return std::nullopt;
        return name.substr(prefix.size());
    }
    // The steps painted as selected.
    static std::vector<std::string> selectedSteps(Gtk::Widget& root) {
        std::vector<std::string> out;
        for (const auto& key : stepKeys(root)) {
            if (stepLine(root, key).selected) out.push_back(key);
        }
        return out;
    }
    std::vector<std::string> jumped;
};

// One measurement with a step of each shape the ladder draws: a referenced length, an unnamed
// number, a group with a sub-step lacking a value, a rounding and a valueless last step. Of its
// five terms only the length and the window are measured or derived; the height, the door and the
// split make the other three.
AssessmentMeasurement richLadder() {
    AssessmentMeasurement m("0xa1", "North wall", 30, "m2");
    // The blanks around the clause and the gap must be trimmed on screen, and the basis, blank
    // throughout, must not produce a line in the source panel.
    m.clause = " Clause 4.2 ";
    m.contextFact = "Internal walls";
    m.basis = "  ";
    m.gap = "  Height not dimensioned  ";
    QuantityStep length = step("measurement", 12.5, "measured", "", "", "m");
    // The tie to the drawing: `richInputs()` gives its measurement reference the same value as
    // `resultId`. Without a label, it is also the text the line shows.
    length.ref = "0xb2";
    QuantityStep height = step("number", 2.4, "assumed", "*", "", "m");
    QuantityStep openings("group");
    openings.op = "-";
    openings.label = "Openings";
    // The door has no value, so both its own line and the group's show a dash rather than a sum of
    // the window alone.
    openings.steps = {step("measurement", std::nullopt, "inferred", "+", "Door", "m2"),
                      step("measurement", 1.5, "derived", "+", "Window", "m2")};
    QuantityStep round("function");
    round.op = "ceil";
    // A function has no value of its own here; its line shows the running total after rounding.
    round.running = 30;
    m.steps = {length, height, openings, round, step("number", std::nullopt, "allowance", "/", "Split", "")};
    return m;
}

LineItemTakeoffDetailInputs QuantityLadderTest::richInputs() {
    auto in = inputs({richLadder()});
    in.measurementRefs = {vondi::MeasurementRef("ann-7")};
    // The step is found by this id and not by "ann-7", which is what a jump hands on. If the two
    // ids no longer matched, the first step would lose its source and its jump button.
    in.measurementRefs[0].resultId = "0xb2";
    in.measurementRefs[0].label = " Wall run ";
    in.measurementRefs[0].pageNumber = 3;
    return in;
}

TEST_F(QuantityLadderTest, ASingleMeasurementShowsItsStepsWithTheHint) {
    auto& panel = build(richInputs());
    settle();
    EXPECT_TRUE(has(panel, "takeoff_detail_fold_how_many_li-1"));
    EXPECT_TRUE(has(panel, "takeoff_detail_quantity_hint"));
    EXPECT_EQ(amountOf(panel, "takeoff_detail_quantity_result"), "30.00 m²");
    EXPECT_EQ(labelOf(panel, "takeoff_detail_quantity_result"), "North wall");
    // The rounding step also shows 30.00 m², so the count makes sure there is a single result line
    // beside it.
    EXPECT_EQ(findAllByName(panel, "takeoff_detail_quantity_result").size(), 1u);

    struct Line {
        const char* key;
        const char* sign;
        const char* label;
        const char* amount;
        std::vector<std::string> tags;
        bool tappable;
    };
    // Expected lines in painted order, a group straight before its sub-steps. The first operator
    // is empty because nothing comes before it, and the group and the function carry no tag, since
    // a tag tells how a single term was found.
    const std::vector<Line> lines = {
        {"q0", "", "0xb2", "12.50 m", {"measured"}, true},
        {"q1", "×", "Fixed number, unnamed", "2.40 m", {"assumed"}, true},
        {"q2", "−", "Openings", "—", {}, true},
        {"q2_0", "+", "Door", "—", {"inferred"}, true},
        {"q2_1", "+", "Window", "1.50 m²", {"derived"}, true},
        // A rounding step cannot be selected.
        {"q3", "", "Rounded up", "30.00 m²", {}, false},
        {"q4", "÷", "Split", "—", {"allowance"}, true},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.key);
        const std::string name = std::string("takeoff_detail_step_") + line.key;
        EXPECT_EQ(signOf(panel, name), line.sign);
        EXPECT_EQ(labelOf(panel, name), line.label);
        EXPECT_EQ(amountOf(panel, name), line.amount);
        EXPECT_EQ(tagsOn(panel, line.key), line.tags);
        // A line that takes no tap has an empty callback, and this is also what lets the keyboard
        // pass over it.
        EXPECT_EQ(bool(stepLine(panel, line.key).onTap), line.tappable);
        EXPECT_TRUE(stepSeen(panel, line.key));
    }
    // Assistive tools read a line's texts.
    EXPECT_EQ(stepRun(panel, "q1").accessibleText("q1"), "× Fixed number, unnamed, assumed: 2.40 m");
    EXPECT_EQ(dynamic_cast<PaintedTexts&>(named(panel, "takeoff_detail_quantity_gap_0")).texts().front(),
              "Height not dimensioned");
    // Inferred counts as not measured, like assumed and allowance, so 2 of 5 are measured and 3
    // are left to check.
    EXPECT_EQ(dynamic_cast<PaintedTexts&>(named(panel, "takeoff_detail_how_solid_summary")).texts().front(),
              "2 of 5 terms measured off the drawing; check the other 3 before you order.");
    EXPECT_TRUE(has(panel, "takeoff_detail_how_solid_trusted"));
}

TEST_F(QuantityLadderTest, ATapSelectsALineAndShowsWhereItComesFrom) {
    auto& panel = build(richInputs());
    settle();
    // Gathers the painted texts of the source panel, whether the named widget paints them itself
    // or holds others that do. The walk is a `std::function` because it has to call itself.
    const auto sourceTexts = [&] {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* texts = dynamic_cast<PaintedTexts*>(&w)) {
                for (const std::string& text : texts->texts()) out.push_back(text);
            }
            if (auto* box = dynamic_cast<Gtk::Container*>(&w)) {
                for (Gtk::Widget* child : box->get_children()) walk(*child);
            }
        };
        for (Gtk::Widget* w : findAllByName(panel, "takeoff_detail_step_source")) walk(*w);
        return out;
    };
    EXPECT_TRUE(sourceTexts().empty());

    tapStep(panel, "q0");
    EXPECT_EQ(panel.state().selectedStep, "q0");
    EXPECT_EQ(selectedSteps(panel), (std::vector<std::string>{"q0"}));
    // The label and page come from the drawing reference, trimmed. The clause and the context fact
    // of the measurement are not repeated here; they belong to the number in the next step.
    EXPECT_EQ(sourceTexts(), (std::vector<std::string>{"Wall run", "Page 3"}));
    // The button is named after the result id, while the action receives the reference with its
    // annotation id, "ann-7".
    tap(named(panel, "takeoff_detail_step_jump_0xb2"));
    EXPECT_EQ(jumped, (std::vector<std::string>{"ann-7"}));

    tapStep(panel, "q1");
    EXPECT_EQ(panel.state().selectedStep, "q1");
    // A fixed number has no place on the drawing, so the rule and what it applies to stand in for
    // it. The blank `basis` adds no third text.
    EXPECT_EQ(sourceTexts(), (std::vector<std::string>{"Rule: Clause 4.2", "Applied to: Internal walls"}));

    tapStep(panel, "q2");
    EXPECT_EQ(sourceTexts(), (std::vector<std::string>{"Worked out on its own, then joined to the total."}));

    tapStep(panel, "q2_0");
    EXPECT_EQ(panel.state().selectedStep, "q2_0");
    // A measurement step without a reference cannot be traced, so a fixed sentence takes the place
    // of label and page, and there is no jump button.
    EXPECT_EQ(sourceTexts(), (std::vector<std::string>{"Read off the drawing when the row was derived; not stored."}));
    EXPECT_FALSE(has(panel, "takeoff_detail_step_jump_0xb2"));

    // Tapping the selected line again clears the selection, while tapping another line moves it,
    // as the steps above did.
    tapStep(panel, "q2_0");
    EXPECT_EQ(panel.state().selectedStep, std::nullopt);
    EXPECT_TRUE(sourceTexts().empty());
}

TEST_F(QuantityLadderTest, ASelectionRepaintsTheLinesItMovesBetweenAndShapesNothingAgain) {
    auto& panel = build(richInputs());
    laidOut();
    const std::vector<std::string> keys = {"q0", "q1", "q2", "q2_0", "q2_1", "q3", "q4"};
    // The lines and their shaped labels: a selection keeps every one of them.
    const auto shapes = [&] {
        std::map<std::string, std::pair<const LadderLine*, const void*>> out;
        for (const auto& key : keys) {
            const LadderLine& line = stepLine(panel, key);
            out[key] = {&line, line.labelText.whole ? line.labelText.whole->gobj() : nullptr};
        }
        return out;
    };
    const auto before = shapes();
    // The source panel sits straight after the selected line, above a group's sub-steps.
    const auto aroundSource = [&] {
        auto& source = named(panel, "takeoff_detail_step_source");
        const auto siblings = dynamic_cast<Gtk::Container*>(source.get_parent())->get_children();
        const auto at = std::find(siblings.begin(), siblings.end(), &source);
        const auto* above = dynamic_cast<LadderLines*>(*(at - 1));
        const auto* below = at + 1 == siblings.end() ? nullptr : dynamic_cast<LadderLines*>(*(at + 1));
        return std::make_pair(above ? above->lines().back()->key : std::string(),
                              below ? below->lines().front()->key : std::string());
    };

    tapStep(panel, "q2");
    EXPECT_EQ(selectedSteps(panel), (std::vector<std::string>{"q2"}));
    // A group's source goes between the group and its first sub-step, so the run has to be split
    // inside the group and not after it.
    EXPECT_EQ(aroundSource(), std::make_pair(std::string("q2"), std::string("q2_0")));

    tapStep(panel, "q2_0");
    EXPECT_EQ(selectedSteps(panel), (std::vector<std::string>{"q2_0"}));
    EXPECT_EQ(aroundSource(), std::make_pair(std::string("q2_0"), std::string("q2_1")));
    // The selection moved from one line to the next without being cleared first, so the old panel
    // must have gone when the new one came.
    EXPECT_EQ(findAllByName(panel, "takeoff_detail_step_source").size(), 1u);

    tapStep(panel, "q0");
    EXPECT_EQ(selectedSteps(panel), (std::vector<std::string>{"q0"}));
    EXPECT_EQ(aroundSource(), std::make_pair(std::string("q0"), std::string()));

    // Tapped again, the line lets the selection go and the panel with it.
    tapStep(panel, "q0");
    EXPECT_TRUE(selectedSteps(panel).empty());
    EXPECT_FALSE(has(panel, "takeoff_detail_step_source"));
    // The lines are in their places, shown, and shaped once.
    EXPECT_EQ(stepKeys(panel), keys);
    for (const auto& key : keys) EXPECT_TRUE(stepSeen(panel, key)) << key;
    EXPECT_EQ(shapes(), before);
    // The group's lines went back to one run.
    EXPECT_EQ(&stepRun(panel, "q2"), &stepRun(panel, "q2_1"));
}

TEST_F(QuantityLadderTest, TheLinesAreStopsForTabArrowsAndEnter) {
    auto& panel = build(richInputs());
    settle();
    // Tells the window that it has the focus, which a window in a test run may not get from the
    // system. The event owns its window reference and `gdk_event_free` drops it, hence the
    // `g_object_ref`; without it the window would lose a reference it still needs.
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window().get_window()->gobj()));
    focusIn->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(window().gobj()), focusIn);
    gdk_event_free(focusIn);
    testing_support::InputDriver driver(window());
    // Empty both when the focus is on something other than a run of lines and when the run has no
    // focused line, so an empty text stands for having left the ladder.
    const auto focused = [&]() -> std::string {
        auto* run = dynamic_cast<LadderLines*>(window().get_focus());
        return run ? run->focusedLine().value_or("") : std::string();
    };
    stepRun(panel, "q0").focusLine("q0");
    EXPECT_EQ(focused(), "q0");
    // Down and Tab step through the lines that take a tap, past the rounding step.
    driver.key(GDK_KEY_Down);
    EXPECT_EQ(focused(), "q1");
    // "q3" is missing on purpose: it is the rounding step, which takes no tap and so is no stop.
    for (const char* next : {"q2", "q2_0", "q2_1", "q4"}) {
        driver.key(GDK_KEY_Tab);
        EXPECT_EQ(focused(), next);
    }
    driver.key(GDK_KEY_Up);
    EXPECT_EQ(focused(), "q2_1");
    // Enter taps the focused line; its run is made again around the source panel, and the focus stays on it.
    driver.key(GDK_KEY_Up);
    driver.key(GDK_KEY_Up);
    ASSERT_EQ(focused(), "q2");
    driver.key(GDK_KEY_Return);
    settle();
    EXPECT_EQ(panel.state().selectedStep, "q2");
    EXPECT_EQ(focused(), "q2");
    // Space acts like Enter, and since the line is already selected, it lets the selection go.
    driver.key(GDK_KEY_space);
    settle();
    EXPECT_EQ(panel.state().selectedStep, std::nullopt);
    // Past the last line the focus leaves the ladder.
    stepRun(panel, "q4").focusLine("q4");
    driver.key(GDK_KEY_Tab);
    EXPECT_EQ(focused(), "");
}

TEST_F(QuantityLadderTest, ADragOverALabelSelectsItsTextAndTapsNothing) {
    auto in = richInputs();
    // Gives the number a label of its own, so that the text expected from the drag is a real label
    // and not the fallback wording.
    in.item.measurements[0].steps[1].label = "Storey height";
    auto& panel = build(in);
    laidOut();
    LadderLines& run = stepRun(panel, "q1");
    // The area is an optional read without a check, so the panel has to be laid out before this
    // point.
    const Gdk::Rectangle area = *run.lineArea("q1");
    auto input = testing_support::InputDriver::of(run);
    // From the label's start to well past its end, along the line's middle.
    const double y = area.get_y() + area.get_height() / 2.0;
    input.press(input.at(run, 25, y));
    input.move(input.at(run, 400, y));
    input.release(input.at(run, 400, y));
    settle();
    EXPECT_EQ(run.selectedText(), "Storey height");
    // Press and release both fall on a line that takes taps; having moved in between, they must
    // count as a text selection and not as a tap.
    EXPECT_EQ(panel.state().selectedStep, std::nullopt);

    // A right-click over the label opens the selectable text's menu; its "Copy" takes the selection.
    input.click(input.at(run, 30, y), 3);
    settle();
    ASSERT_NE(run.contextMenu(), nullptr);
    EXPECT_TRUE(run.contextMenu()->get_visible());
    auto& copy = dynamic_cast<Gtk::MenuItem&>(named(*run.contextMenu(), "ladder_lines_copy"));
    EXPECT_TRUE(copy.get_sensitive());
    copy.activate();
    run.contextMenu()->popdown();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Storey height");
    EXPECT_EQ(panel.state().selectedStep, std::nullopt);

    // On another label, "Copy" waits for a selection and "Select All" makes one of the whole label.
    LadderLines& other = stepRun(panel, "q4");
    const Gdk::Rectangle split = *other.lineArea("q4");
    auto otherInput = testing_support::InputDriver::of(other);
    otherInput.click(otherInput.at(other, 30, split.get_y() + split.get_height() / 2.0), 3);
    settle();
    ASSERT_NE(other.contextMenu(), nullptr);
    // The text selected on the first label does not count here: "Copy" depends on the label under
    // the pointer, so it is off until something of this one is selected.
    EXPECT_FALSE(named(*other.contextMenu(), "ladder_lines_copy").get_sensitive());
    dynamic_cast<Gtk::MenuItem&>(named(*other.contextMenu(), "ladder_lines_select_all")).activate();
    other.contextMenu()->popdown();
    EXPECT_EQ(other.selectedText(), "Split");
}

TEST_F(QuantityLadderTest, ASourcePanelsTextsAreSelectedByADragAndCopiedWithoutLettingTheStepGo) {
    auto& panel = build(richInputs());
    // Selected before the layout, because the source panel exists only while a step is selected
    // and its text areas need a size.
    tapStep(panel, "q1");
    laidOut();
    auto& source = dynamic_cast<PaintedTexts&>(named(panel, "takeoff_detail_step_source"));
    ASSERT_TRUE(seen(source));
    // Assistive tools read every text of the panel.
    EXPECT_EQ(source.get_accessible()->get_name(), "Rule: Clause 4.2\nApplied to: Internal walls");
    // The second text is used for the drag, so that a panel which always selected its first text
    // would fail.
    const Gdk::Rectangle second = *source.textArea(1);
    const Gdk::Rectangle first = *source.textArea(0);
    // The texts stand one under the other, inside the panel.
    EXPECT_GE(second.get_y(), first.get_y() + first.get_height());
    EXPECT_LE(second.get_y() + second.get_height(), source.get_allocated_height());
    auto input = testing_support::InputDriver::of(source);
    const double y = second.get_y() + second.get_height() / 2.0;
    input.press(input.at(source, second.get_x() + 1, y));
    input.move(input.at(source, source.get_allocated_width() - 2, y));
    input.release(input.at(source, source.get_allocated_width() - 2, y));
    settle();
    EXPECT_EQ(source.selectedText(), "Applied to: Internal walls");
    // The panel belongs to the selected step, and a drag inside it must not count as another tap
    // on that step, which would close the panel under the pointer.
    EXPECT_EQ(panel.state().selectedStep, "q1");

    input.click(input.at(source, second.get_x() + 4, y), 3);
    settle();
    ASSERT_NE(source.contextMenu(), nullptr);
    auto& copy = dynamic_cast<Gtk::MenuItem&>(named(*source.contextMenu(), "painted_texts_copy"));
    EXPECT_TRUE(copy.get_sensitive());
    copy.activate();
    source.contextMenu()->popdown();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Applied to: Internal walls");

    // Over the other text, "Copy" waits for a selection there and "Select All" makes one.
    input.click(input.at(source, first.get_x() + 4, first.get_y() + first.get_height() / 2.0), 3);
    settle();
    EXPECT_FALSE(named(*source.contextMenu(), "painted_texts_copy").get_sensitive());
    dynamic_cast<Gtk::MenuItem&>(named(*source.contextMenu(), "painted_texts_select_all")).activate();
    source.contextMenu()->popdown();
    EXPECT_EQ(source.selectedText(), "Rule: Clause 4.2");
    EXPECT_EQ(panel.state().selectedStep, "q1");

    // From the selected line, Tab comes to the texts one by one, each selected whole, then goes on.
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window().get_window()->gobj()));
    focusIn->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(window().gobj()), focusIn);
    gdk_event_free(focusIn);
    testing_support::InputDriver driver(window());
    stepRun(panel, "q1").focusLine("q1");
    driver.key(GDK_KEY_Tab);
    // One widget holds both texts, so the first Tab moves the focus to it and the second stays
    // within it, moving only the selection. After the last text Tab leaves the widget.
    EXPECT_EQ(window().get_focus(), &source);
    EXPECT_EQ(source.selectedText(), "Rule: Clause 4.2");
    driver.key(GDK_KEY_Tab);
    EXPECT_EQ(source.selectedText(), "Applied to: Internal walls");
    driver.key(GDK_KEY_c, Gdk::CONTROL_MASK);
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Applied to: Internal walls");
    driver.key(GDK_KEY_Tab);
    EXPECT_NE(window().get_focus(), &source);
}

TEST_F(QuantityLadderTest, LinesPastAScreenfulFollowInIdleTurnsWithTheSelectionMadeMeanwhile) {
    AssessmentMeasurement m("a", "A", 10, "m");
    m.clause = "Clause 1";
    // Ten groups of four make fifty lines, "q0", "q0_0" to "q0_3", then "q1" and so on, which is
    // more than is built in one go.
    for (int g = 0; g < 10; ++g) {
        QuantityStep group("group");
        group.op = "+";
        group.label = "Bay " + std::to_string(g);
        for (int s = 0; s < 4; ++s) group.steps.push_back(step("number", 1, "measured", "+", "Term", "m"));
        m.steps.push_back(group);
    }
    auto& panel = build(inputs({m}));
    settle();
    const auto lineKeys = [&] { return stepKeys(panel); };
    std::vector<std::string> all;
    for (int g = 0; g < 10; ++g) {
        all.push_back("q" + std::to_string(g));
        for (int s = 0; s < 4; ++s) all.push_back("q" + std::to_string(g) + "_" + std::to_string(s));
    }
    EXPECT_EQ(lineKeys(), all);

    // Built again: the first screenful comes at once, the rest waits.
    panel.setInputs(inputs({m}));
    const auto first = lineKeys();
    EXPECT_FALSE(first.empty());
    EXPECT_LT(first.size(), all.size());
    EXPECT_EQ(first, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(first.size())));
    // Selects a line near the very end while the ladder is still being filled, so the selection
    // cannot depend on the line already being there.
    panel.selectStep("q9_2");
    // A panel built again before the wait ends drops the units it was to fill.
    panel.setInputs(inputs({m}));
    panel.selectStep("q9_2");
    settle();
    // Left over work from the earlier build would show up here as doubled or misplaced lines,
    // since the whole list is compared in order.
    EXPECT_EQ(lineKeys(), all);
    for (const auto& key : all) EXPECT_TRUE(stepSeen(panel, key)) << key;
    EXPECT_EQ(selectedSteps(panel), (std::vector<std::string>{"q9_2"}));
    EXPECT_EQ(findAllByName(panel, "takeoff_detail_step_source").size(), 1u);
    // Far down a tall ladder, past the window's edge: tapped as Enter on it would.
    EXPECT_TRUE(stepRun(panel, "q9_2").activateLine("q9_2"));
    settle();
    EXPECT_EQ(panel.state().selectedStep, std::nullopt);
    EXPECT_FALSE(has(panel, "takeoff_detail_step_source"));

    // Out of its window while the rest waits (a tab moved to another pane), it comes back whole.
    panel.setInputs(inputs({m}));
    Gtk::Widget* host = panel.get_parent();
    // The window is about to let its only child go, so this reference keeps the host and the panel
    // in it alive until they are added again.
    host->reference();
    window().remove();
    // Settling while the host has no window lets the waiting turns run, or be missed, out there;
    // the full list afterwards shows that no lines were lost either way.
    settle();
    window().add(*host);
    host->unreference();
    settle();
    EXPECT_EQ(lineKeys(), all);
}

// 5 + 5.05 = 10.05 lies within one percent of the stored 10, so both measurements form the basis.
// Each then gets a heading and a result line, followed by a total.
TEST_F(QuantityLadderTest, SeveralMeasurementsAreHeadedAndTotalled) {
    auto a = measured("a", 5);
    auto b = measured("b", 5.05);
    b.steps[0].tier = "assumed";
    // Without a value in its only step, the 5.05 expected below can come only from the measurement
    // itself.
    b.steps[0].value.reset();
    auto& panel = build(inputs({a, b}, 10.0));
    settle();
    EXPECT_FALSE(has(panel, "takeoff_detail_quantity_hint"));
    EXPECT_EQ(dynamic_cast<PaintedTexts&>(named(panel, "takeoff_detail_quantity_heading_1")).texts().front(),
              "Label b");
    EXPECT_EQ(labelOf(panel, "takeoff_detail_quantity_result"), "Total");
    // The total is the sum of the measurements, 10.05, and not the stored quantity of 10.00 that
    // they were accepted for.
    EXPECT_EQ(amountOf(panel, "takeoff_detail_quantity_result"), "10.05 m²");
    EXPECT_EQ(amountOf(panel, "takeoff_detail_quantity_result_1"), "5.05 m²");
    EXPECT_TRUE(hasStep(panel, "q1_0"));
    // The two taps fall in different measurements. The selection is one for the whole panel, so
    // the second has to clear the first along with its source.
    tapStep(panel, "q0_0");
    tapStep(panel, "q1_0");
    EXPECT_EQ(panel.state().selectedStep, "q1_0");
    EXPECT_EQ(findAllByName(panel, "takeoff_detail_step_source").size(), 1u);
    EXPECT_EQ(dynamic_cast<PaintedTexts&>(named(panel, "takeoff_detail_how_solid_summary")).texts().front(),
              "1 of 2 terms measured off the drawing; check the other 1 before you order.");
}

TEST_F(QuantityLadderTest, TheDisagreementReplacesTheFolds) {
    // 5 + 5.2 = 10.2 is more than one percent off 10, so no basis is chosen, and without one
    // neither fold has anything to show.
    auto& panel = build(inputs({measured("a", 5), measured("b", 5.2)}, 10.0));
    settle();
    EXPECT_TRUE(has(panel, "takeoff_detail_quantity_disagreement"));
    EXPECT_FALSE(has(panel, "takeoff_detail_fold_how_many_li-1"));
    EXPECT_FALSE(has(panel, "takeoff_detail_fold_how_solid_li-1"));
}

TEST_F(QuantityLadderTest, HowSolidShowsTheMeasuredTagAlsoForNoneAndIsAbsentWithoutTerms) {
    auto trusted = measured("a", 5);
    // Moves the only term to the other side, which leaves the measured count at zero; its tag is
    // still shown, reading 0.
    trusted.steps[0].tier = "allowance";
    auto& panel = build(inputs({trusted}));
    settle();
    EXPECT_EQ(dynamic_cast<vondi::DocTag&>(named(panel, "takeoff_detail_how_solid_measured")).label().visibleText(),
              "0 measured off the drawing");
    EXPECT_EQ(dynamic_cast<vondi::DocTag&>(named(panel, "takeoff_detail_how_solid_trusted")).label().visibleText(),
              "1 taken on trust");

    AssessmentMeasurement rounding("b", "B", 2, "m");
    QuantityStep f("function");
    f.running = 2;
    // A function and an empty group are steps but not terms. There is still a ladder to show, but
    // nothing to count, so just one of the two folds remains.
    rounding.steps = {f, QuantityStep("group")};
    panel.setInputs(inputs({rounding}));
    settle();
    EXPECT_TRUE(has(panel, "takeoff_detail_fold_how_many_li-1"));
    EXPECT_FALSE(has(panel, "takeoff_detail_fold_how_solid_li-1"));
}

TEST_F(QuantityLadderTest, AGroupCountsAsOneLineForTheFold) {
    AssessmentMeasurement m("a", "A", 1, "m");
    QuantityStep group("group");
    // With its twelve sub-steps the group alone is longer than the ten lines the fold allows. If
    // they counted, the ladder would have 22 lines and "q9" would be folded away.
    for (int i = 0; i < 12; ++i) group.steps.push_back(step("number", 1));
    m.steps = {group};
    for (int i = 0; i < 9; ++i) m.steps.push_back(step("number", 1));
    auto& panel = build(inputs({m}));
    settle();
    // Ten lines show: the group with all its sub-steps and nine more.
    EXPECT_TRUE(stepSeen(panel, "q0_11"));
    EXPECT_TRUE(stepSeen(panel, "q9"));

    // The eleventh line at the top level takes the ladder past the limit, and it is the line that
    // gets hidden.
    m.steps.push_back(step("number", 1));
    panel.setInputs(inputs({m}));
    settle();
    EXPECT_FALSE(stepSeen(panel, "q10"));
}

TEST_F(QuantityLadderTest, ASelectionPastTheFoldKeepsTheLadderOpen) {
    AssessmentMeasurement m("a", "A", 12, "m");
    // Twelve lines against a limit of ten put "q11" behind the fold.
    for (int i = 0; i < 12; ++i) m.steps.push_back(step("number", 1, "measured", "+", "Term", "m"));
    // Gives the number steps something to say in the source panel, whose visibility is checked
    // below.
    m.clause = "Clause 1";
    auto& panel = build(inputs({m}));
    settle();
    EXPECT_FALSE(stepSeen(panel, "q11"));
    tap(named(named(panel, "takeoff_detail_quantity"), "doc_fold_toggle"));
    settle();
    ASSERT_TRUE(stepSeen(panel, "q11"));
    EXPECT_TRUE(stepRun(panel, "q11").activateLine("q11"));
    settle();
    EXPECT_EQ(panel.state().selectedStep, "q11");
    // Selecting puts a source panel between the lines, and this must not fold the ladder again, or
    // the tapped line would vanish together with its source.
    EXPECT_TRUE(stepSeen(panel, "q11"));
    EXPECT_TRUE(seen(named(panel, "takeoff_detail_step_source")));
    // Another item starts folded again.
    auto other = inputs({m});
    // The measurements stay the same and only the id differs, so it is the item's identity that
    // decides whether the opened state is kept.
    other.item.id = "li-2";
    panel.setInputs(other);
    settle();
    EXPECT_FALSE(stepSeen(panel, "q11"));
}

}  // namespace

namespace {

class QuantityLeadTest : public TakeoffWidgetTest {};

TEST_F(QuantityLeadTest, ALeadMeasurementDropsTheWrittenFormula) {
    LineItemTakeoffDetailInputs in;
    in.item = vondi::LineItem("li-1");
    // With no stored quantity this measurement becomes the basis, and its steps then take the
    // place of the written formula, even though one is given in the facts.
    in.item.measurements = {measured("a", 3)};
    in.facts.quantityFormula = "{a} × 2";
    auto& panel = show(Gtk::manage(new LineItemTakeoffDetail(ref(), std::move(in))));
    settle();
    EXPECT_TRUE(has(panel, "takeoff_detail_quantity_block"));
    EXPECT_FALSE(has(panel, "takeoff_detail_as_written"));
}

}  // namespace
