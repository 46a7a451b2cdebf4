// The last change band: its headline, summary and age on the virtual clock,
// its details and marks, and hiding it (with the highlights) before the host's
// call completes.

#include "app/screens/assessments/widgets/takeoff_detail/last_change_band.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "app/screens/assessments/widgets/takeoff_detail/quantity_ladder_lines.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "takeoff_detail_test_support.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtest/gtest.h>

namespace {

using namespace quillory;
using takeoff_test::TakeoffWidgetTest;
using testing_support::tap;
using vondi::LineItemLastChange;

// Sets only who made the change; link, source, quantities, costs, marks and time keep their
// defaults. Each test then adds just the fields its case turns on, and change() with no arguments
// stands for a record that names nobody.
LineItemLastChange change(std::optional<std::string> kind = std::nullopt, std::optional<std::string> name = std::nullopt) {
    LineItemLastChange c;
    c.changedByKind = std::move(kind);
    c.changedByName = std::move(name);
    return c;
}

TEST(LastChangeTitleTest, FirstMatchWins) {
    // The linked record also carries a person named Sam, so getting "Linked to North wall" instead
    // of "Sam edited" proves that a link outranks the actor. The label's outer spaces are trimmed.
    auto linked = change("person", "Sam");
    linked.link = vondi::LineItemLink("row-1");
    linked.link->measurementLabel = " North wall ";
    // The copy has its own link, so blanking its label leaves the first record intact. A label of
    // only spaces counts as missing and gives the generic wording.
    auto unlabelled = linked;
    unlabelled.link->measurementLabel = "  ";
    auto undone = change("agent");
    undone.source = "link_rows_undo";
    // The later rows cover the fallbacks: a blank name reads as no name, a system change ignores
    // its name ("Sync" never shows), and an unknown kind such as "robot" reads the same as no kind
    // at all.
    const std::vector<std::pair<LineItemLastChange, std::string>> cases = {
        {linked, "Linked to North wall"},
        {unlabelled, "Linked to a taken-off measurement"},
        {undone, "Link undone"},
        {change("person", " Sam "), "Sam edited"},
        {change("person", "  "), "A person edited"},
        {change("agent", "Quill"), "Quill updated"},
        {change("agent"), "Agent updated"},
        {change("system", "Sync"), "Drawing change"},
        {change("robot"), "Changed"},
        {change(), "Changed"},
    };
    for (const auto& [c, title] : cases) EXPECT_EQ(LastChangeBand::title(c), title);
}

TEST(LastChangeSummaryTest, QuantityCostAndAgeOnTheVirtualClock) {
    // The clock must be in place before now is read and must last through every summary. With real
    // time running, the 59 second case could slip past a minute between building the record and
    // formatting it.
    engine::ScopedVirtualClock clock;
    const std::int64_t now = clock->wallNowMicros();
    // A negative argument gives a time in the future, which the -600 case below relies on.
    const auto at = [&](std::int64_t secondsAgo) {
        return vondi::DateTime::fromMicrosecondsSinceEpoch(now - secondsAgo * 1000000, true);
    };
    // Takes the record by value, so one record can be altered and summarised again. The band is
    // only asked for its text and is never put in a window.
    auto summary = [](LineItemLastChange c) {
        return LastChangeBand({.change = std::move(c), .unit = "m2", .format = QsFormat(false)}).summary();
    };
    auto c = change("person", "Sam");
    c.before = 10;
    c.after = 12.5;
    c.costBefore = 500;
    c.costAfter = 380;
    // The cost part is a signed difference in whole dollars: 380 - 500 gives −$120. The unit
    // appears once, after the new quantity, with m2 shown as m². No age follows because this
    // record has no time.
    EXPECT_EQ(summary(c), "Sam edited · Qty 10.00 → 12.50 m² · −$120");
    c.costAfter = 500;
    // A quantity part needs both ends, so clearing before drops it although after is still 12.5.
    // Equal costs are still reported, as +$0.
    c.before.reset();
    EXPECT_EQ(summary(c), "Sam edited · +$0");
    // Under a minute reads "just now", and so does a time ten minutes ahead of the clock, which
    // must not turn into a negative age.
    const std::vector<std::pair<std::int64_t, std::string>> ages = {
        {59, "just now"}, {5 * 60, "5 min ago"}, {3 * 3600, "3 h ago"}, {2 * 86400, "2 d ago"}, {-600, "just now"}};
    auto timed = change("system");
    for (const auto& [secondsAgo, text] : ages) {
        timed.at = at(secondsAgo);
        EXPECT_EQ(summary(timed), "Drawing change · " + text) << secondsAgo;
    }
}

class LastChangePanelTest : public TakeoffWidgetTest {
protected:
    // One measurement with a single step of 12.5 matches the item's quantity. Dismiss and undo
    // callbacks are left unset, since their presence decides which buttons the band offers; tests
    // that need them add them before building.
    LineItemTakeoffDetailInputs inputs(LineItemLastChange c) {
        LineItemTakeoffDetailInputs in;
        in.item = vondi::LineItem("li-1");
        in.item.unit = "m2";
        in.item.quantity = 12.5;
        vondi::AssessmentMeasurement m("a", "Wall", 12.5, "m2");
        vondi::QuantityStep s("measurement");
        s.value = 12.5;
        m.steps = {s};
        in.item.measurements = {m};
        in.item.lastChange = std::move(c);
        // Each request adds one entry, so a test can check both the ids and how often the host was
        // asked.
        in.onShowMarks = [this](const std::set<std::string>& ids) { shown.push_back(ids); };
        return in;
    }
    LineItemTakeoffDetail& build(LineItemTakeoffDetailInputs in) {
        return show(Gtk::manage(new LineItemTakeoffDetail(ref(), std::move(in))));
    }
    // Casting to a reference throws if the named widget is of another type, so a wrong lookup
    // fails the test instead of reading as "not highlighted". The result must have at least one
    // line.
    static bool resultHighlighted(Gtk::Widget& panel) {
        return dynamic_cast<quillory::LadderLines&>(named(panel, "takeoff_detail_quantity_result")).lines().front()->highlighted;
    }
    std::vector<std::set<std::string>> shown;
};

TEST_F(LastChangePanelTest, GotItHidesTheBandAndHighlightsBeforeTheHostCompletes) {
    auto c = change("person", "Sam");
    c.link = vondi::LineItemLink("row-1");
    c.before = 10;
    c.after = 12.5;
    auto in = inputs(c);
    // Holds the host's call open until the test ends it, so everything checked before then comes
    // from the tap alone.
    engine::Completer<void> host;
    int dismissed = 0;
    in.onDismissLastChange = [&] {
        ++dismissed;
        return host.future();
    };
    auto& panel = build(in);
    settle();
    ASSERT_TRUE(has(panel, "takeoff_detail_lastchange"));
    // The change has a link, but without an undo callback there is no undo button.
    EXPECT_FALSE(has(panel, "takeoff_detail_lastchange_undo"));
    EXPECT_TRUE(resultHighlighted(panel));
    tap(named(panel, "takeoff_detail_lastchange_dismiss"));
    settle();
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(panel.state().changeDismissed);
    EXPECT_FALSE(has(panel, "takeoff_detail_lastchange"));
    EXPECT_FALSE(resultHighlighted(panel));
    // A failure leaves it hidden for this item.
    host.completeError(std::make_exception_ptr(std::runtime_error("offline")));
    settle();
    EXPECT_FALSE(has(panel, "takeoff_detail_lastchange"));
}

TEST_F(LastChangePanelTest, UndoOutlivedByItsHostCallLeavesNothingBehind) {
    auto c = change("person", "Sam");
    c.link = vondi::LineItemLink("row-1");
    auto in = inputs(c);
    engine::Completer<void> host;
    int undone = 0;
    in.onUndoLink = [&] {
        ++undone;
        return host.future();
    };
    auto& panel = build(in);
    settle();
    tap(named(panel, "takeoff_detail_lastchange_undo"));
    settle();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(has(panel, "takeoff_detail_lastchange"));
    // The panel goes (another screen) before the host's call ends.
    window().remove();
    // Lets the removal finish before the call fails. The panel reference must not be used from
    // here on.
    settle();
    // Nothing is asserted afterwards: the test passes if the late failure reaches no destroyed
    // widget and no exception escapes.
    host.completeError(std::make_exception_ptr(std::runtime_error("offline")));
    settle();
}

TEST_F(LastChangePanelTest, ReadOnlyBandOpensToDetailsAndMarks) {
    auto c = change("agent");
    c.before = 10;
    c.after = 12.5;
    c.costBefore = 500;
    c.costAfter = 380;
    c.markIds = {"m1"};
    auto& panel = build(inputs(c));
    settle();
    EXPECT_FALSE(has(panel, "takeoff_detail_lastchange_dismiss"));
    EXPECT_FALSE(has(panel, "takeoff_detail_lastchange_undo"));
    // The details already exist while closed, so this checks visibility, whereas has() above
    // checks that the buttons are absent altogether.
    EXPECT_FALSE(seen(named(panel, "takeoff_detail_lastchange_details")));
    tap(named(panel, "takeoff_detail_lastchange_toggle"));
    settle();
    EXPECT_TRUE(seen(named(panel, "takeoff_detail_lastchange_details")));
    // Unlike the summary, the details line gives the unit on both sides of the arrow.
    EXPECT_EQ(dynamic_cast<vondi::DocText&>(named(panel, "takeoff_detail_lastchange_line_0")).visibleText(),
              "Quantity 10.00 m² → 12.50 m²");
    EXPECT_EQ(dynamic_cast<vondi::DocText&>(named(panel, "takeoff_detail_lastchange_line_1")).visibleText(),
              "Cost $500 → $380");
    EXPECT_EQ(buttonText(named(panel, "takeoff_detail_lastchange_marks")), "Show 1 mark on the drawing");
    tap(named(panel, "takeoff_detail_lastchange_marks"));
    EXPECT_EQ(shown, (std::vector<std::set<std::string>>{{"m1"}}));

    c.markIds = {"m1", "m2", "m3"};
    c.link = vondi::LineItemLink("row-1");
    auto in = inputs(c);
    int undone = 0;
    in.onUndoLink = [&] {
        ++undone;
        return engine::makeReadyFuture();
    };
    // The same panel takes new inputs in place. A link together with an undo callback now brings
    // the undo button, and three marks switch the label to its plural.
    panel.setInputs(std::move(in));
    settle();
    tap(named(panel, "takeoff_detail_lastchange_toggle"));
    settle();
    EXPECT_EQ(buttonText(named(panel, "takeoff_detail_lastchange_marks")), "Show 3 marks on the drawing");
    tap(named(panel, "takeoff_detail_lastchange_undo"));
    settle();
    EXPECT_EQ(undone, 1);
    // Here the host's future is already complete, so a successful undo also leaves the band
    // hidden.
    EXPECT_FALSE(has(panel, "takeoff_detail_lastchange"));

    c.seen = true;
    // Once the change arrives marked as seen, the band stays away and the result line carries no
    // highlight.
    panel.setInputs(inputs(c));
    settle();
    EXPECT_FALSE(has(panel, "takeoff_detail_lastchange"));
    EXPECT_FALSE(resultHighlighted(panel));
}

}  // namespace

namespace {

TEST_F(LastChangePanelTest, TheNewControlsAreReachableByTabAndActOnEnter) {
    auto c = change("person", "Sam");
    c.link = vondi::LineItemLink("row-1");
    auto in = inputs(c);
    // The step's ref equals the measurement ref's resultId, which ties the step to a place to jump
    // to. The same id ends the jump button's name checked below.
    in.item.measurements[0].steps[0].ref = "0xb2";
    in.measurementRefs = {vondi::MeasurementRef("ann-7")};
    in.measurementRefs[0].resultId = "0xb2";
    in.onJumpToMeasurement = [](const vondi::MeasurementRef&) {};
    in.onDismissLastChange = [] { return engine::makeReadyFuture(); };
    in.onUndoLink = [] { return engine::makeReadyFuture(); };
    AssessmentTodo open;
    open.task = std::make_shared<vondi::LineItem>("t1");
    in.todos = {open};
    auto& panel = build(in);
    settle();
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    // The event needs its own reference to the window, because gdk_event_free releases one.
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window().get_window()->gobj()));
    focusIn->focus_change.in = TRUE;
    // Tells the window it has keyboard focus, so the test does not depend on a window manager
    // granting it.
    gtk_widget_send_focus_change(GTK_WIDGET(window().gobj()), focusIn);
    gdk_event_free(focusIn);
    testing_support::InputDriver driver(window());
    // Enter on a step line selects it, and its source panel offers the jump.
    stepRun(panel, "q0").focusLine("q0");
    driver.key(GDK_KEY_Return);
    settle();
    EXPECT_EQ(panel.state().selectedStep, "q0");
    std::set<std::string> reached;
    // The count is a generous upper bound for one trip round the controls, and the set absorbs
    // repeats. The step must be selected first, since its source panel holds the jump button.
    for (int i = 0; i < 120; ++i) {
        driver.key(GDK_KEY_Tab);
        if (Gtk::Widget* focus = window().get_focus()) reached.insert(focus->get_name());
    }
    for (const char* name : {"takeoff_detail_exact", "takeoff_detail_steps_q0", "takeoff_detail_step_jump_0xb2",
                             "takeoff_detail_review_t1", "takeoff_detail_lastchange_toggle",
                             "takeoff_detail_lastchange_undo", "takeoff_detail_lastchange_dismiss"}) {
        EXPECT_TRUE(reached.count(name)) << name;
    }
    // Focus may rest anywhere after the Tab loop, so it is placed explicitly before Space opens
    // the details.
    named(panel, "takeoff_detail_lastchange_toggle").grab_focus();
    driver.key(GDK_KEY_space);
    settle();
    EXPECT_TRUE(seen(named(panel, "takeoff_detail_lastchange_details")));
}

}  // namespace
