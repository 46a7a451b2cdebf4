// The assessment line-items panel: what it hands the list from the
// selection, the 3D highlight and the tree's quantity sources, the
// read-only form, and its two refreshes through the tender controller.

#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls.h"
#include "app/screens/assessments/widgets/line_items/tests/panel/panel_fixture.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/twin_highlight_provider.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <string>
#include <vector>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

// Builds a panel over the base fixture's estimate and reads back what the panel handed its list.
// The tests change providers or inputs, let the main loop run, then look at the list's inputs
// again.
class AssessmentPanelTest : public PanelTest {
protected:
    // Null until showPanel runs. The widget is owned by its GTK parent, so a test that empties the
    // window must also clear this pointer.
    AssessmentLineItemsPanel* panel = nullptr;
    std::vector<std::string> saves;

    // Read-only inputs still carry the save and add callbacks, so a test that finds them missing
    // in the list shows that the panel withheld them.
    AssessmentLineItemsPanelInputs inputs(bool readOnly = false) {
        AssessmentLineItemsPanelInputs in;
        in.assessmentId = kId;
        in.items = roots();
        in.readOnly = readOnly;
        in.onPersistUpdate = tenderLineItemUpdate(screenRef(), kId);
        in.onAddLineItem = [this] { saves.push_back("add"); };
        return in;
    }
    AssessmentLineItemsPanel& showPanel(AssessmentLineItemsPanelInputs in) {
        panel = Gtk::manage(new AssessmentLineItemsPanel(screenRef(), std::move(in)));
        return show(panel);
    }
    // Looks the inputs up afresh on each call, so a check made after a pump sees what the panel
    // handed over last.
    const HierarchicalLineItemsListInputs& handed() { return panel->list().inputs(); }
    // Turns the sources into an ordered map of their wire strings, which compares and prints
    // plainly. The panel must have handed a map, since it is dereferenced unchecked.
    std::map<std::string, std::string> sources() {
        std::map<std::string, std::string> out;
        for (const auto& [id, source] : *handed().quantitySources) out[id] = std::string(source.wireValue());
        return out;
    }
};

TEST_F(AssessmentPanelTest, TheSelectionAndTheHighlightReachTheList) {
    showPanel(inputs());
    // No selection is an empty optional, which is distinct from a set without ids.
    EXPECT_FALSE(handed().selectedIds.has_value()) << "no selection, no set";
    EXPECT_TRUE(handed().twinHighlightedIds.empty());

    auto selection = container->read(selectedLineItemIdProvider(kId).notifier());
    selection->select("li-studs");
    pumpUntilIdle();
    EXPECT_EQ(handed().selectedIds, (std::set<std::string>{"li-studs"}));
    EXPECT_EQ(panel->list().markedIds(), (std::set<std::string>{"li-studs"}));
    selection->clear();
    pumpUntilIdle();
    EXPECT_FALSE(handed().selectedIds.has_value());

    auto twin = container->read(twinHighlightProvider(kId).notifier());
    // The ids go in as nogs, lining and are compared as a set, so their order does not matter.
    twin->set({.elementGuid = "wall-1", .lineItemIds = {"li-nogs", "li-lining"}, .materialNames = {"Timber"}});
    pumpUntilIdle();
    EXPECT_EQ(handed().twinHighlightedIds, (std::set<std::string>{"li-lining", "li-nogs"}));
    twin->clear();
    pumpUntilIdle();
    EXPECT_TRUE(handed().twinHighlightedIds.empty());

    // A tap on a row selects it for the chat, then calls the tab.
    std::vector<std::string> tapped;
    auto in = inputs();
    in.onItemTap = [&](const vondi::LineItemPtr& item) { tapped.push_back(item->id); };
    panel->setInputs(std::move(in));
    panel->list().toggleExpansion("g-site");  // a group of items only starts closed
    pumpUntilIdle();
    testing_support::tap(shownNamed("line_item_card_li-skip"));
    pumpUntilIdle();
    EXPECT_EQ(tapped, std::vector<std::string>{"li-skip"});
    EXPECT_EQ(container->read(selectedLineItemIdProvider(kId)), std::optional<std::string>("li-skip"));
    EXPECT_EQ(handed().selectedIds, (std::set<std::string>{"li-skip"}));

    // Handed another assessment, it reads that one's state, nothing of the first.
    twin->set({.elementGuid = "wall-1", .lineItemIds = {"li-nogs"}});
    auto other = inputs();
    // The first assessment still has both a selection and a highlight at this point, so empty
    // values below can only come from reading the state of "a2".
    other.assessmentId = "a2";
    panel->setInputs(std::move(other));
    pumpUntilIdle();
    EXPECT_FALSE(handed().selectedIds.has_value());
    EXPECT_TRUE(handed().twinHighlightedIds.empty());
    EXPECT_TRUE(sources().empty());
    // Shows that the panel now listens to the new id, beyond having dropped the old one's values.
    container->read(selectedLineItemIdProvider("a2").notifier())->select("li-studs");
    pumpUntilIdle();
    EXPECT_EQ(handed().selectedIds, (std::set<std::string>{"li-studs"}));
}

TEST_F(AssessmentPanelTest, ATabNotShownYetStillReachesTheList) {
    // Added to the window directly, without the fixture's show step, so the list must get its
    // inputs without waiting to be displayed.
    auto* hidden = Gtk::manage(new AssessmentLineItemsPanel(screenRef(), inputs()));
    window->add(*hidden);
    container->read(selectedLineItemIdProvider(kId).notifier())->select("li-nogs");
    pumpUntilIdle();
    EXPECT_EQ(hidden->list().inputs().selectedIds, (std::set<std::string>{"li-nogs"}));
}

TEST_F(AssessmentPanelTest, QuantitySourcesKeepTheirLastValuesWhileTheTreeReloads) {
    const std::map<std::string, std::string> first{{"li-nogs", "formula"}, {"li-studs", "placed"}};
    showPanel(inputs());
    EXPECT_EQ(sources(), first);

    // Held, then failed: the badges keep the last loaded map.
    holdTrees = true;
    notifyLineItemsChanged(screenRef(), kId);
    // Waits until the provider is loading; otherwise the next check could pass simply because the
    // reload had not begun.
    ASSERT_TRUE(pumpUntil([&] { return container->read(assessmentLineItemsProvider(kId)).isLoading(); }));
    EXPECT_EQ(sources(), first);
    holdTrees = false;
    trees.erase(kId);
    // Answers the held request with a failure, moving the provider from loading to error.
    backend.releasePending(Reply::json(500, Json::object({{"error", "down"}})));
    ASSERT_TRUE(pumpUntil([&] { return container->read(assessmentLineItemsProvider(kId)).hasError(); }));
    EXPECT_EQ(sources(), first);

    Json next = estimate();
    // The new map replaces the old one and is not merged into it: li-studs goes because it is
    // absent, and li-nogs goes because its source is not a known one.
    next["quantitySources"] = Json::object({{"li-skip", "allowance"}, {"li-nogs", "not-a-source"}});
    trees[kId] = next;
    notifyLineItemsChanged(screenRef(), kId);
    ASSERT_TRUE(pumpUntil([&] { return sources().contains("li-skip"); }));
    EXPECT_EQ(sources(), (std::map<std::string, std::string>{{"li-skip", "allowance"}}));
}

TEST_F(AssessmentPanelTest, ReadOnlyHandsNoSaveNoAddItemAndNoTreePreservingRefresh) {
    const struct {
        bool readOnly;
    } cases[] = {{false}, {true}};
    // One panel is switched between both forms, so the callbacks must be withdrawn from a list
    // that already had them.
    showPanel(inputs());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readOnly ? "read-only" : "editable");
        panel->setInputs(inputs(c.readOnly));
        pumpUntilIdle();
        EXPECT_EQ(static_cast<bool>(handed().onUpdate), !c.readOnly);
        EXPECT_EQ(static_cast<bool>(handed().onAddLineItem), !c.readOnly);
        EXPECT_EQ(static_cast<bool>(handed().onRefreshPreservingTree), !c.readOnly);
        EXPECT_EQ(static_cast<bool>(handed().onItemsDeleted), !c.readOnly);
        EXPECT_TRUE(handed().onRefresh) << "the plain refresh stays";
        EXPECT_TRUE(handed().readOnly == c.readOnly);
        EXPECT_FALSE(handed().shrinkWrap);
        EXPECT_TRUE(handed().processingStatuses.empty());
        auto* bar = panel->list().controlsBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->inputs().addItemOffered, !c.readOnly) << "the controls menu's Add Item row";
    }
    panel->setInputs(inputs());
    pumpUntilIdle();
    panel->list().controlsBar()->choose("add_item");
    // Exactly one entry also shows that none of the earlier input changes called the add callback.
    EXPECT_EQ(saves, std::vector<std::string>{"add"});
}

TEST_F(AssessmentPanelTest, RefreshFetchesTheTreeThenBumpsTheCounter) {
    // Shared and captured by value, because the subscription stored in the fixture outlives this
    // test body.
    auto listChanges = std::make_shared<int>(0);
    keep.push_back(container->listen(allAssessmentsProvider, [listChanges](const auto&) { ++*listChanges; }));
    drainRequests();
    showPanel(inputs());
    // Lets the requests caused by showing the panel finish, so that they are not counted as part
    // of a refresh.
    drainRequests();

    const struct {
        bool preserveTree;
        bool listInvalidated;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preserveTree ? "preserving the tree" : "plain");
        const std::size_t fetchesBefore = count("GET", "/go-api/assessments/a1/line-items-tree");
        const int listBefore = *listChanges;
        std::vector<std::size_t> fetchesAtBump;
        // Notes how many tree fetches had been made at each bump. With one fetch before the
        // refresh, the first entry must be 2; a bump that came before the fetch would record 1.
        // The subscription is declared after the vector it writes to, so it ends first on each
        // pass.
        auto bumps = container->listen(lineItemsVersionProvider, [&](const int&) {
            fetchesAtBump.push_back(count("GET", "/go-api/assessments/a1/line-items-tree"));
        });
        // Copied out, so the call does not depend on the list keeping the same inputs while the
        // refresh runs.
        auto callback = c.preserveTree ? handed().onRefreshPreservingTree : handed().onRefresh;
        settle(callback());
        drainRequests();
        // Guards front(), which is undefined on an empty vector.
        ASSERT_GE(fetchesAtBump.size(), 1u);
        EXPECT_EQ(fetchesAtBump.front(), fetchesBefore + 1) << "the tree is fetched before the bump";
        // Only the tree-preserving refresh may touch the list of all assessments; the plain one
        // must leave it alone.
        EXPECT_EQ(*listChanges > listBefore, c.listInvalidated);
    }

    // A saved move refetches the tree.
    const std::size_t fetchesBeforeMove = count("GET", "/go-api/assessments/a1/line-items-tree");
    handed().onLineItemsChanged();
    drainRequests();
    EXPECT_EQ(count("GET", "/go-api/assessments/a1/line-items-tree"), fetchesBeforeMove + 1);

    // A failed refetch is the controller's to log: the refresh completes on the tree it kept.
    trees.erase(kId);
    const int version = container->read(lineItemsVersionProvider);
    EXPECT_EQ(failureOf(panel->refresh(true)), "<no failure>");
    drainRequests();
    // The version moves even though the fetch failed, so its listeners are still told to refresh.
    EXPECT_NE(container->read(lineItemsVersionProvider), version);
}

TEST_F(AssessmentPanelTest, AnEditSavedWhileThePanelGoesStillReachesTheServer) {
    showPanel(inputs());
    // A copy of the callback, since the list that holds the original is about to go.
    auto save = handed().onUpdate;
    auto work = save(find("li-lining"), {{"quantity", Json(4.0)}});
    // The request must be on its way before the panel is removed, so that the reply arrives with
    // no panel left.
    ASSERT_TRUE(pumpUntil([&] { return count("PUT", "/go-api/line-items/batch-edit") == 1; }));
    window->remove();
    panel = nullptr;
    pumpUntilIdle();
    backend.releasePending(Reply::json(
        200, Json::object({{"items", Json::array({Json::object({{"uid", "li-lining"}, {"id", "li-lining"}, {"quantity", 4}})})}})));
    settle(work);
    // The reply is applied to the loaded estimate, which does not belong to the panel.
    EXPECT_EQ(find("li-lining")->quantity, 4.0);
}

// The grid sends edits queued behind a save after it has gone, so the save
// a tab hands over must work once the tab's own scope has ended.
TEST_F(AssessmentPanelTest, TheSaveStillWorksAfterTheTabThatMadeItHasGone) {
    // Declared outside the block so that it outlives the scope whose ref it was made from.
    LineItemUpdate save;
    {
        engine::ListenerScope tab(*container);
        save = tenderLineItemUpdate(tab.ref(), kId);
    }
    // Queued before the save is called, so the batch edit finds its answer waiting.
    batchReplies.push_back(Reply::json(
        200, Json::object({{"items", Json::array({Json::object({{"uid", "li-skip"}, {"id", "li-skip"}, {"quantity", 3}})})}})));
    EXPECT_EQ(failureOf(save(find("li-skip"), {{"quantity", Json(3.0)}})), "<no failure>");
    // One request and no more: the ended scope neither swallows the save nor causes it to be sent
    // twice.
    EXPECT_EQ(count("PUT", "/go-api/line-items/batch-edit"), 1u);
    EXPECT_EQ(find("li-skip")->quantity, 3.0);
}

}  // namespace
}  // namespace quillory::tender_testing
