// The take-off detail panel: its blocks, their keys and order, exact mode,
// the evidence fold's identity, the related uses, focus and selection.

#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "app/screens/assessments/widgets/takeoff_detail/section_order.h"
#include "takeoff_detail_test_support.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/utils/prose.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/doc_record_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace quillory;
using takeoff_test::TakeoffWidgetTest;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::tap;

// The widget's name carries its text, so a test finds a host-made view by a key such as
// "host_view_menu". Gtk::manage leaves its deletion to the container it is packed in.
Gtk::Widget* label(const std::string& text) {
    auto* view = Gtk::manage(new Gtk::Label(text));
    view->set_name("host_view_" + text);
    view->show();
    return view;
}

// The smallest inputs the tests use: an id, a name, a header menu and two callbacks that do
// nothing. With no facts, measurements or evidence, the header is the only block, so a test that
// adds one field sees what that field alone brings in.
LineItemTakeoffDetailInputs plainInputs(std::string id = "li-1") {
    LineItemTakeoffDetailInputs in;
    in.item = vondi::LineItem(std::move(id));
    in.item.name = "Plasterboard walls";
    in.headerMenu = [] { return label("menu"); };
    in.onOpenTodo = [](const AssessmentTodo&) {};
    in.onShowMarks = [](const std::set<std::string>&) {};
    return in;
}

// The uid does double duty: it ends the record's key, as in "takeoff_detail_related_li-7", and it
// is what onOpenItem receives when the record is tapped.
vondi::MaterialUsage use(std::string uid, std::string usedIn, double sellCost) {
    vondi::MaterialUsage u;
    u.uid = std::move(uid);
    u.usedIn = std::move(usedIn);
    u.sellCost = sellCost;
    return u;
}

// Everything the panel builds itself has something to show.
LineItemTakeoffDetailInputs richInputs(std::vector<std::string>* opened = nullptr) {
    auto in = plainInputs();
    // The id "0xa1" is the thread through these inputs. The {0xa1} in the why text and in the
    // formula point to this measurement, and the reference's resultId below ties the same id to
    // annotation "ann-1".
    in.item.measurements = {vondi::AssessmentMeasurement("0xa1", "North wall", 12.5, "m")};
    in.facts.why = {"The drawings show {0xa1} * 1 lined both sides"};
    in.facts.how = {"Length 12.500000 m × height 2.4 m"};
    // Four assumptions are one more than the bullets show at first, so the "+1 more" button exists
    // for the tests that press it. Two inclusions and two exclusions do the same for the scope
    // list.
    in.facts.assumptions = {"Ceilings at 2.4 m.", "No bulkheads.", "Studs at 600 centres.", "Level 4 finish."};
    in.facts.inclusions = {"Skirting", "Stopping"};
    in.facts.exclusions = {"Painting", "Cornice"};
    // The blank note in the middle checks that blanks are dropped before tiles are numbered: the
    // two real notes become note_tile_0 and note_tile_1.
    in.facts.notes = {"Check the stair void.", " ", "Wet areas use aqua board."};
    in.facts.quantityFormula = "{0xa1} × 2.4 = $28.8$";
    in.measurementRefs = {vondi::MeasurementRef("ann-1")};
    // The formula's variable finds its reference through resultId, not through the annotation id.
    // Without this line the chip would have nothing to open and no
    // "quantity_formula_variable_ann-1" key.
    in.measurementRefs[0].resultId = "0xa1";
    in.evidence = {[] { return label("sources"); }};
    // Both costs have a part below the dollar, so the rounded and the exact form of each can be
    // told apart.
    in.related = {use("li-7", "Level 1 walls", 1234.5), use("li-9", "Garage", 88.25)};
    in.onOpenResourceWindow = [] {};
    // The pointer is copied into the callback, so the caller's vector must live as long as the
    // panel can be tapped. A null pointer is allowed and means the taps are not recorded. Jumps
    // and opened items go into the same vector, which lets a test check their order.
    in.onJumpToMeasurement = [opened](const vondi::MeasurementRef& ref) {
        if (opened) opened->push_back(ref.annotationId);
    };
    in.onOpenItem = [opened](const std::string& uid) {
        if (opened) opened->push_back(uid);
    };
    return in;
}

class TakeoffDetailTest : public TakeoffWidgetTest {
protected:
    // Takes the inputs by value and moves them on, so a test that wants to change and resend them
    // passes a copy and keeps its own. The panel is managed by its container, and the reference is
    // not to be used once the window has let go of it.
    LineItemTakeoffDetail& build(LineItemTakeoffDetailInputs inputs) {
        return show(Gtk::manage(new LineItemTakeoffDetail(ref(), std::move(inputs))));
    }
    // The cast to a reference throws std::bad_cast when the key belongs to another kind of widget,
    // so a block that is no longer a section fails here rather than further on.
    static vondi::DocSection& section(Gtk::Widget& root, const std::string& key) {
        return dynamic_cast<vondi::DocSection&>(named(root, key));
    }
    // A section without a count gives an empty string, so a comparison with a number fails cleanly
    // instead of following a null pointer.
    static std::string pill(vondi::DocSection& section) {
        return section.countPill() ? buttonText(*section.countPill()) : "";
    }
};

TEST(SectionOrder, SkipsWhatIsMissingAndDropsWhatIsNotNamed) {
    // The second argument decides both order and membership. Here cost has a view but is not
    // named, so it is dropped, and questions is named but has no view, so it is skipped. What
    // remains follows the named order, not the map's: r, h, n.
    const std::map<DetailBlock, std::string> views = {
        {DetailBlock::header, "h"}, {DetailBlock::notes, "n"}, {DetailBlock::related, "r"}, {DetailBlock::cost, "c"}};
    EXPECT_EQ(
        orderedBlocks(views, {DetailBlock::related, DetailBlock::questions, DetailBlock::header, DetailBlock::notes}),
        (std::vector<std::string>{"r", "h", "n"}));
    // The same function serves the blocks inside a group, with another enum and another value
    // type. The map sorts summary before scope, so the result {2, 1} can only come from the order
    // passed in.
    const std::map<GroupBlock, int> group = {{GroupBlock::summary, 1}, {GroupBlock::scope, 2}};
    EXPECT_EQ(orderedBlocks(group, {GroupBlock::scope, GroupBlock::summary}), (std::vector<int>{2, 1}));
    EXPECT_EQ(toString(DetailBlock::header), "DetailBlock.header");
    EXPECT_EQ(toString(DetailBlock::asWritten), "DetailBlock.asWritten");
    EXPECT_EQ(toString(GroupBlock::summary), "GroupBlock.summary");
    EXPECT_EQ(toString(GroupBlock::scope), "GroupBlock.scope");
    EXPECT_EQ(takeoffTitleCase("SUBCONTRACTOR"), "Subcontractor");
    // Underscores part the words, a run of them counts as one, and those at the ends leave no
    // space behind: "_labour__ONLY " becomes "Labour Only".
    EXPECT_EQ(takeoffTitleCase("_labour__ONLY "), "Labour Only");
}

TEST_F(TakeoffDetailTest, ABareItemShowsOnlyTheHeader) {
    auto& panel = build(plainInputs());
    EXPECT_EQ(panel.shownBlocks(), std::vector<DetailBlock>{DetailBlock::header});
    EXPECT_EQ(panel.get_name(), "takeoff_detail_selection_area");
    // This looks at the widgets that are really shown, where shownBlocks() gives the panel's own
    // list. Both are checked because an empty block could be left out of one and still take up
    // room in the other.
    EXPECT_EQ(seenChildNames(panel, "takeoff_detail"), std::vector<std::string>{"takeoff_detail_header"});
    EXPECT_EQ(dynamic_cast<vondi::DocText&>(named(panel, "takeoff_detail_name")).visibleText(), "Plasterboard walls");
    EXPECT_TRUE(seen(named(panel, "takeoff_detail_exact")));
    EXPECT_TRUE(seen(named(panel, "host_view_menu")));
    EXPECT_FALSE(panel.state().exact);
}

TEST_F(TakeoffDetailTest, EveryKeyIsWhereItsBlockIs) {
    auto& panel = build(richInputs());
    // The evidence fold has no block of its own in this list: it stands in the measurements block,
    // which is why the key looked for below is "takeoff_detail_fold_evidence_li-1".
    EXPECT_EQ(panel.shownBlocks(),
              (std::vector<DetailBlock>{DetailBlock::header, DetailBlock::measurements, DetailBlock::assumptions,
                                        DetailBlock::scope, DetailBlock::notes, DetailBlock::asWritten,
                                        DetailBlock::related}));
    // The as-written section starts closed, so it is opened, and the loop given time to settle,
    // before the keys inside it are looked up.
    section(panel, "takeoff_detail_as_written").controller().expand();
    settle();
    for (const char* key :
         {"takeoff_detail", "takeoff_detail_fold_evidence_li-1", "takeoff_detail_assumptions", "takeoff_detail_scope",
          "takeoff_detail_notes", "takeoff_detail_as_written", "takeoff_detail_as_written_quantity",
          "takeoff_detail_related_li-1", "takeoff_detail_related_li-7", "takeoff_detail_related_li-9",
          "takeoff_detail_open_resource_window_li-1", "quantity_formula", "quantity_formula_variable_ann-1",
          "fact_bullets", "inclusion_chips", "notes_tiles"}) {
        EXPECT_TRUE(has(panel, key)) << key;
    }
    EXPECT_EQ(pill(section(panel, "takeoff_detail_assumptions")), "4");
    EXPECT_EQ(section(panel, "takeoff_detail_scope").countPill(), nullptr);
    EXPECT_EQ(pill(section(panel, "takeoff_detail_notes")), "2");  // the blank note is passed on, not counted
    // The count is one why row, one how row and the quantity formula, which makes 3. With an
    // explain view only the formula is left to count.
    EXPECT_EQ(pill(section(panel, "takeoff_detail_as_written")), "3");
    EXPECT_FALSE(has(panel, "note_tile_2"));
}

// An explain view takes over the why and how, so asWrittenRows() is empty even though both facts
// are given. The as-written block then depends on the formula alone: an empty one leaves no block,
// and "  {0xa1} × 2.4  " brings it back with a count of 1 and its outer spaces trimmed.
TEST_F(TakeoffDetailTest, AnExplainViewTakesWhyAndHowFromTheAsWrittenBlock) {
    struct Case {
        std::string formula;
        bool asWritten;
    };
    for (const Case& c : {Case{"", false}, Case{"  {0xa1} × 2.4  ", true}}) {
        auto in = plainInputs();
        in.facts.why = {"Walls on every floor"};
        in.facts.how = {"Measured off the plans"};
        in.facts.quantityFormula = c.formula;
        in.explain = [] { return label("explain"); };
        auto& panel = build(std::move(in));
        EXPECT_TRUE(panel.asWrittenRows().empty());
        EXPECT_TRUE(has(panel, "host_view_explain"));
        EXPECT_EQ(has(panel, "takeoff_detail_as_written"), c.asWritten) << c.formula;
        if (c.asWritten) {
            EXPECT_EQ(panel.quantityFormulaText(), "{0xa1} × 2.4");
            EXPECT_EQ(pill(section(panel, "takeoff_detail_as_written")), "1");
        }
        // A Gtk::Window holds a single child, so the panel has to leave before the next case can
        // show its own. From here on the reference named panel must not be used.
        window().remove();
        settle();
    }
}

TEST_F(TakeoffDetailTest, TheResourceButtonAloneWhenNothingElseUsesTheMaterial) {
    struct Case {
        std::optional<std::string> customValues;
        const char* label;
    };
    for (const Case& c :
         {Case{std::nullopt, "Open in Materials"}, Case{R"({"labour_kind":"crew"})", "Open in Labour"}}) {
        // The button's wording comes from the item's custom field values: with none it names
        // Materials, and with a labour_kind in the JSON it names Labour.
        auto in = plainInputs();
        in.item.customFieldValues = c.customValues;
        int opens = 0;
        in.onOpenResourceWindow = [&opens] { ++opens; };
        auto& panel = build(std::move(in));
        auto& related = named(panel, "takeoff_detail_related_li-1");
        // The key is the same one the related section has when there are other uses, but here it
        // names a plain widget. With no records to list, there is no fold and no "Same material
        // elsewhere" title around the button.
        EXPECT_FALSE(dynamic_cast<vondi::DocSection*>(&related));
        auto& button = named(related, "takeoff_detail_open_resource_window_li-1");
        EXPECT_EQ(buttonText(button), c.label);
        EXPECT_EQ(testing_support::findLabelByText(panel, "Same material elsewhere"), nullptr);
        tap(button);
        EXPECT_EQ(opens, 1);
        window().remove();
        settle();
    }
}

TEST_F(TakeoffDetailTest, ToDosSplitIntoOpenAndSettledInTheirOrder) {
    auto in = plainInputs();
    const auto todo = [](std::string id, std::string status) {
        AssessmentTodo t;
        t.task = std::make_shared<vondi::LineItem>(std::move(id));
        t.status = std::move(status);
        return t;
    };
    // Open and settled statuses alternate, so a split that sorted or reversed its input would
    // show. PENDING and RUNNING count as open, SUCCEEDED and CANCELLED as settled, giving b, d and
    // a, c.
    in.todos = {todo("a", "SUCCEEDED"), todo("b", "PENDING"), todo("c", "CANCELLED"), todo("d", "RUNNING")};
    auto& panel = build(std::move(in));
    const auto split = panel.splitTodos();
    const auto ids = [](const std::vector<AssessmentTodo>& todos) {
        std::vector<std::string> out;
        for (const auto& t : todos) out.push_back(t.task->id);
        return out;
    };
    EXPECT_EQ(ids(split.open), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(ids(split.settled), (std::vector<std::string>{"a", "c"}));
}

TEST_F(TakeoffDetailTest, BlankNotesMakeNoNotesBlock) {
    auto in = plainInputs();
    // Line breaks and tabs count as blank just as spaces do. A list holding nothing else must
    // behave like an empty one, or the panel would show a section with no tiles in it.
    in.facts.notes = {" ", "\n\t"};
    auto& panel = build(std::move(in));
    EXPECT_FALSE(has(panel, "takeoff_detail_notes"));
    EXPECT_EQ(panel.shownBlocks(), std::vector<DetailBlock>{DetailBlock::header});
}

TEST_F(TakeoffDetailTest, AnotherItemClearsTheStepAndTheDismissalButKeepsExactMode) {
    auto& panel = build(plainInputs("li-1"));
    // All three pieces of state are moved away from their starting values first, so that what the
    // next two setInputs() calls keep or clear can be seen.
    panel.setExact(true);
    panel.selectStep("step-2");
    panel.dismissChange();
    // The item's id decides what survives. Inputs with the same id are a refresh and leave the
    // step and the dismissal alone; another id clears both, since they belonged to the item that
    // was shown before.
    panel.setInputs(plainInputs("li-1"));
    EXPECT_EQ(panel.state().selectedStep, std::optional<std::string>("step-2"));
    EXPECT_TRUE(panel.state().changeDismissed);

    panel.setInputs(plainInputs("li-2"));
    EXPECT_FALSE(panel.state().selectedStep);
    EXPECT_FALSE(panel.state().changeDismissed);
    EXPECT_TRUE(panel.state().exact);
    // The switch is read as well as the state, because the two could part if the header were built
    // again without being told of the mode.
    EXPECT_TRUE(dynamic_cast<Gtk::Switch&>(named(panel, "takeoff_detail_exact")).get_active());
}

TEST_F(TakeoffDetailTest, TheEvidenceFoldCountsItsSourcesAndKeepsItsState) {
    auto in = plainInputs();
    in.evidence = {[] { return label("one"); }};
    // The inputs are copied in, not moved, because the test goes on to change this same object and
    // send it again.
    auto& panel = build(in);
    auto* fold = &section(panel, "takeoff_detail_fold_evidence_li-1");
    ASSERT_TRUE(fold->summary());
    EXPECT_EQ(fold->summary()->visibleText(), "1 source");
    EXPECT_TRUE(fold->expanded());

    in.evidence = {[] { return label("a"); }, [] { return label("b"); }, [] { return label("c"); },
                   [] { return label("d"); }};
    panel.setInputs(in);
    settle();
    // The pointers are compared because the fold must be the same widget, not an equal one. A fold
    // built anew would lose what the user has opened or closed in it.
    EXPECT_EQ(&section(panel, "takeoff_detail_fold_evidence_li-1"), fold);
    EXPECT_EQ(fold->summary()->visibleText(), "4 sources");
    EXPECT_EQ(pill(*fold), "4");
    EXPECT_TRUE(seen(named(*fold, "host_view_c")));
    // The list shows three sources and keeps the fourth behind its toggle, so "c" is seen and "d"
    // is not there yet, while the pill and the summary count all four.
    EXPECT_FALSE(has(*fold, "host_view_d"));
    // The space between two sources is a top margin on the later one.
    EXPECT_EQ(named(*fold, "host_view_b").get_margin_top(), 16);
    // This list is a second fold inside the section, with its own open state. Its address is kept
    // so that the check after exact mode can tell a moved list from a new one.
    auto& inner = dynamic_cast<vondi::DocFoldedList&>(named(*fold, "doc_folded_list"));
    tap(*inner.toggle());
    EXPECT_TRUE(inner.expanded());

    // Exact mode moves the same fold with what is open inside it.
    panel.setExact(true);
    settle();
    EXPECT_EQ(&named(*fold, "doc_folded_list"), &inner);
    EXPECT_TRUE(seen(named(*fold, "host_view_d")));

    // So does a block appearing above it, and the fold stays closed.
    fold->controller().collapse();
    // A messages block goes between the header and the measurements, so the evidence fold has to
    // change its place in the column without being built again.
    in.messages = [] { return label("messages"); };
    panel.setInputs(in);
    settle();
    EXPECT_EQ(&section(panel, "takeoff_detail_fold_evidence_li-1"), fold);
    EXPECT_FALSE(fold->expanded());
    EXPECT_EQ(panel.shownBlocks(),
              (std::vector<DetailBlock>{DetailBlock::header, DetailBlock::messages, DetailBlock::measurements}));
}

TEST_F(TakeoffDetailTest, RelatedUsesOpenTheirItemsAndShowTheirSellCosts) {
    std::vector<std::string> opened;
    auto& panel = build(richInputs(&opened));
    auto& related = section(panel, "takeoff_detail_related_li-1");
    EXPECT_EQ(related.title().visibleText(), "Same material elsewhere");
    EXPECT_EQ(pill(related), "2");
    auto& record = dynamic_cast<vondi::DocRecordTile&>(named(related, "takeoff_detail_related_li-7"));
    EXPECT_EQ(record.title().visibleText(), "Level 1 walls");
    // The record is looked up afresh at each call, so the same helper reads the right widget after
    // exact mode, whether or not the records were built again.
    const auto value = [&](const std::string& key) {
        return dynamic_cast<vondi::DocText&>(named(named(panel, key), "doc_record_value")).visibleText();
    };
    // Outside exact mode the costs are rounded to whole dollars: 1234.5 reads "$1,235" and 88.25
    // reads "$88".
    EXPECT_EQ(value("takeoff_detail_related_li-7"), "$1,235");
    EXPECT_EQ(value("takeoff_detail_related_li-9"), "$88");
    tap(named(record, "doc_record_tap"));
    EXPECT_EQ(opened, std::vector<std::string>{"li-7"});
    EXPECT_TRUE(has(related, "takeoff_detail_open_resource_window_li-1"));

    // Exact mode is turned on through the switch here rather than with setExact(), so the path
    // from the control to the state and on to the records is covered too.
    tap(named(panel, "takeoff_detail_exact"));
    settle();
    EXPECT_TRUE(panel.state().exact);
    EXPECT_EQ(value("takeoff_detail_related_li-7"), QsFormat(true).total(1234.5));
    EXPECT_EQ(value("takeoff_detail_related_li-9"), QsFormat(true).total(88.25));
    // The two checks above compare with the formatter's own output and would pass with unchanged
    // records if exact totals were rounded as well. This one makes sure the text did change.
    EXPECT_NE(value("takeoff_detail_related_li-9"), "$88");
}

TEST_F(TakeoffDetailTest, ExactModeShowsTheFactsAsWritten) {
    auto in = richInputs();
    // The facts are copied before the inputs are moved away, to compare the rows with them later.
    const auto facts = in.facts;
    auto& panel = build(std::move(in));
    // The same lookup the panel makes from its one measurement. tidyProse() must be given an equal
    // one here, or the expected text would not name the wall.
    const auto labelOf = [](const std::string& id) -> std::optional<std::string> {
        return id == "0xa1" ? std::optional<std::string>("North wall") : std::nullopt;
    };
    const auto tidied = panel.asWrittenRows();
    ASSERT_EQ(tidied.size(), 2u);
    EXPECT_EQ(tidied[0], (std::pair<std::string, std::string>(
                             "Why", vondi::tidyProse(facts.why[0], {.measurementLabel = labelOf}))));
    // Without this, the tidied and the exact rows could be the same text and the comparison in
    // exact mode would prove nothing.
    EXPECT_NE(tidied[0].second, facts.why[0]);
    Gtk::Widget* assumptions = &named(panel, "takeoff_detail_assumptions");
    // Before the switch is tapped, the sections are put into a mix of open and closed: scope and
    // notes closed, as written open. Sections that fell back to one common state would then be
    // noticed.
    section(panel, "takeoff_detail_scope").controller().collapse();
    Gtk::Widget* asWritten = &named(panel, "takeoff_detail_as_written");
    section(panel, "takeoff_detail_as_written").controller().expand();
    section(panel, "takeoff_detail_notes").controller().collapse();
    settle();
    tap(named(panel, "takeoff_detail_exact"));
    // What exact mode does not change stays as it was, closed or open.
    EXPECT_EQ(&named(panel, "takeoff_detail_assumptions"), assumptions);
    EXPECT_FALSE(section(panel, "takeoff_detail_scope").expanded());
    // What it builds again opens as the user left it.
    EXPECT_NE(&named(panel, "takeoff_detail_as_written"), asWritten);
    EXPECT_TRUE(section(panel, "takeoff_detail_as_written").expanded());
    EXPECT_FALSE(section(panel, "takeoff_detail_notes").expanded());
    EXPECT_EQ(panel.shownBlocks(),
              (std::vector<DetailBlock>{DetailBlock::header, DetailBlock::measurements, DetailBlock::assumptions,
                                        DetailBlock::scope, DetailBlock::notes, DetailBlock::asWritten,
                                        DetailBlock::related}));
    // The sections that were replaced must go back to their old places. A new as-written section
    // added at the end, below the related uses, would fail here even with shownBlocks() still in
    // order.
    EXPECT_EQ(seenChildNames(panel, "takeoff_detail"),
              (std::vector<std::string>{"takeoff_detail_header", "takeoff_detail_fold_evidence_li-1",
                                        "takeoff_detail_assumptions", "takeoff_detail_scope", "takeoff_detail_notes",
                                        "takeoff_detail_as_written", "takeoff_detail_related_li-1"}));
    EXPECT_EQ(panel.asWrittenRows(),
              (std::vector<std::pair<std::string, std::string>>{{"Why", facts.why[0]}, {"How", facts.how[0]}}));
    // The rebuilt fold shows the same rows.
    section(panel, "takeoff_detail_as_written").controller().expand();
    settle();
    EXPECT_NE(testing_support::findLabelByText(panel, "Why"), nullptr);

    // Another item's sections open as they first do.
    auto other = richInputs();
    // Only the id changes and every fact stays the same, so the fold states can only have been
    // reset because this is another item: as written closed, notes open.
    other.item.id = "li-2";
    panel.setInputs(std::move(other));
    settle();
    EXPECT_FALSE(section(panel, "takeoff_detail_as_written").expanded());
    EXPECT_TRUE(section(panel, "takeoff_detail_notes").expanded());
}

TEST_F(TakeoffDetailTest, OpenListsStayOpenForTheSameItem) {
    auto in = richInputs();
    // The first note has 200 characters, over the 180 a tile shows without a toggle, so
    // note_tile_0 can be opened. Five notes leave two behind the "+2 more notes" button.
    in.facts.notes = {std::string(200, 'n'), "Two", "Three", "Four", "Five"};
    auto& panel = build(in);
    const char* const buttons[] = {"fact_bullets_more", "scope_more", "notes_more"};
    for (const char* name : buttons) tap(named(panel, name));
    tap(named(named(panel, "scope_0_true_Skirting"), "scope_entry_tap"));
    tap(named(named(panel, "note_tile_0"), "note_tile_toggle"));
    // An entry's text is a DocProse when it is open and a DocText when closed, so the type tells
    // the state. Both helpers search the panel each time, because a reference to an entry or tile
    // would not outlast a rebuild.
    const auto entryOpen = [&] {
        return dynamic_cast<vondi::DocProse*>(&named(named(panel, "scope_0_true_Skirting"), "scope_entry_text")) !=
               nullptr;
    };
    const auto tileOpen = [&] { return buttonText(named(named(panel, "note_tile_0"), "note_tile_toggle")) == "less"; };
    EXPECT_TRUE(entryOpen());
    EXPECT_TRUE(tileOpen());
    // New inputs of the same item, then exact mode, build the lists again.
    panel.setInputs(in);
    settle();
    for (const char* name : buttons) EXPECT_EQ(buttonText(named(panel, name)), "Show less") << name;
    EXPECT_TRUE(entryOpen());
    EXPECT_TRUE(tileOpen());
    tap(named(panel, "takeoff_detail_exact"));
    settle();
    EXPECT_EQ(buttonText(named(panel, "notes_more")), "Show less");
    EXPECT_TRUE(seen(named(panel, "note_tile_4")));
    EXPECT_TRUE(tileOpen());

    // The open lists are remembered for one item. With a new id and the same facts, the buttons
    // count again what they hide: five notes less three, and four assumptions less three.
    in.item.id = "li-2";
    panel.setInputs(in);
    settle();
    EXPECT_EQ(buttonText(named(panel, "notes_more")), "+2 more notes");
    EXPECT_EQ(buttonText(named(panel, "fact_bullets_more")), "+1 more");
    EXPECT_FALSE(entryOpen());
    EXPECT_FALSE(tileOpen());
}


TEST_F(TakeoffDetailTest, ATapOnTheTextOfAChipARecordOrAnEntryReachesIt) {
    std::vector<std::string> opened;
    auto& panel = build(richInputs(&opened));
    section(panel, "takeoff_detail_as_written").controller().expand();
    settle();
    // The taps land on the inner text, not on the area around it. Selectable text takes the
    // pointer for itself, so text inside something that can be tapped has to let the press
    // through.
    tap(named(named(panel, "quantity_formula_variable_ann-1"), "doc_tag_label"));
    tap(named(named(panel, "takeoff_detail_related_li-7"), "doc_record_title"));
    EXPECT_EQ(opened, (std::vector<std::string>{"ann-1", "li-7"}));
    auto& entry = named(panel, "scope_0_true_Skirting");
    tap(named(entry, "scope_entry_text"));
    // The entry's text is looked up a second time because opening it puts a DocProse where the
    // DocText was.
    EXPECT_TRUE(dynamic_cast<vondi::DocProse*>(&named(entry, "scope_entry_text")));
    // The rest of the panel's text can still be selected.
    EXPECT_TRUE(dynamic_cast<vondi::DocText&>(named(panel, "takeoff_detail_name")).label().get_selectable());
}

TEST_F(TakeoffDetailTest, EveryControlIsReachableByTab) {
    // Another program's window may take the shared display's focus: this
    // window gets its focus straight and keeps it.
    testing_support::DisplayFocusChangesIgnored focusKept;
    auto& panel = build(richInputs());
    // Tab passes over what is folded away, so the formula's chip can be reached only once this
    // section is open.
    section(panel, "takeoff_detail_as_written").controller().expand();
    settle();
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    // gdk_event_free() gives up a reference to the event's window, so the event needs one of its
    // own. Without g_object_ref() the window would lose a reference that still belongs to GTK.
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window().get_window()->gobj()));
    focusIn->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(window().gobj()), focusIn);
    gdk_event_free(focusIn);
    std::set<std::string> reached;
    testing_support::InputDriver driver(window());
    // The count is only a generous upper bound, enough to go round the panel. Names are gathered
    // in a set, so going round more than once does no harm, and several controls with one name,
    // such as the section headers, give a single entry.
    for (int i = 0; i < 200; ++i) {
        driver.key(GDK_KEY_Tab);
        if (Gtk::Widget* focus = window().get_focus()) reached.insert(focus->get_name());
    }
    for (const char* name :
         {"takeoff_detail_exact", "doc_section_header", "fact_bullets_more", "scope_entry_tap", "scope_more",
          "quantity_formula_variable_ann-1", "doc_record_tap", "takeoff_detail_open_resource_window_li-1"}) {
        EXPECT_TRUE(reached.count(name)) << name;
    }
}

TEST_F(TakeoffDetailTest, PanelTextCanBeSelectedAndCopied) {
    auto& panel = build(richInputs());
    auto& name = dynamic_cast<vondi::DocText&>(named(panel, "takeoff_detail_name"));
    ASSERT_TRUE(name.label().get_selectable());
    // An end of -1 selects up to the last character. "copy-clipboard" is the signal the copy key
    // binding of a GtkLabel sends, so the label's own copying is used.
    name.label().select_region(0, -1);
    g_signal_emit_by_name(name.label().gobj(), "copy-clipboard");
    auto clipboard = Gtk::Clipboard::get();
    std::optional<std::string> copied;
    // The text arrives later through the main loop, which is why the loop is run until it is
    // there. The optional tells no answer yet from an answer that is empty.
    clipboard->request_text([&](const Glib::ustring& text) { copied = text; });
    ASSERT_TRUE(testing_support::pumpUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(*copied, "Plasterboard walls");
}

}  // namespace
