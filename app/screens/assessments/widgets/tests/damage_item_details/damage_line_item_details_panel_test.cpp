// The damage page's line-item panel: it follows the assessment's selection,
// hands edits on with the selected item and clears the selection on close.

#include "app/screens/assessments/widgets/damage_line_item_details_panel.h"
#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_view.h"
#include "app/screens/assessments/widgets/tests/details_tab/details_fixture.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quillory::details_testing {
namespace {

using testing_support::findByType;
using testing_support::pumpUntil;

// Mounts the panel and checks its wiring in both directions: a selection made through the provider
// must reach the item view, and the view's edit and close callbacks must reach the host. open()
// installs callbacks that fill edits, closes and seenOnClose, while select() changes the selection
// and shownId() reads back what is shown. Each test stores a tree reply for kId first and then
// pumps the main loop until the expected item appears, rather than reading it right after
// select().
class DamageLinePanelTest : public DetailsTabTest {
protected:
    DamageLineItemDetailsPanel* panel = nullptr;
    std::vector<std::pair<std::string, Json>> edits;
    std::vector<vondi::LineItemPtr> seenOnClose;
    int closes = 0;

    void open() {
        DamageLineItemDetailsPanelInputs in{
            .assessmentId = kId,
            .onLineItemUpdated = [this](vondi::LineItemPtr item, Json changes) {
                edits.emplace_back(item ? item->id : "<none>", std::move(changes));
            },
            .onOpenRelatedItem = [](const std::string&) {},
            .onClose = [this] {
                ++closes;
                // Reads the selection while the close callback is still running. A null entry
                // therefore shows that it was cleared before the host was called.
                seenOnClose.push_back(container->read(selectedLineItemProvider(kId)));
            }};
        panel = &show(Gtk::manage(new DamageLineItemDetailsPanel(screenRef(), std::move(in))));
    }
    void select(const std::string& id) { container->read(selectedLineItemIdProvider(kId).notifier())->select(id); }
    // Returns "" both when there is no item view and when the view has no item.
    std::string shownId() {
        auto* view = findByType<LineItemDetailsView>(*panel);
        return view && view->inputs().lineItem ? view->inputs().lineItem->id : "";
    }
};

TEST_F(DamageLinePanelTest, ItFollowsTheSelectionAndClearsItBeforeClosing) {
    trees[kId] = treeReply({line("l1", 1), line("l2", 2)});
    watch(selectedLineItemProvider(kId));
    open();
    EXPECT_EQ(labelText("details_panel_empty_text"), "Select an issue or line item to view details");
    // No selection: an edit goes nowhere.
    panel->panel()->inputs().onLineItemUpdate({{"name", Json("x")}});
    EXPECT_TRUE(edits.empty());

    select("l1");
    ASSERT_TRUE(pumpUntil([&] { return shownId() == "l1"; }));
    select("l2");
    ASSERT_TRUE(pumpUntil([&] { return shownId() == "l2"; }));
    EXPECT_EQ(named("details_panel_empty_text"), nullptr);

    // l2 replaced l1 above, so the edit has to carry l2.
    panel->panel()->inputs().onLineItemUpdate({{"name", Json("Renamed")}});
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].first, "l2");
    EXPECT_EQ(edits[0].second, Json::object({{"name", "Renamed"}}));

    panel->panel()->inputs().onClose();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(seenOnClose, (std::vector<vondi::LineItemPtr>{nullptr}));
    // Waits for the empty text, so that shownId() is read after the panel has rebuilt.
    ASSERT_TRUE(pumpUntil([&] { return named("details_panel_empty_text") != nullptr; }));
    EXPECT_EQ(shownId(), "");
}

TEST_F(DamageLinePanelTest, ASnapshotShowsTheItemReadOnly) {
    trees[kId] = treeReply({line("l1", 1)});
    select("l1");
    // Sets no callbacks; isSnapshot has to make the view read-only.
    DamageLineItemDetailsPanelInputs in{.assessmentId = kId, .isSnapshot = true};
    panel = &show(Gtk::manage(new DamageLineItemDetailsPanel(screenRef(), std::move(in))));
    ASSERT_TRUE(pumpUntil([&] { return shownId() == "l1"; }));
    EXPECT_TRUE(findByType<LineItemDetailsView>(*panel)->inputs().isReadOnly);
    EXPECT_EQ(findByType<LineItemDetailsView>(*panel)->inputs().assessmentId, std::optional<std::string>(kId));
}

}  // namespace
}  // namespace quillory::details_testing
