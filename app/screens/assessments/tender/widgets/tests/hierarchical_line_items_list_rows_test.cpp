// The tree's card rows on screen: what each card or header is given by the
// row and list flags, the ruler button, taps and the read-only details
// dialog, review buttons, the review header with its step reconciliation,
// and the outline tracking of the card list and the grid.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_outline.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_rows.h"
#include "app/screens/assessments/tender/widgets/tests/hierarchical_line_items_list_rows_fixture.h"
#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "app/screens/assessments/widgets/line_items/line_item_card.h"
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "app/screens/assessments/widgets/review_mode/review_approval_button.h"
#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"
#include "app/services/providers/change_signals.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/edit_log.h"

#include <gtest/gtest.h>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using S = vondi::ProcessingStatus;

// The page defaults to p1, since the tooltip cases below differ only in mark, label, value and
// unit.
vondi::MeasurementRef source(const std::string& mark, std::optional<std::string> label, std::optional<double> value,
                             std::optional<std::string> unit = std::nullopt, std::optional<std::string> page = "p1") {
    vondi::MeasurementRef ref(mark);
    ref.label = std::move(label);
    ref.value = value;
    ref.unit = std::move(unit);
    ref.pageId = std::move(page);
    return ref;
}

// An item's own status wins while it is queued, in progress or in preprocessing. Otherwise its
// photo's status shows, and only while the photo is being worked on: an errored item with an
// indexing photo shows indexing, while a succeeded item with an errored photo shows nothing.
TEST(LineItemRowStatus, TheItemsOwnWhileWorkedOnElseItsPhotos) {
    struct Case {
        std::optional<S> own;
        std::optional<std::string> imageId;
        std::optional<S> image;
        std::optional<S> shown;
    };
    const Case cases[] = {
        {S::errored, "img", S::indexing, S::indexing},   {S::queued, "img", S::succeeded, S::queued},
        {S::queued, "img", S::indexing, S::queued},      {S::inProgress, std::nullopt, std::nullopt, S::inProgress},
        {S::inPreProcessing, "", S::queued, S::inPreProcessing},
        {S::succeeded, "img", S::errored, std::nullopt}, {std::nullopt, "img", S::inProgress, S::inProgress},
        {std::nullopt, "", S::queued, std::nullopt},     {S::errored, "other", S::indexing, std::nullopt},
    };
    for (const auto& c : cases) {
        vondi::LineItem item("li");
        item.status = c.own;
        if (c.imageId) item.assessmentImage = std::make_shared<vondi::AssessmentImage>(*c.imageId);
        std::map<std::string, S> statuses;
        // For an empty image id the status is filed under the empty key, so the case expecting no
        // status shows that an empty id is not looked up. The id "other" finds nothing because the
        // entry stands under "img".
        if (c.image) statuses.emplace(c.imageId && !c.imageId->empty() ? "img" : "", *c.image);
        EXPECT_EQ(_statusForLineItem(item, statuses), c.shown)
            << (c.own ? c.own->name() : "none") << " / " << c.imageId.value_or("no image");
    }
}

// A source is named by its label, or by its mark when the label is missing or empty. The value and
// unit follow only when there is a value; without a unit the space before it stays, as in "Plan A
// - 12.5 ". Markup characters pass through unchanged.
TEST(LineItemRulerTooltip, OneLinePerSourceInPlainText) {
    struct Case {
        std::vector<vondi::MeasurementRef> sources;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{source("a1", "Plan A", 12.5)}, "Plan A - 12.5 "},
        {{source("a1", "Plan A", std::nullopt)}, "Plan A"},
        {{source("a1", std::nullopt, 3, "m2")}, "a1 - 3 m2"},
        {{source("a1", "", std::nullopt)}, "a1"},
        {{source("a1", "<b>Wall</b> & co", 2, "m"), source("a2", "B", 1e300, "m")}, "<b>Wall</b> & co - 2 m\nB - 1e+300 m"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lineItemMeasuredSourcesTooltip(c.sources), c.text);
}

TEST(LineItemOutlineActive, FromTheGridsTopRowAndTheCardOffsets) {
    const std::vector<std::string> outline = {"g1", "g2"};
    std::vector<std::optional<std::string>> rows = {"g1", "a", std::nullopt, "b", "c", "g2", "d"};
    // The active node is the last outline node whose row is at or above the top row. g2 is at
    // index 5, so top row 4 still belongs to g1. Rows without an id, like index 2, match nothing.
    for (const auto& [top, active] : std::vector<std::pair<int, std::string>>{{0, "g1"}, {4, "g1"}, {5, "g2"}, {6, "g2"}}) {
        EXPECT_EQ(tableOutlineCandidate(outline, rows, top), active) << top;
    }
    // A node not among the rows (collapsed away) is passed over; nothing reached gives the first.
    EXPECT_EQ(tableOutlineCandidate({"gx", "g2"}, rows, 0), "gx");
    EXPECT_EQ(tableOutlineCandidate({}, rows, 3), std::nullopt);

    // With 100 passed in, a top of 124 counts as reached and 125 does not. Among the reached nodes
    // the later one in the outline wins, not the one nearest the line: g2 at -400 beats g1 at -50.
    for (const auto& [y, active] : std::vector<std::pair<double, std::string>>{{124, "g2"}, {125, "g1"}, {-400, "g2"}}) {
        const auto tops = [y](const std::string& id) -> std::optional<double> {
            if (id == "g1") return -50.0;
            if (id == "g2") return y;
            return std::nullopt;
        };
        EXPECT_EQ(resolveOutlineActiveId(outline, tops, 100), active) << y;
    }
    // While no card has a known offset, the first node is active.
    EXPECT_EQ(resolveOutlineActiveId(outline, [](const std::string&) { return std::optional<double>(); }, 0), "g1");
}

class CardRowsTest : public TreeRowsTest {};

// The same tree is shown editable and read-only. Read-only takes away the selection state, its
// callbacks and the drop targets, but leaves depth, statuses and folding as they were.
TEST_F(CardRowsTest, CardInputsFollowTheRowAndTheListFlags) {
    // A group depended on by a plain item, an item with a child, and one on a photo being indexed.
    auto dependedGroup = node("dep-group", {node("dep-child")}, "GROUP");
    auto parent = node("parent", {node("child")});
    // dep-group hangs only on this link and is not among the list's items, so it can show up only
    // as a dependency under parent.
    parent->dependencyLineItems = {dependedGroup};
    auto photo = node("photo");
    photo->status = S::errored;
    photo->assessmentImage = std::make_shared<vondi::AssessmentImage>("img-1");
    auto queued = node("queued");
    queued->status = S::queued;
    auto group = node("group", {parent, photo, queued}, "GROUP");
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        auto in = inputs({group});
        in.readOnly = readOnly;
        // The photo item is errored itself, so indexing can reach its card only through this map.
        in.processingStatuses = {{"img-1", S::indexing}};
        showList(std::move(in));
        auto& card = dynamic_cast<LineItemCard&>(shownNamed("line_item_card_parent"));
        EXPECT_EQ(card.inputs().selectionState.has_value(), !readOnly);
        EXPECT_EQ(card.inputs().onSelectionChanged != nullptr, !readOnly);
        EXPECT_EQ(card.inputs().selectsChildren, !readOnly);
        // Depth counts from the roots: the group header is at 0 and its direct children at 1.
        EXPECT_EQ(card.inputs().config.depth, 1);
        EXPECT_TRUE(card.inputs().config.isChild);
        EXPECT_EQ(findByName(*list, "line_item_drop_target_parent") != nullptr, !readOnly);
        if (!readOnly) {
            // The drop target is the row and the card's own frame: found by any of the three.
            Gtk::Widget* target = findByName(*list, "line_item_drop_target_parent");
            EXPECT_EQ(findByName(*list, "line_item_row_parent"), target);
            EXPECT_EQ(&shownNamed("line_item_card_parent"), target);
        }
        EXPECT_EQ(dynamic_cast<LineItemCard&>(shownNamed("line_item_card_photo")).inputs().processingStatus, S::indexing);
        EXPECT_EQ(dynamic_cast<LineItemCard&>(shownNamed("line_item_card_queued")).inputs().processingStatus, S::queued);
        EXPECT_EQ(dynamic_cast<LineItemCard&>(shownNamed("line_item_card_child")).inputs().processingStatus, std::nullopt);

        // The depended-on group is a plain card without a drag wrapper or review button.
        auto& dependency = dynamic_cast<LineItemCard&>(shownNamed("line_item_dependency_card_dep-group"));
        EXPECT_EQ(dependency.inputs().reviewButton, nullptr);
        EXPECT_EQ(findByName(*list, "line_item_drop_target_dep-group"), nullptr);
        // The dependency card cannot be opened, although dep-group has a child.
        EXPECT_EQ(dependency.inputs().onToggleExpand, nullptr);

        auto& header = dynamic_cast<LineItemGroupHeader&>(shownNamed("line_item_group_group"));
        EXPECT_EQ(header.inputs().depth, 0);
        EXPECT_EQ(header.inputs().onSelectionChanged != nullptr, !readOnly);
        EXPECT_EQ(header.inputs().selectsChildren, !readOnly);
        if (!readOnly) {
            // Ticking the header must reach the items below it, so the check reads the state of
            // queued, not of the group.
            header.inputs().onSelectionChanged(true);
            pumpUntilIdleAndFrames();
            EXPECT_EQ(list->state().selectionStateFor(*queued), LineItemSelectionState::ticked);
        }
        // The tick rebuilt the header: take the new one.
        auto& shown = dynamic_cast<LineItemGroupHeader&>(shownNamed("line_item_group_group"));
        ASSERT_NE(shown.inputs().onToggleExpand, nullptr);
        shown.inputs().onToggleExpand();
        pumpUntilIdleAndFrames();
        EXPECT_EQ(findByName(*list, "line_item_card_parent"), nullptr) << "the group folded away";
    }
}

// The steps build on one another: each changes the same inputs, so the status of another photo is
// added while img-a is still in progress. Reordering them changes what counts as a change.
TEST_F(CardRowsTest, ARowIsBuiltAgainExactlyWhenWhatItsCardShowsChanges) {
    // Each step changes what one card shows (or nothing); the row is built again for a change,
    // also back to an earlier look, and kept otherwise, as is its sibling throughout.
    auto a = node("a");
    a->assessmentImage = std::make_shared<vondi::AssessmentImage>("img-a");
    auto b = node("b");
    const auto group = node("group", {a, b}, "GROUP");
    auto in = inputs({group});
    // showList takes its inputs by value, so this call copies them and later steps can edit the
    // local ones without touching the list's until setInputs. The item records behind the pointers
    // are still shared.
    showList(in);
    struct Step {
        const char* what;
        std::function<void(HierarchicalLineItemsListInputs&)> change;
        bool rebuilt;
        std::function<void(const LineItemCardInputs&)> check;
    };
    const Step steps[] = {
        {"the same inputs", [](auto&) {}, false, [](const auto&) {}},
        {"lit", [](auto& in) { in.twinHighlightedIds = {"a"}; }, true, [](const auto& card) { EXPECT_TRUE(card.isTwinLit); }},
        {"unlit", [](auto& in) { in.twinHighlightedIds = {}; }, true, [](const auto& card) { EXPECT_FALSE(card.isTwinLit); }},
        {"its photo indexed", [](auto& in) { in.processingStatuses = {{"img-a", S::indexing}}; }, true,
         [](const auto& card) { EXPECT_EQ(card.processingStatus, S::indexing); }},
        {"its photo in progress", [](auto& in) { in.processingStatuses = {{"img-a", S::inProgress}}; }, true,
         [](const auto& card) { EXPECT_EQ(card.processingStatus, S::inProgress); }},
        {"another photo's status", [](auto& in) { in.processingStatuses.insert_or_assign("img-other", S::queued); }, false,
         [](const auto& card) { EXPECT_EQ(card.processingStatus, S::inProgress); }},
        {"marked", [](auto& in) { in.selectedIds = std::set<std::string>{"a"}; }, true,
         [](const auto& card) { EXPECT_TRUE(card.isHighlighted); }},
        {"its record refetched", [&a](auto& in) {
             // The group record stays the same and only its child pointer is replaced. The new
             // record has the same id, so the row must notice the changed record and not just the
             // id.
             auto fresh = std::make_shared<vondi::LineItem>(*a);
             fresh->name = "a again";
             in.items[0]->childLineItems[0] = fresh;
         }, true, [](const auto& card) { EXPECT_EQ(card.lineItem->name, "a again"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The row widgets are looked up again in every step because a rebuild in the step before
        // may have replaced the one for a.
        Gtk::Widget* rowA = list->rowContexts().find("a");
        Gtk::Widget* rowB = list->rowContexts().find("b");
        ASSERT_NE(rowA, nullptr);
        ASSERT_NE(rowB, nullptr);
        // The counter covers the whole list, so a difference of exactly 1 also shows that neither
        // the group header nor b was built again.
        const int builds = list->rowBuilds();
        step.change(in);
        list->setInputs(in);
        pumpUntilIdleAndFrames();
        // Built again, or the widget of its old look given the new one.
        EXPECT_EQ(list->rowBuilds() - builds, step.rebuilt ? 1 : 0);
        if (!step.rebuilt) EXPECT_EQ(list->rowContexts().find("a"), rowA);
        EXPECT_EQ(list->rowContexts().find("b"), rowB);
        step.check(dynamic_cast<LineItemCard&>(shownNamed("line_item_card_a")).inputs());
    }
}

TEST_F(CardRowsTest, AGroupRowBuiltAfterItsSubtreeChangedShowsTheNewFigures) {
    // The group rows take what the list worked out for the tree: a record refetched under the same
    // groups, or changed in place and announced, must not leave the old figures to a row built after.
    auto leaf = node("a");
    leaf->warningMessage = std::string("first");
    auto inner = node("inner", {leaf}, "GROUP");
    auto outer = node("outer", {inner}, "GROUP");
    auto in = inputs({outer});
    showList(in);
    // Reads the warning as assistive technology would hear it, after forcing the inner row to be
    // built anew. It relies on outer being open on entry, since the two toggles close it and open
    // it again.
    const auto innerWarnings = [&] {
        // The inner row is dropped with its parent closed and built again as it opens.
        list->toggleExpansion("outer");
        pumpUntilIdleAndFrames();
        list->toggleExpansion("outer");
        pumpUntilIdleAndFrames();
        Gtk::Widget& row = shownNamed("line_item_group_inner");
        if (Gtk::Widget* tag = testing_support::findByName(row, "line_item_warning_tag")) {
            const char* name = atk_object_get_name(gtk_widget_get_accessible(tag->gobj()));
            return std::string(name ? name : "");
        }
        // A wide row paints its tag: it is heard among the line's painted pieces.
        auto* line = dynamic_cast<LineItemRowLine*>(dynamic_cast<LineItemGroupHeader&>(row).activeLayout());
        for (int i = 0; line && i < line->paintedAccessibleCount(); ++i) {
            const char* name = atk_object_get_name(line->paintedAccessible(i));
            if (name && std::string_view(name).starts_with("Warning")) return std::string(name);
        }
        return std::string("no tag");
    };
    // A group's tag gathers the warnings of the items below it, each led by the item's name, here
    // "a: first".
    EXPECT_EQ(innerWarnings(), "Warning: a: first");

    auto refetched = std::make_shared<vondi::LineItem>(*leaf);
    refetched->warningMessage = std::string("refetched");
    // inner and outer are still the same objects and only the list of children differs, so figures
    // remembered by group record alone would still say "first".
    inner->childLineItems = {refetched};
    list->setInputs(in);
    pumpUntilIdleAndFrames();
    EXPECT_EQ(innerWarnings(), "Warning: a: refetched");

    // Here the record is changed in place and no inputs are set. The version increment is the only
    // signal that figures worked out earlier no longer hold.
    refetched->warningMessage = std::string("edited");
    container->read(lineItemsVersionProvider.notifier())->increment();
    pumpUntilIdleAndFrames();
    EXPECT_EQ(innerWarnings(), "Warning: a: edited");
}

// Toggling must work for a row on screen, for a group hidden under a closed parent, for an item
// with only dependencies and for the copies a filter makes. Each part starts from the state the
// part before left behind.
TEST_F(CardRowsTest, AToggleOpensByTheRowShownAndByTheTreeWhenTheRowIsNotShown) {
    auto x = node("x");
    x->tags = "kept";
    auto d = node("d");
    d->dependencyLineItems = {node("dep")};
    auto g2 = node("g2", {x}, "GROUP");
    auto g1 = node("g1", {g2, d}, "GROUP");
    showList(inputs({g1, node("y")}));
    // Banner rows are left out, so the lists below name just the items and the dependencies shown
    // as rows.
    const auto shown = [&] {
        std::vector<std::string> ids;
        for (const auto& row : list->visibleRows()) {
            if (!row.isDependencyBanner) ids.push_back(row.item->id);
        }
        return ids;
    };
    using Ids = std::vector<std::string>;
    // Inside g1 the plain item d is shown before the group g2, although the record holds them the
    // other way round. The roots keep g1 before y.
    ASSERT_EQ(shown(), (Ids{"g1", "d", "dep", "g2", "x", "y"}));
    // A shown group closes and opens again.
    list->toggleExpansion("g2");
    EXPECT_EQ(shown(), (Ids{"g1", "d", "dep", "g2", "y"}));
    list->toggleExpansion("g2");
    EXPECT_EQ(shown(), (Ids{"g1", "d", "dep", "g2", "x", "y"}));
    // Under a closed parent the group is not shown: it is found in the tree and still toggles.
    list->toggleExpansion("g1");
    list->toggleExpansion("g2");
    // The rows cannot show this change while g1 is closed, so the set of open ids is checked
    // directly.
    EXPECT_FALSE(list->expandedIds().contains("g2"));
    list->toggleExpansion("g2");
    list->toggleExpansion("g1");
    EXPECT_EQ(shown(), (Ids{"g1", "d", "dep", "g2", "x", "y"}));
    // An item with dependencies only opens them, not as a parent.
    list->toggleExpansion("d");
    EXPECT_EQ(shown(), (Ids{"g1", "d", "g2", "x", "y"}));
    list->toggleExpansion("d");
    // Open dependencies and open parents are kept in separate sets. Putting d into the parents'
    // set would mark an item without children as an open parent.
    EXPECT_TRUE(list->state().expandedDependencyIds.contains("d"));
    EXPECT_FALSE(list->expandedIds().contains("d"));
    EXPECT_EQ(shown(), (Ids{"g1", "d", "dep", "g2", "x", "y"}));
    // An id in no row and not in the tree changes nothing.
    const auto parents = list->expandedIds();
    const auto dependencies = list->state().expandedDependencyIds;
    list->toggleExpansion("missing");
    EXPECT_EQ(list->expandedIds(), parents);
    EXPECT_EQ(list->state().expandedDependencyIds, dependencies);
    // Filtered, the groups shown are copies: they toggle by their id like the records.
    list->setTagFilter({"kept"});
    // Only x carries the tag. g1 and g2 stay because they lead to it, while d, dep and y drop out.
    ASSERT_EQ(shown(), (Ids{"g1", "g2", "x"}));
    list->toggleExpansion("g2");
    EXPECT_EQ(shown(), (Ids{"g1", "g2"}));
    list->setTagFilter({});
    // g2 was closed while the filter was on and stays closed without it, so x is missing here: the
    // open state belongs to the id and not to the filtered copy.
    EXPECT_EQ(shown(), (Ids{"g1", "d", "dep", "g2", "y"}));
}

// Each anchor of a measurement becomes a source of its own, which is why Plan A, with two anchors,
// appears twice in the tooltip. Its empty unit leaves the space at the end of those lines.
TEST_F(CardRowsTest, TheRulerButtonListsTheSourcesAndJumpsToTheFirstWithItsPageMarks) {
    auto measured = node("measured");
    vondi::AssessmentMeasurement first("r1", "Plan A", 12.5, "");
    vondi::SourceAnchor a1;
    a1.id = "a1";
    a1.pageId = std::string("p1");
    vondi::SourceAnchor a2;
    a2.id = "a2";
    a2.pageId = std::string("p1");
    first.sourceAnchors = {a1, a2};
    vondi::AssessmentMeasurement elsewhere("r2", "<i>Plan B</i>", 4, "m");
    vondi::SourceAnchor b1;
    b1.id = "b1";
    b1.pageId = std::string("p2");
    elsewhere.sourceAnchors = {b1};
    measured->measurements = {first, elsewhere};
    auto plain = node("plain");

    struct Case {
        const char* label;
        bool assessment, jump;
        bool button;
    };
    // The button needs sources and at least one of the two, an assessment or a jump callback. Only
    // with neither is it left out.
    for (const Case& c : {Case{"assessment and jump", true, true, true}, Case{"jump only", false, true, true},
                          Case{"assessment only", true, false, true}, Case{"neither", false, false, false}}) {
        SCOPED_TRACE(c.label);
        std::vector<std::pair<std::string, std::set<std::string>>> jumps;
        auto in = inputs({measured, plain});
        if (!c.assessment) in.assessmentId.clear();
        if (c.jump) {
            in.onJumpToMeasurement = [&jumps](const vondi::MeasurementRef& ref, const std::set<std::string>& ids) {
                jumps.emplace_back(ref.annotationId, ids);
            };
        }
        showList(std::move(in));
        // Asking for the card first shows that the plain row is there, so the missing button below
        // is not just a missing row.
        shownNamed("line_item_card_plain");
        EXPECT_EQ(findByName(*list, "line_item_ruler_plain"), nullptr);
        auto* button = findByName(*list, "line_item_ruler_measured");
        ASSERT_EQ(button != nullptr, c.button);
        if (!button) continue;
        EXPECT_EQ(button->get_tooltip_text(), "Plan A - 12.5 \nPlan A - 12.5 \n<i>Plan B</i> - 4 m");
        // A tap needs a mapped button with its real size, so the test waits for the layout before
        // tapping.
        pumpUntil([&] { return button->get_mapped() && button->get_allocated_width() >= 28; });
        testing_support::tap(*button);
        pumpUntilIdleAndFrames();
        if (c.jump) {
            ASSERT_EQ(jumps.size(), 1u);
            // The jump goes to the first source, and the set holds every mark on that source's
            // page. a2 shares p1 with a1, while b1 is on p2 and is left out.
            EXPECT_EQ(jumps[0].first, "a1");
            EXPECT_EQ(jumps[0].second, (std::set<std::string>{"a1", "a2"}));
        }
    }
}

// A host with a details callback also gets a tap callback here, yet only "details y" is recorded,
// so details come first. The tap callback comes next, and the dialog opens only when the host
// gives neither.
TEST_F(CardRowsTest, ATapSetsTheChatSelectionThenCallsTheHostElseOpensTheDetailsDialog) {
    enum class Host { details, tap, none };
    for (const Host host : {Host::details, Host::tap, Host::none}) {
        SCOPED_TRACE(static_cast<int>(host));
        std::vector<std::string> calls;
        auto in = inputs({node("x"), node("y")});
        if (host == Host::details) in.onShowDetails = [&](const vondi::LineItemPtr& item) { calls.push_back("details " + item->id); };
        if (host != Host::none) in.onItemTap = [&](const vondi::LineItemPtr& item) { calls.push_back("tap " + item->id); };
        showList(std::move(in));
        // Both items are selected beforehand, so ending with only y shows that a tap replaces the
        // chat selection and does not add to it.
        container->read(vondi::floatingChatPanelControllerProvider.notifier())->setSelectedLineItemUidsForChat(kId, {"x", "y"});
        Gtk::Widget& body = shownNamed("line_item_card_y_tap");
        testing_support::tap(body);
        pumpUntilIdleAndFrames();
        EXPECT_EQ(chatSelection(), std::vector<std::string>{"y"});
        const std::vector<std::string> expected = host == Host::details ? std::vector<std::string>{"details y"}
                                                  : host == Host::tap   ? std::vector<std::string>{"tap y"}
                                                                        : std::vector<std::string>{};
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(overlay->openDialogs(), host == Host::none ? 1u : 0u);
        if (host == Host::none) {
            auto& panel = dynamic_cast<FlexibleDetailsPanel&>(shownNamed("line_item_read_only_details"));
            EXPECT_TRUE(panel.inputs().isReadOnly);
            EXPECT_EQ(panel.inputs().assessmentId, std::optional<std::string>(kId));
            auto* frame = findByName(*window, "line_item_read_only_details_frame");
            ASSERT_NE(frame, nullptr);
            // The dialog may be smaller than 600 by 720 but must not grow past it.
            EXPECT_LE(frame->get_allocated_width(), 600);
            EXPECT_LE(frame->get_allocated_height(), 720);
            panel.inputs().onClose();
            pumpUntilIdleAndFrames();
            EXPECT_EQ(overlay->openDialogs(), 0u);
        }
        // The info action: the host's details, else the dialog.
        calls.clear();
        dynamic_cast<LineItemCard&>(shownNamed("line_item_card_x")).inputs().onShowDetails();
        pumpUntilIdleAndFrames();
        EXPECT_EQ(calls, host == Host::details ? std::vector<std::string>{"details x"} : std::vector<std::string>{});
        // The info action never falls back to the tap callback: a host with only onItemTap gets no
        // call and the dialog opens.
        EXPECT_EQ(overlay->openDialogs(), host == Host::details ? 0u : 1u);
        overlay->closeTop();
        pumpUntilIdleAndFrames();
    }
}

class ReviewRowsTest : public TreeRowsTest {
protected:
    std::shared_ptr<ReviewModeController> review() { return container->read(reviewModeControllerProvider(kId).notifier()); }
    // One entry is enough to count as approved; the log itself is left at its defaults.
    static void approve(const vondi::LineItemPtr& item) { item->approvedBy = {std::make_shared<vondi::EditLog>()}; }
    ReviewApprovalButton* button(const std::string& key) {
        return dynamic_cast<ReviewApprovalButton*>(findByName(*list, key));
    }
    void answer(const Reply& reply) {
        // Replies left from an earlier call would be used up first, so they are cleared. The 20
        // copies leave enough for a test with several edits or with retries.
        batchReplies.clear();
        for (int i = 0; i < 20; ++i) batchReplies.push_back(reply);
    }
};

TEST_F(ReviewRowsTest, ButtonsByRowAndTheirBatchEdits) {
    // Group "walls": an approved item, an approved item with a child, and a nested group.
    auto approvedA = node("a");
    approve(approvedA);
    auto withChild = node("b", {node("b-child")});
    approve(withChild);
    auto inner = node("inner", {node("c")}, "GROUP");
    auto walls = node("walls", {approvedA, withChild, inner}, "GROUP");
    auto loose = node("loose");
    // The reply must be in place before the first click, because the batch edit is answered from
    // this queue.
    answer(Reply::json(200, Json::object({{"items", Json::array()}})));

    showList(inputs({walls, loose}));
    // The same items are on screen here, which shows that the buttons depend on review mode and
    // not on the approvals.
    EXPECT_EQ(button(ReviewApprovalButton::keyFor(ReviewApprovalScope::item, "a")), nullptr) << "outside review mode";

    review()->toggle();
    pumpUntilIdleAndFrames();
    ASSERT_TRUE(list->reviewSteps());
    // The first step is the walls group: its children are the rows.
    shownNamed("line_item_card_a");
    struct Expect {
        std::string key;
        bool present;
    };
    // Buttons go to the direct rows of the step, including the nested group. b-child sits below
    // the item b and gets none of its own.
    const Expect buttons[] = {
        {ReviewApprovalButton::keyFor(ReviewApprovalScope::item, "a"), true},
        {ReviewApprovalButton::keyFor(ReviewApprovalScope::item, "b"), true},
        {ReviewApprovalButton::keyFor(ReviewApprovalScope::item, "b-child"), false},
        {ReviewApprovalButton::keyFor(ReviewApprovalScope::group, "inner"), true},
    };
    for (const auto& b : buttons) EXPECT_EQ(button(b.key) != nullptr, b.present) << b.key;
    EXPECT_NE(findByName(*list, "line_items_review_header"), nullptr);

    // The item toggle: one batch edit, then the refresh.
    clearRequests();
    testing_support::click(*button(ReviewApprovalButton::keyFor(ReviewApprovalScope::item, "a")));
    drainRequests();
    ASSERT_EQ(bodiesSince("PUT", "/go-api/line-items/batch-edit").size(), 1u);
    // The item a is already approved, so its button sends the opposite, false.
    EXPECT_EQ(bodiesSince("PUT", "/go-api/line-items/batch-edit")[0]["items"],
              Json::array({Json::object({{"uid", "a"}, {"approved", false}})}));

    // Ungrouped roots sit in their own step, each with a button.
    review()->goTo(kUngroupedStepId);
    pumpUntilIdleAndFrames();
    shownNamed("line_item_card_loose");
    EXPECT_NE(button(ReviewApprovalButton::keyFor(ReviewApprovalScope::item, "loose")), nullptr);
}

// Outside review mode the bar shows the total the host passed in; in review mode it sums the
// step's own items. Leaving review mode must bring the host's figure back.
TEST_F(ReviewRowsTest, TheTotalsCoverTheCurrentStepInReviewMode) {
    auto walls = node("walls", {node("a"), node("b")}, "GROUP");
    auto in = inputs({walls, node("loose")});
    in.total = 999;
    showList(in);
    pumpUntilIdleAndFrames();
    ASSERT_NE(list->totalBar(), nullptr);
    // The four are walls, a, b and loose.
    EXPECT_EQ(list->totalBar()->inputs().itemCount, 4) << "every item, the group too";
    EXPECT_EQ(list->totalBar()->inputs().total, 999) << "the host's figure outside review mode";

    review()->toggle();
    pumpUntilIdleAndFrames();
    // The step holds what is inside the group, a and b, and not walls itself, so the count falls
    // to 2.
    ASSERT_EQ(list->currentItems().size(), 2u);
    EXPECT_EQ(list->totalBar()->inputs().itemCount, 2) << "the walls step";
    // No item here was given a price or quantity, so the sum is 0 and cannot be mistaken for the
    // host's 999.
    EXPECT_EQ(list->totalBar()->inputs().total, 0) << "summed over the step";
    review()->goTo(kUngroupedStepId);
    pumpUntilIdleAndFrames();
    EXPECT_EQ(list->totalBar()->inputs().itemCount, 1);
    review()->toggle();
    pumpUntilIdleAndFrames();
    EXPECT_EQ(list->totalBar()->inputs().itemCount, 4);
    EXPECT_EQ(list->totalBar()->inputs().total, 999);

    // No items: no totals section.
    list->setInputs(inputs({}));
    pumpUntilIdleAndFrames();
    EXPECT_EQ(list->totalBar(), nullptr);
}

// A group button approves until every item is approved and only then un-approves. With a approved
// and b not, it sends b alone, since a already has the wanted state.
TEST_F(ReviewRowsTest, GroupTogglesSendOnlyTheItemsWhoseApprovalDiffers) {
    answer(Reply::json(200, Json::object({{"items", Json::array()}})));
    struct Case {
        const char* label;
        bool aApproved, bApproved;
        bool shownApproved;
        Json sent;
    };
    const Case cases[] = {
        {"one approved: approving sends the other", true, false, false,
         Json::array({Json::object({{"uid", "b"}, {"approved", true}})})},
        {"all approved: un-approving sends both", true, true, true,
         Json::array({Json::object({{"uid", "a"}, {"approved", false}}), Json::object({{"uid", "b"}, {"approved", false}})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto a = node("a");
        auto b = node("b");
        if (c.aApproved) approve(a);
        if (c.bApproved) approve(b);
        // outer becomes the review step, which leaves inner as a row inside it with its own group
        // button.
        auto outer = node("outer", {node("inner", {a, b}, "GROUP")}, "GROUP");
        showList(inputs({outer}));
        // Review mode is kept in the container by assessment and outlives the list, so in the
        // second round it is already on and another toggle would switch it off.
        if (!review()->state().enabled) review()->toggle();
        pumpUntilIdleAndFrames();
        shownNamed("line_item_group_inner");
        auto* groupButton = button(ReviewApprovalButton::keyFor(ReviewApprovalScope::group, "inner"));
        ASSERT_NE(groupButton, nullptr);
        auto* text = dynamic_cast<Gtk::Label*>(findByName(*groupButton, "review_approval_text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->get_text(), c.shownApproved ? "Approved" : "Approve all");
        // The mark is set after the list is shown and review is on, so only requests caused by the
        // click are counted.
        clearRequests();
        testing_support::click(*groupButton);
        drainRequests();
        const auto bodies = bodiesSince("PUT", "/go-api/line-items/batch-edit");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0]["items"], c.sent);
    }
}

// The approval must not be written to the record before the server accepts it, because nothing
// would take it back after a failure.
TEST_F(ReviewRowsTest, AFailedToggleToastsAndTheRowKeepsItsState) {
    answer(Reply::json(500, Json::object({{"message", "locked"}})));
    auto a = node("a");
    showList(inputs({node("walls", {a}, "GROUP")}));
    review()->toggle();
    pumpUntilIdleAndFrames();
    shownNamed("line_item_card_a");
    testing_support::click(*button(ReviewApprovalButton::keyFor(ReviewApprovalScope::item, "a")));
    // The client's retries run on the virtual clock.
    for (int i = 0; i < 60 && toasts().empty(); ++i) advance(std::chrono::seconds(1));
    ASSERT_FALSE(toasts().empty());
    // Finding the text at position 0 means the toast starts with it; what follows may vary.
    EXPECT_EQ(toasts().back().rfind("Failed to mark item: ", 0), 0u) << toasts().back();
    EXPECT_TRUE(a->approvedBy.empty());
    EXPECT_NE(button(ReviewApprovalButton::keyFor(ReviewApprovalScope::item, "a")), nullptr);
}

TEST_F(ReviewRowsTest, TheHeaderMovesBetweenStepsAndARefreshReconcilesTheStep) {
    answer(Reply::json(200, Json::object({{"items", Json::array()}})));
    // Every call makes new records with keys by position: g1, g2, g3 get 1000, 2000, 3000, and
    // without g2 the key of g3 becomes 2000. The steps must therefore be matched by id across a
    // refresh and not by record or key.
    const auto tree = [](bool withMiddle) {
        std::vector<vondi::LineItemPtr> roots = {node("g1", {node("x")}, "GROUP")};
        if (withMiddle) roots.push_back(node("g2", {node("y")}, "GROUP"));
        roots.push_back(node("g3", {node("z")}, "GROUP"));
        for (std::size_t i = 0; i < roots.size(); ++i) roots[i]->orderKey = static_cast<std::int64_t>(i + 1) * 1000;
        return roots;
    };
    showList(inputs(tree(true)));
    review()->toggle();
    pumpUntilIdleAndFrames();
    // With no current step this gives an empty string, so a comparison fails with a readable
    // message.
    const auto current = [&] { return review()->state().currentStepId.value_or(""); };
    EXPECT_EQ(current(), "g1");
    testing_support::click(*list, "review_next");
    pumpUntilIdleAndFrames();
    EXPECT_EQ(current(), "g2");
    testing_support::click(*list, "review_prev");
    pumpUntilIdleAndFrames();
    EXPECT_EQ(current(), "g1");
    testing_support::click(*list, "review_next");
    pumpUntilIdleAndFrames();
    ASSERT_EQ(current(), "g2");
    // g2 deleted by a refresh: its later neighbour takes over.
    list->setInputs(inputs(tree(false)));
    pumpUntilIdleAndFrames();
    // The step falls to the one after the deleted g2 and not back to g1, so a reviewer keeps
    // moving forward.
    EXPECT_EQ(current(), "g3");
    shownNamed("line_item_card_z");

    // Mark reviewed and next: the step's unreviewed items approved, the next open step current.
    clearRequests();
    // The tree comes back whole and with no approvals, so x is still open and g2 is the next step
    // with something left to review.
    list->setInputs(inputs(tree(true)));
    review()->goTo("g1");
    pumpUntilIdleAndFrames();
    testing_support::click(*list, "review_mark_next");
    drainRequests();
    const auto bodies = bodiesSince("PUT", "/go-api/line-items/batch-edit");
    ASSERT_EQ(bodies.size(), 1u);
    // Only x is sent: marking covers the current step and leaves y and z alone.
    EXPECT_EQ(bodies[0]["items"], Json::array({Json::object({{"uid", "x"}, {"approved", true}})}));
    EXPECT_EQ(current(), "g2");

    // Outside review mode the steps are forgotten: switching back on does not reconcile against old ones.
    review()->toggle();
    pumpUntilIdleAndFrames();
    EXPECT_FALSE(list->reviewSteps());
}

// Review needs an assessment id, editing allowed and at least one step. If one is missing, the
// list behaves as outside review mode even though the controller says it is on.
TEST_F(ReviewRowsTest, ReviewIsAvailableOnlyWithAnAssessmentEditsAndAStep) {
    const auto tree = [] {
        auto group = node("g1", {node("x")}, "GROUP");
        group->orderKey = 1000;
        auto loose = node("r");
        loose->orderKey = 2000;
        return std::vector<vondi::LineItemPtr>{group, loose};
    };
    // Review is switched on for the assessment before any list is built.
    review()->toggle();
    const struct {
        const char* name;
        bool withAssessment, readOnly, withItems, available;
    } cases[] = {
        {"editable with an assessment", true, false, true, true},
        {"read-only", true, true, true, false},
        {"no assessment", false, false, true, false},
        {"no items, so no step", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = inputs(c.withItems ? tree() : std::vector<vondi::LineItemPtr>{});
        if (!c.withAssessment) in.assessmentId.clear();
        in.readOnly = c.readOnly;
        // The same record pointers are kept for the comparison below, which expects the list to
        // give back the host's items unchanged and in order.
        const auto items = in.items;
        showList(in);
        EXPECT_EQ(list->reviewAvailable(), c.available);
        EXPECT_EQ(findByName(*list, "line_items_review_header") != nullptr, c.available);
        // The steps must be empty whenever review is unavailable, so that no step from before is
        // used to narrow the rows.
        EXPECT_EQ(static_cast<bool>(list->reviewSteps()), c.available);
        if (c.available) {
            // The current item set is the first step's: the group's item, without the loose one.
            ASSERT_EQ(list->currentItems().size(), 1u);
            EXPECT_EQ(list->currentItems()[0]->id, "x");
            // The loose item belongs to the ungrouped step, so its row must be absent while the
            // group's step is current.
            EXPECT_EQ(findByName(*list, "line_item_row_r"), nullptr);
        } else {
            EXPECT_EQ(list->currentItems(), items);
            EXPECT_EQ(button(ReviewApprovalButton::keyFor(ReviewApprovalScope::group, "g1")), nullptr);
        }
    }
    // A toggle or a tick in review mode keeps the steps: only new items make new ones.
    showList(inputs(tree()));
    // Held so that the steps can be compared before and after; folding and ticking change only
    // what is shown or selected.
    const ReviewSteps before = list->reviewSteps();
    list->toggleExpansion("g1");
    list->setChecked("x", LineItemSelectionState::ticked);
    pumpUntilIdleAndFrames();
    EXPECT_EQ(list->reviewSteps(), before);
    list->setInputs(inputs(tree()));
    pumpUntilIdleAndFrames();
    // The new tree has the same ids and keys but new records, which is enough for the steps to be
    // made again.
    EXPECT_NE(list->reviewSteps(), before);
}

// The header offers one of the two actions and never both. With x approved and y open it offers to
// mark the rest; once both are approved it offers to unmark.
TEST_F(ReviewRowsTest, UnmarkIsOfferedOnlyWhenEveryItemOfTheStepIsApproved) {
    answer(Reply::json(200, Json::object({{"items", Json::array()}})));
    for (const bool allApproved : {false, true}) {
        SCOPED_TRACE(allApproved);
        // New records in each round keep the approvals of the first round out of the second.
        auto x = node("x");
        auto y = node("y");
        approve(x);
        if (allApproved) approve(y);
        showList(inputs({node("g1", {x, y}, "GROUP")}));
        if (!review()->state().enabled) review()->toggle();
        pumpUntilIdleAndFrames();
        EXPECT_EQ(findByName(*list, "review_unmark") != nullptr, allApproved);
        EXPECT_EQ(findByName(*list, "review_mark_next") != nullptr, !allApproved);
        if (allApproved) {
            clearRequests();
            testing_support::click(*list, "review_unmark");
            drainRequests();
            const auto bodies = bodiesSince("PUT", "/go-api/line-items/batch-edit");
            ASSERT_EQ(bodies.size(), 1u);
            // Unmarking sends every item of the step, since all of them are approved and so all of
            // them change.
            EXPECT_EQ(bodies[0]["items"], Json::array({Json::object({{"uid", "x"}, {"approved", false}}),
                                                       Json::object({{"uid", "y"}, {"approved", false}})}));
        }
    }
}

}  // namespace
}  // namespace quillory::tender_testing
