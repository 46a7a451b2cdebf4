// The group detail view over a loopback backend that serves the group's
// summary: the blocks and their order, the summary figures, the segments,
// evidence, questions, flags, assumption sources, a failed load and its
// retry, and a child's saved quantity reloading the summary.
#include "app/screens/assessments/widgets/takeoff_detail/group_detail_view.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_messages_section.h"
#include "app/screens/assessments/widgets/takeoff_detail/scope_chips.h"
#include "app/screens/assessments/widgets/takeoff_detail/tests/group_detail_fixture.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/tests/tender/tender_fixture.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gdk/gdkkeysyms.h>

namespace quillory::group_detail_testing {
namespace {

constexpr const char* kSummaryPath = "/go-api/assessments/a1/line-items/g1/summary";

// One child as the summary lists it. Members of more are set last, so they can add to the
// defaults, as locked and openCount do in the figures test, or replace them.
Json child(const std::string& id, double share, double total, Json more = Json::object()) {
    Json out = Json::object({{"id", id}, {"name", "Child " + id}, {"share", share}, {"total", total},
                             {"quantity", 2}, {"unit", "m2"}});
    for (const auto& member : more.items()) out[member.key()] = member.value();
    return out;
}

// A resolution makes a question count as done whatever its status: an OPEN one with resolved set
// shows no question block below.
AssessmentTodo todo(const std::string& id, const std::string& status, bool resolved = false) {
    Json json = Json::object({{"id", id}, {"name", "Question " + id}, {"status", status}});
    if (resolved) json["resolution"] = "done";
    return AssessmentTodo::fromJson(json);
}

// Opens group views in a window of its own on top of TenderTest's container and backend. A test
// sets summary, failSummary or summaryDelay, opens or reloads a view, settles, and then reads the
// mapped widgets by name.
class GroupViewTest : public tender_testing::TenderTest {
protected:
    std::unique_ptr<Gtk::Window> window;
    Gtk::ScrolledWindow* scroller = nullptr;
    Gtk::Box* content = nullptr;
    GroupDetailView* view = nullptr;
    // The summary handler reads this, failSummary and summaryDelay when a request arrives, so
    // changing them takes effect at the next load and leaves a summary already shown as it is.
    Json summary = Json::object();
    bool failSummary = false;
    engine::Duration summaryDelay{0};
    std::vector<std::string> opened;
    std::vector<engine::Subscription> held;

    void SetUp() override {
        // Checked before anything touches GTK; a skip here also leaves window null, which TearDown
        // allows for.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        static const bool fonts = vondi::registerIconFonts(GROUP_DETAIL_TEST_FONTS_DIR);
        (void)fonts;
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        TenderTest::SetUp();
        backend.on("GET", kSummaryPath, [this](const LoggedRequest&) {
            if (failSummary) return Reply::json(500, Json::object({{"error", "down"}}));
            return Reply::json(200, summary).after(summaryDelay);
        });
        backend.on("GET", "/go-api/pm/issues/:id/comments", [](const LoggedRequest&) {
            return Reply::json(200, Json::array());
        });
        // Answers for the first item of the batch only, echoing its uid as both uid and id along
        // with the quantity sent.
        backend.on("PUT", "/go-api/line-items/batch-edit", [](const LoggedRequest& request) {
            const Json entry = Json::parse(request.body)["items"][0];
            return Reply::json(200, Json::object({{"items", Json::array({Json::object(
                                                                {{"uid", entry["uid"]}, {"id", entry["uid"]},
                                                                 {"quantity", entry["quantity"]}})})}}));
        });
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        scroller = Gtk::manage(new Gtk::ScrolledWindow());
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        scroller->add(*content);
        window->add(*scroller);
        window->show_all();
    }
    void TearDown() override {
        // The window goes first, so that the views let go of their providers while the container
        // and the backend are still there, and the pump runs what that leaves in the loop. The
        // subscriptions follow, and the base fixture comes last.
        if (window) {
            window->hide();
            window.reset();
            testing_support::pumpUntilIdle();
        }
        held.clear();
        TenderTest::TearDown();
    }
    void settle() { drainRequests(); }
    void invalidateSummary() {
        container->invalidate(lineItemGroupSummaryProvider(std::make_pair(std::string("a1"), std::string("g1"))));
    }
    // Local tree: c1 (rate 10), c2 with two leaves, and a loose leaf c3.
    static LineItemPtr group(const std::string& id = "g1") {
        auto c1 = lineItem("c1", "Child c1");
        c1->unitPrice = 10;
        // Four leaves, c1, l1, l2 and c3, which make the "4 items" of the captions; c2 is a
        // sub-group and isn't counted. l2 has no name, so itemNames() gives "Unnamed item" for it.
        auto out = lineItem(id, "Walls", {c1, lineItem("c2", "Child c2", {lineItem("l1", "Leaf 1"), lineItem("l2")}),
                                          lineItem("c3", "Loose")});
        return out;
    }
    GroupDetailInputs inputs(bool root = false) {
        return {.assessmentId = "a1",
                .group = group(),
                .root = root,
                .explanation = [] {
                    auto* label = Gtk::manage(new Gtk::Label("explanation"));
                    label->set_name("test_explanation");
                    return label;
                },
                .onOpenItem = [this](const std::string& id) { opened.push_back(id); }};
    }
    // Replaces the view before, if there is one. Removing a managed view destroys it, so shows()
    // and text() can't pick up a widget of the earlier one.
    GroupDetailView& open(GroupDetailInputs given) {
        if (view) content->remove(*view);
        view = Gtk::manage(new GroupDetailView(screenRef(), std::move(given)));
        content->pack_start(*view, Gtk::PACK_SHRINK);
        view->show_all();
        settle();
        return *view;
    }
    bool shows(const std::string& name) {
        for (Gtk::Widget* widget : findAllByName(*window, name)) {
            if (widget->get_mapped()) return true;
        }
        return false;
    }
    // Throws rather than returning null, so a missing section fails the test with its name instead
    // of crashing at the first use.
    vondi::DocSection& sectionNamed(const std::string& name) {
        auto* section = dynamic_cast<vondi::DocSection*>(findByName(*view, name));
        if (!section) throw std::runtime_error("no section " + name);
        return *section;
    }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*view, name));
        return label ? std::string(label->get_text()) : "<none>";
    }
};

TEST_F(GroupViewTest, ShowsTheIndicatorThenTheBlocks) {
    summary = Json::object({{"children", Json::array({child("c1", 1, 100)})}});
    summaryDelay = 2s;
    open(inputs());
    EXPECT_TRUE(shows("group_detail_loading"));
    EXPECT_FALSE(shows("group_detail_summary"));
    // The summary block is listed while it still holds the indicator, and the messages, scope and
    // explanation come from the inputs and don't wait for it. Children join only when the reply is
    // in.
    EXPECT_EQ(view->shownBlocks(),
              (std::vector<GroupBlock>{GroupBlock::summary, GroupBlock::messages, GroupBlock::scope, GroupBlock::explain}));
    advance(2s);
    EXPECT_FALSE(shows("group_detail_loading"));
    EXPECT_EQ(text("group_detail_total"), "$100");
    EXPECT_TRUE(shows("group_detail_children"));
    EXPECT_EQ(count("GET", kSummaryPath), 1u);
}

// Runs the root and an inner group through the same summary. The order differs: an inner group has
// its children right after the figures, while the root puts evidence, questions and messages
// before them and has no scope block. Evidence, questions, children and assumptions drop out when
// they have nothing to show.
TEST_F(GroupViewTest, BlocksAndTheirOrder) {
    struct Case {
        const char* what;
        bool root;
        Json summary;
        std::vector<AssessmentTodo> todos;
        std::vector<GroupBlock> blocks;
        std::string caption;
    };
    const Json full = Json::object({{"children", Json::array({child("c1", 0.5, 100), child("c2", 0.5, 150)})},
                                    {"evidence", Json::object({{"sheets", Json::array({Json::object(
                                                                              {{"fileId", "f1"}, {"page", 2},
                                                                               {"label", "Plan"}, {"markCount", 3}})})}})},
                                    {"assumptions", Json::array({Json::object({{"text", "Paint twice."}})})}});
    // The captions draw on two sources: "2 children" counts the summary's children, though the
    // local tree has three, and "4 items" counts the leaves of the local tree. So the empty
    // summary gives "0 children, 4 items".
    const std::vector<Case> cases{
        {"root",
         true,
         full,
         {todo("t1", "OPEN")},
         {GroupBlock::summary, GroupBlock::evidence, GroupBlock::questions, GroupBlock::messages, GroupBlock::children,
          GroupBlock::assumptions, GroupBlock::explain},
         "across 2 groups, 4 items"},
        {"root without questions",
         true,
         full,
         {todo("t1", "APPROVED"), todo("t2", "OPEN", true)},
         {GroupBlock::summary, GroupBlock::evidence, GroupBlock::messages, GroupBlock::children,
          GroupBlock::assumptions, GroupBlock::explain},
         "across 2 groups, 4 items"},
        {"group",
         false,
         full,
         {todo("t1", "OPEN")},
         {GroupBlock::summary, GroupBlock::children, GroupBlock::evidence, GroupBlock::assumptions,
          GroupBlock::questions, GroupBlock::messages, GroupBlock::scope, GroupBlock::explain},
         "2 children, 4 items"},
        {"group with an empty summary",
         false,
         Json::object(),
         {},
         {GroupBlock::summary, GroupBlock::messages, GroupBlock::scope, GroupBlock::explain},
         "0 children, 4 items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        summary = c.summary;
        // The cases share g1, so a summary still held from the case before has to be dropped for
        // the new one to be loaded.
        invalidateSummary();
        GroupDetailInputs given = inputs(c.root);
        given.todos = c.todos;
        open(std::move(given));
        EXPECT_EQ(view->shownBlocks(), c.blocks);
        EXPECT_EQ(view->get_name(), c.root ? "group_detail_root" : "group_detail_g1");
        EXPECT_EQ(text("group_detail_caption"), c.caption);
        EXPECT_EQ(shows("group_detail_covers"), c.root);
        // In this table each summary that isn't empty is the full one, so it has assumptions;
        // looking for the section in the empty case would throw.
        const bool hasAssumptions = !c.summary.empty();
        if (hasAssumptions) EXPECT_EQ(sectionNamed("group_detail_assumptions").expanded(), !c.root);
        // From here on open is a number that hides the fixture's open(), so the view has to be
        // opened above.
        const int open = std::count_if(c.todos.begin(), c.todos.end(), [](const AssessmentTodo& t) { return !t.isDone(); });
        EXPECT_EQ(shows("messages_open_questions"), open > 0);
        EXPECT_EQ(shows("group_question_t1"), open > 0);
    }
}

// c1 is in the local tree and carries flags; c9 comes from the summary alone, which is how a child
// looks that the local tree doesn't know.
TEST_F(GroupViewTest, SummaryFiguresEvidenceAndFlags) {
    summary = Json::object(
        {{"children", Json::array({child("c1", 0.6, 1000.4, Json::object({{"locked", true}, {"openCount", 3},
                                                                        {"warningCount", 2}, {"evidenceCount", 1}})),
                                   child("c9", 0.4, 234)})},
         {"evidence", Json::object({{"sheets", Json::array({Json::object({{"fileId", "f1"}, {"page", 4},
                                                                          {"label", "Level 1"}, {"markCount", 1}})})}})}});
    open(inputs());
    // 1000.4 and 234 add up to 1234.4, shown without decimals.
    EXPECT_EQ(text("group_detail_total"), "$1,234");
    EXPECT_TRUE(shows("group_detail_proportion"));
    EXPECT_EQ(sectionNamed("group_detail_evidence").summary()->visibleText(), "1 marks on 1 sheets");
    EXPECT_EQ(text("group_detail_sheet_f1_4"), "Level 1 · 1 mark");
    // c1 has an evidenceCount of 1 and c9 has none, hence one of two.
    EXPECT_EQ(text("group_detail_evidence_linked"), "1 of 2 children have linked evidence");
    // The flags of c1.
    Gtk::Widget& row = *findByName(*view, "group_detail_child_c1");
    EXPECT_NE(findByName(row, "group_child_locked"), nullptr);
    EXPECT_EQ(findByName(row, "group_child_open")->get_tooltip_text(), "3 open questions");
    EXPECT_EQ(findByName(row, "group_child_warnings")->get_tooltip_text(), "2 warnings");
    EXPECT_EQ(findByName(*findByName(*view, "group_detail_child_c9"), "group_child_flags"), nullptr);
    // c9 is not in the local tree: a row without rate; c1 has its rate.
    const auto rowLabels = [&](const char* name) { return labels(*findByName(*view, name)); };
    const auto c1 = rowLabels("group_detail_child_c1");
    const auto c9 = rowLabels("group_detail_child_c9");
    EXPECT_NE(std::find(c1.begin(), c1.end(), "$10.00"), c1.end());
    EXPECT_EQ(std::find_if(c9.begin(), c9.end(), [](const std::string& t) { return t.find(".00") != std::string::npos; }),
              c9.end());
}

TEST_F(GroupViewTest, ALongSheetRowShowsWholeWithItsMarks) {
    // Twelve words of 40 letters make a text of nearly 500 characters, far too long for one line
    // of the 900 pixel window but with spaces to break at.
    const std::string label(40, 'x');
    std::string longLabel;
    for (int i = 0; i < 12; ++i) longLabel += label + " ";
    summary = Json::object(
        {{"evidence", Json::object({{"sheets", Json::array({Json::object({{"fileId", "f1"}, {"page", 2},
                                                                          {"label", longLabel}, {"markCount", 3}})})}})}});
    open(inputs());
    auto* row = dynamic_cast<Gtk::Label*>(findByName(*view, "group_detail_sheet_f1_2"));
    ASSERT_NE(row, nullptr);
    ASSERT_LT(row->get_allocated_width(), 900);
    PangoLayout* layout = row->get_layout()->gobj();
    EXPECT_FALSE(pango_layout_is_ellipsized(layout));
    EXPECT_GT(pango_layout_get_line_count(layout), 1);
}

TEST_F(GroupViewTest, AsksTheHeightOfItsNarrowestWidthAndAWidthWhateverTheHeight) {
    // Wrapped texts and headings at their own narrowest stack far taller than
    // the whole view at its narrowest; a window sized from that sum grows.
    summary = Json::object({{"children", Json::array({child("c1", 0.5, 100), child("c2", 0.5, 100)})},
                            {"evidence", Json::object({{"sheets", Json::array({Json::object(
                                                          {{"fileId", "f1"}, {"page", 1}, {"label", "Ground floor plan"},
                                                           {"markCount", 2}})})}})}});
    open(inputs());
    // A host's margins count once, whichever way it is asked.
    view->set_margin_top(6);
    // Top and bottom margins add 10 to the height and the start margin 10 to the width. GTK counts
    // margins into the preferred sizes, so narrowest already has them when it is passed back as a
    // width.
    view->set_margin_bottom(4);
    view->set_margin_start(10);
    int narrowest = 0, widest = 0;
    view->get_preferred_width(narrowest, widest);
    int minimum = 0, natural = 0;
    view->get_preferred_height(minimum, natural);
    int atNarrowest = 0, unused = 0;
    view->get_preferred_height_for_width(narrowest, atNarrowest, unused);
    EXPECT_EQ(minimum, atNarrowest);
    int atWidest = 0;
    view->get_preferred_height_for_width(widest, unused, atWidest);
    // The view wraps less at its widest, so it may need less height there than the minimum; GTK
    // wants a natural size no smaller than the minimum, hence the larger of the two.
    EXPECT_EQ(natural, std::max(minimum, atWidest));
    // From a height of 1 to one of 5000 the widths stay as they were, so the width can be settled
    // before the height.
    for (int height : {1, 200, 5000}) {
        int forHeightMin = 0, forHeightNat = 0;
        view->get_preferred_width_for_height(height, forHeightMin, forHeightNat);
        EXPECT_EQ(std::make_pair(forHeightMin, forHeightNat), std::make_pair(narrowest, widest)) << height;
    }
}

TEST_F(GroupViewTest, ShowsWholeInEachHostAtEachWidth) {
    // Nothing packed yet: the view asks its blocks as a plain box does, without coming back to itself.
    {
        // Owned here and not put in a window, so it is measured before any layout. What counts
        // most is that the three calls return.
        auto lone = std::make_unique<GroupDetailView>(screenRef(), inputs());
        int minimum = 0, natural = 0;
        lone->get_preferred_height(minimum, natural);
        lone->get_preferred_height_for_width(300, minimum, natural);
        lone->get_preferred_width_for_height(300, minimum, natural);
        EXPECT_LE(minimum, natural);
    }
    const std::string longText = "Walls are lined both faces unless the plan shows otherwise, and the corridor "
                                 "walls take fire-rated board to the ceiling line on every level";
    summary = Json::object(
        {{"children", Json::array({child("c1", 0.5, 100), child("c2", 0.3, 60), child("c3", 0.2, 40)})},
         {"evidence", Json::object({{"sheets", Json::array({Json::object({{"fileId", "f1"}, {"page", 1},
                                                                          {"label", longText}, {"markCount", 2}})})}})},
         {"assumptions", Json::array({Json::object({{"text", longText}, {"lineItemIds", Json::array({"c1", "l1"})}})})}});
    struct Host {
        const char* what;
        std::function<Gtk::Widget*(Gtk::Widget& view)> wrap;
    };
    const auto scrolled = [](Gtk::Widget& inner, bool propagate) {
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        // With no horizontal scrolling the view has to fit the width it gets, and its minimum
        // width passes on to the window.
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll->set_propagate_natural_height(propagate);
        scroll->add(inner);
        return scroll;
    };
    const std::vector<Host> hosts{
        {"scrolled", [&](Gtk::Widget& inner) { return scrolled(inner, false); }},
        {"scrolled to its natural height", [&](Gtk::Widget& inner) { return scrolled(inner, true); }},
        {"beside a list in a pane",
         [&](Gtk::Widget& inner) {
             auto* pane = Gtk::manage(new Gtk::Paned(Gtk::ORIENTATION_HORIZONTAL));
             pane->pack1(*Gtk::manage(new Gtk::Label("outline")), false, false);
             // The pane gives extra width to the view alone; the outline keeps its own, and
             // neither side shrinks below its minimum.
             pane->pack2(*scrolled(inner, false), true, false);
             return pane;
         }},
        {"in a column of the window",
         [&](Gtk::Widget& inner) {
             auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
             column->set_border_width(8);
             column->pack_start(inner, Gtk::PACK_SHRINK);
             return column;
         }},
    };
    for (const Host& host : hosts) {
        // Takes out the tree of the host before, and on the first turn the scroller and content of
        // SetUp with it; neither pointer may be used after this, so the view is made here and not
        // through open().
        window->remove();
        view = Gtk::manage(new GroupDetailView(screenRef(), inputs()));
        view->set_margin_top(6);
        view->set_margin_start(10);
        window->add(*host.wrap(*view));
        window->show_all();
        settle();
        for (int width : {360, 640, 1100}) {
            window->resize(width, 500);
            // Resizing is asynchronous, so this waits for the new width. It gives up after two
            // seconds, for a host whose minimum is wider than the window asked for doesn't get
            // there, which is also why the check below allows a wider window.
            testing_support::pumpUntil([&] { return window->get_allocated_width() == width; },
                                       std::chrono::seconds(2));
            settle();
            const std::string at = std::string(host.what) + " at " + std::to_string(width);
            ASSERT_TRUE(view->get_mapped()) << at;
            EXPECT_GE(window->get_allocated_width(), width) << at;
            EXPECT_EQ(cutWidgets(*window), std::vector<std::string>()) << at;
        }
    }
}

// The palette holds plain numbers, so a segment's colour tells its place: 1 for the largest share,
// 2 for the next, and 99 for the rest.
TEST_F(GroupViewTest, SegmentsByShare) {
    const std::array<vondi::Argb, 8> palette{1, 2, 3, 4, 5, 6, 7, 8};
    const auto make = [](std::vector<double> shares) {
        std::vector<GroupChildSummary> out;
        for (std::size_t i = 0; i < shares.size(); ++i) {
            GroupChildSummary one;
            one.id = "c" + std::to_string(i);
            one.name = "C" + std::to_string(i);
            one.share = shares[i];
            one.total = 100;
            out.push_back(one);
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<double> shares;
        std::vector<vondi::Argb> colors;  // 99: the outline
        std::vector<std::string> keys;
    };
    // In the first case c1 to c8 take the eight colours, largest share first, although c0 comes
    // first in the list. c0 and c9, with 0.02 and 0.01, are left for a last segment in the outline
    // colour without a tap key. The second case has nine children, but seven of them have no
    // share, so nothing is left over and there is no such segment.
    const std::vector<Case> cases{
        {"ten children and a remainder", {0.02, 0.2, 0.15, 0.12, 0.1, 0.09, 0.08, 0.07, 0.06, 0.01},
         {1, 2, 3, 4, 5, 6, 7, 8, 99},
         {"group_detail_segment_c1", "group_detail_segment_c2", "group_detail_segment_c3", "group_detail_segment_c4",
          "group_detail_segment_c5", "group_detail_segment_c6", "group_detail_segment_c7", "group_detail_segment_c8",
          ""}},
        {"zero shares make no segment", {0.5, 0.3, 0, 0, 0, 0, 0, 0, 0}, {1, 2},
         {"group_detail_segment_c0", "group_detail_segment_c1"}},
        {"all zero", {0, 0}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> taps;
        const auto segments = GroupDetailView::segments(make(c.shares), palette, 99,
                                                        [&](const std::string& id) { taps.push_back(id); });
        std::vector<vondi::Argb> colors;
        std::vector<std::string> keys;
        for (const ProportionSegment& segment : segments) {
            colors.push_back(segment.color);
            keys.push_back(segment.tapKey.value_or(""));
            if (segment.onTap) segment.onTap();
        }
        EXPECT_EQ(colors, c.colors);
        EXPECT_EQ(keys, c.keys);
        // The case with no segments has no colours either, and back() or front() of an empty
        // vector is undefined.
        if (!segments.empty()) {
            const bool other = c.colors.back() == 99;
            if (other) EXPECT_EQ(segments.back().tooltip, "Other");
            // The rest segment stands for several children and reports no id, so it makes one tap
            // fewer: nine segments, eight taps in the first case.
            EXPECT_EQ(taps.size(), segments.size() - (other ? 1 : 0));
            EXPECT_EQ(segments.front().tooltip, "C" + taps.front().substr(1) + " · $100");
        }
    }
    // Without an open action no segment reacts.
    for (const ProportionSegment& segment : GroupDetailView::segments(make({0.5, 0.5}), palette, 99, nullptr)) {
        EXPECT_FALSE(segment.onTap);
    }
}

TEST_F(GroupViewTest, AllSharesZeroDrawNoBar) {
    summary = Json::object({{"children", Json::array({child("c1", 0, 10), child("c2", 0, 20)})}});
    open(inputs());
    EXPECT_TRUE(shows("group_detail_summary"));
    EXPECT_FALSE(shows("group_detail_proportion"));
}

// l1 is a leaf of the local tree and gets its name. zz isn't in the tree, so its button has a
// general text, but it still passes its id to onOpenItem.
TEST_F(GroupViewTest, AnAssumptionSourceOutsideTheSubtreeStillOpens) {
    summary = Json::object(
        {{"assumptions", Json::array({Json::object({{"text", "Paint twice."}, {"lineItemIds", Json::array({"l1", "zz"})}})})}});
    open(inputs());
    auto* inside = dynamic_cast<Gtk::Button*>(findByName(*view, "group_assumption_source_l1"));
    auto* outside = dynamic_cast<Gtk::Button*>(findByName(*view, "group_assumption_source_zz"));
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(labels(*inside), std::vector<std::string>{"Leaf 1"});
    EXPECT_EQ(labels(*outside), std::vector<std::string>{"Source item"});
    EXPECT_EQ(outside->get_tooltip_text(), "Open source item");
    testing_support::click(*outside);
    EXPECT_EQ(opened, std::vector<std::string>{"zz"});
}

TEST_F(GroupViewTest, CountsAndNamesReadTheLocalTreeAsTheScopeChipsDo) {
    const auto leaf = lineItem("x", "Shared");
    struct Case {
        const char* what;
        std::vector<LineItemPtr> children;
    };
    const std::vector<Case> cases{
        {"nested three levels and a loose leaf after",
         {lineItem("a", "A", {lineItem("b", "B", {lineItem("l1"), lineItem("l2")})}), lineItem("l3")}},
        {"one leaf under two parents", {leaf, lineItem("s", "S", {leaf})}},
        {"a sub-group whose children are all missing", {lineItem("s", "S", {nullptr})}},
        {"only a missing child", {nullptr}},
        {"no children", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupDetailInputs given = inputs();
        given.group = lineItem("g1", "Walls", c.children);
        // Read before open(), which moves given away. The leaves the chips would list are the
        // expected count, so the caption and the scope block can't drift apart, not even on shared
        // or missing children.
        const std::vector<ScopeGroup> groups = ScopeChips::groupsOf(*given.group);
        std::size_t leaves = 0;
        for (const ScopeGroup& group : groups) leaves += group.leaves.size();
        open(std::move(given));
        EXPECT_EQ(view->caption(0), "0 children, " + std::to_string(leaves) + " items");
        const std::vector<GroupBlock> shown = view->shownBlocks();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), GroupBlock::scope), groups.empty() ? 0 : 1);
    }
    open(inputs());
    // The group itself is found as well as its leaves, an item without a name gets the general
    // one, and an unknown id is left out instead of being named.
    EXPECT_EQ(view->itemNames({"l1", "l2", "g1", "zz"}),
              (std::map<std::string, std::string>{{"g1", "Walls"}, {"l1", "Leaf 1"}, {"l2", "Unnamed item"}}));
    EXPECT_TRUE(view->itemNames({}).empty());
}

// Parents from the server may form a cycle, or a chain deeper than the stack:
// the view counts, names and groups them all the same.
TEST_F(GroupViewTest, ACycleOfParentsOrAVeryDeepChainIsWalkedToItsEnd) {
    // Two sub-groups, each the other's child, and a leaf beside them.
    auto a = lineItem("A", "A");
    // With a in b and, below, b in a, a walk that doesn't remember where it has been would never
    // end.
    auto b = lineItem("B", "B", {lineItem("b1", "Leaf b1"), a});
    a->childLineItems = {lineItem("a1", "Leaf a1"), b};
    GroupDetailInputs looped = inputs();
    looped.group = lineItem("g1", "Walls", {a, lineItem("x", "x")});
    open(looped);
    EXPECT_EQ(view->caption(0), "0 children, 3 items");
    EXPECT_EQ(view->itemNames({"b1", "A", "nope"}), (std::map<std::string, std::string>{{"A", "A"}, {"b1", "Leaf b1"}}));
    std::vector<std::vector<std::string>> groups;
    for (const ScopeGroup& group : ScopeChips::groupsOf(*looped.group)) {
        groups.emplace_back();
        for (const LineItemPtr& leaf : group.leaves) groups.back().push_back(leaf->id);
    }
    // The loose leaf x forms the first group, and the leaves of A and of B beneath it come
    // together in the second.
    EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{"x"}, {"a1", "b1"}}));
    // The group itself as its own grandchild.
    a->childLineItems = {looped.group};
    // Only x is left as a leaf: A leads back to g1 and nowhere else. The view reads the shared
    // items afresh, so the change shows without new inputs.
    EXPECT_EQ(view->caption(0), "0 children, 1 items");
    // The items own each other through shared pointers, so the loops have to be cut by hand or
    // they would never be freed.
    a->childLineItems.clear();
    b->childLineItems.clear();

    constexpr int kDepth = 20000;
    std::vector<LineItemPtr> chain{lineItem("bottom", "Bottom")};
    // Each item wraps the one before it, so the last is the top. The vector also holds each level,
    // which the taking apart below relies on.
    for (int i = 0; i < kDepth; ++i) chain.push_back(lineItem("c" + std::to_string(i), std::nullopt, {chain.back()}));
    GroupDetailInputs deep = inputs();
    deep.group = lineItem("g1", "Walls", {chain.back(), lineItem("y", "y")});
    open(deep);
    EXPECT_EQ(view->caption(0), "0 children, 2 items");
    EXPECT_EQ(view->itemNames({"bottom"}), (std::map<std::string, std::string>{{"bottom", "Bottom"}}));
    // Replaces the view that holds the deep group, and the reset below drops the other hold. After
    // that the vector still keeps each level alive while the children are cleared, so no
    // destructor runs down the chain.
    open(inputs());
    deep.group.reset();
    // Let go from the top, one level at a time: the chain's own destructors would recurse.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->childLineItems.clear();
}

TEST_F(GroupViewTest, AFailedLoadOffersRetryAndKeepsTheOtherBlocks) {
    failSummary = true;
    GroupDetailInputs given = inputs();
    given.todos = {todo("t1", "OPEN")};
    open(std::move(given));
    // The client tries a failing read again before it gives up.
    for (int i = 0; i < 30 && !shows("group_detail_error"); ++i) advance(2s);
    ASSERT_TRUE(shows("group_detail_error"));
    // How many reads the client makes before giving up is its own affair, so the count is taken
    // here and the retry has to add just one.
    const std::size_t reads = count("GET", kSummaryPath);
    EXPECT_EQ(labels(*findByName(*view, "group_detail_error")).front(), "Could not load this group");
    EXPECT_EQ(view->shownBlocks(), (std::vector<GroupBlock>{GroupBlock::summary, GroupBlock::questions,
                                                            GroupBlock::messages, GroupBlock::scope,
                                                            GroupBlock::explain}));
    failSummary = false;
    summary = Json::object({{"children", Json::array({child("c1", 1, 50)})}});
    testing_support::click(*window, "group_detail_retry");
    settle();
    EXPECT_EQ(count("GET", kSummaryPath), reads + 1);
    EXPECT_FALSE(shows("group_detail_error"));
    EXPECT_EQ(text("group_detail_total"), "$50");
}

// Saves a quantity through the entry in the row of c1 and nothing else: the test doesn't
// invalidate the summary itself, so the second read has to follow from the save.
TEST_F(GroupViewTest, ASavedChildQuantityReloadsTheSummaryAndKeepsTheScroll) {
    assessments[kId] = assessmentJson(kId);
    trees[kId] = tender_testing::treeReply({tender_testing::lineItemJson("c1", Json::object({{"quantity", 2}}))});
    held.push_back(container->listen(assessmentLineItemsProvider(kId), [](const auto&) {}));
    load();
    settle();
    summary = Json::object({{"children", Json::array({child("c1", 0.5, 100), child("c2", 0.5, 100)})}});
    window->resize(900, 300);
    open(inputs());
    ASSERT_EQ(text("group_detail_total"), "$200");
    auto adjustment = scroller->get_vadjustment();
    // Setting 40 would be clamped if the scroll range were shorter than that.
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_upper() - adjustment->get_page_size() > 40; }));
    adjustment->set_value(40);

    // Set before the edit, so the reload that follows the save finds new totals: 300 and 100 make
    // the $400 below.
    summary = Json::object({{"children", Json::array({child("c1", 0.75, 300), child("c2", 0.25, 100)})}});
    auto* entry = dynamic_cast<Gtk::Entry*>(findByName(*findByName(*view, "group_detail_child_c1"), "quick_edit_quantity"));
    ASSERT_NE(entry, nullptr);
    // The entry may already hold a quantity; emptied first, it ends up with 6 and not with 6
    // joined to the old digits.
    entry->set_text("");
    testing_support::typeInto(*entry, "6");
    testing_support::InputDriver::of(*entry).key(GDK_KEY_Return);
    settle();
    const auto puts = backend.requestsTo("PUT", "/go-api/line-items/batch-edit");
    ASSERT_EQ(puts.size(), 1u);
    const Json sent = Json::parse(puts[0].body)["items"][0];
    EXPECT_EQ(sent["uid"], "c1");
    EXPECT_EQ(sent["quantity"], 6);
    EXPECT_EQ(count("GET", kSummaryPath), 2u);
    EXPECT_EQ(text("group_detail_total"), "$400");
    EXPECT_DOUBLE_EQ(adjustment->get_value(), 40);
}

TEST_F(GroupViewTest, ListsAndSectionsStayAsTheUserLeftThemAcrossAReload) {
    Json children = Json::array();
    for (int i = 0; i < 5; ++i) children.push_back(child("k" + std::to_string(i), 0.2, 10));
    summary = Json::object({{"children", children},
                            {"assumptions", Json::array({Json::object({{"text", "Paint twice."}})})}});
    open(inputs());
    // The prefix ends in an underscore, so the section named group_detail_children isn't counted
    // as a row.
    auto rows = [&] { return namesStarting(*view, "group_detail_child_").size(); };
    ASSERT_EQ(rows(), 3u);
    // The fold column's parent is the list itself, which has the toggle; five children start
    // folded to three.
    auto* list = dynamic_cast<vondi::DocFoldedList*>(
        findByName(*findByName(*view, "group_detail_children"), "doc_fold_column")->get_parent());
    ASSERT_NE(list, nullptr);
    testing_support::click(*list->toggle());
    settle();
    ASSERT_EQ(rows(), 5u);
    // An inner group starts with its assumptions open, so folding them is a change a rebuild could
    // undo.
    sectionNamed("group_detail_assumptions").controller().collapse();
    settle();

    invalidateSummary();
    settle();
    EXPECT_EQ(count("GET", kSummaryPath), 2u);
    EXPECT_EQ(rows(), 5u);
    EXPECT_FALSE(sectionNamed("group_detail_assumptions").expanded());
    EXPECT_TRUE(sectionNamed("group_detail_children").expanded());
}

TEST_F(GroupViewTest, NewInputsKeepTheOpenedQuestionsAndScopeChips) {
    summary = Json::object({{"children", Json::array({child("c1", 1, 50)})}});
    std::vector<LineItemPtr> leaves;
    for (int i = 0; i < 10; ++i) leaves.push_back(lineItem("s" + std::to_string(i), "Leaf " + std::to_string(i)));
    // Makes a new group object at each call with the same id and the same leaves, so the view
    // can't rely on the object to know its group again.
    const auto given = [&](int questions) {
        GroupDetailInputs out = inputs();
        out.group = lineItem("g1", "Walls", leaves);
        for (int i = 0; i < questions; ++i) out.todos.push_back(todo("t" + std::to_string(i), "OPEN"));
        return out;
    };
    open(given(5));
    sectionNamed("group_detail_scope").controller().expand();
    settle();
    auto questions = [&] { return namesStarting(*view, "group_question_").size(); };
    auto chips = [&] { return namesStarting(*view, "scope_chip_").size(); };
    ASSERT_EQ(questions(), 3u);
    ASSERT_EQ(chips(), 8u);
    auto* list = dynamic_cast<vondi::DocFoldedList*>(
        findByName(*findByName(*view, "group_detail_questions"), "doc_fold_column")->get_parent());
    ASSERT_NE(list, nullptr);
    testing_support::click(*list->toggle());
    auto* more = dynamic_cast<Gtk::Button*>(findByName(*view, "scope_chips_more"));
    ASSERT_NE(more, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(more->translate_coordinates(*content, 0, 0, x, y));
    // y is the button's place within the scrolled content, so this brings it into the window
    // before the click.
    scroller->get_vadjustment()->set_value(y);
    settle();
    testing_support::click(*more);
    settle();
    ASSERT_EQ(questions(), 5u);
    ASSERT_EQ(chips(), 10u);

    // Twice: the state must also outlive a rebuild of the rebuilt blocks.
    for (int questionsNow : {6, 7}) {
        view->setInputs(given(questionsNow));
        settle();
        EXPECT_EQ(questions(), static_cast<std::size_t>(questionsNow));
        EXPECT_EQ(chips(), 10u);
        EXPECT_FALSE(shows("scope_chips_more"));
    }

    // Another group starts as it would when first opened.
    GroupDetailInputs other = given(5);
    // The leaves are the same as before; the new id and name alone make it another group, and the
    // lists fold again.
    other.group = lineItem("g2", "Floors", leaves);
    view->setInputs(std::move(other));
    settle();
    EXPECT_EQ(questions(), 3u);
    EXPECT_FALSE(sectionNamed("group_detail_scope").expanded());
    sectionNamed("group_detail_scope").controller().expand();
    settle();
    EXPECT_EQ(chips(), 8u);
    EXPECT_TRUE(shows("scope_chips_more"));
}

TEST_F(GroupViewTest, ReadOnlyRowsOfferNoQuantityEntry) {
    summary = Json::object({{"children", Json::array({child("c1", 1, 50)})}});
    GroupDetailInputs given = inputs();
    given.readOnly = true;
    open(std::move(given));
    Gtk::Widget* row = findByName(*view, "group_detail_child_c1");
    ASSERT_NE(row, nullptr);
    Gtk::Widget* entry = findByName(*row, "quick_edit_quantity");
    // The row may leave the entry out or keep it hidden; either will do.
    EXPECT_TRUE(!entry || !entry->get_mapped());
}

}  // namespace
}  // namespace quillory::group_detail_testing
