// The tree's grid hook-up and paste, and the outline tracking: the paste
// planning as a table, the handlers the grid gets by list flags, a paste
// through the list against the loopback backend, the spy folding a storm of
// scroll reports, and an outline jump that keeps its node active.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_table.h"
#include "app/screens/assessments/tender/widgets/tests/hierarchical_line_items_list_rows_fixture.h"
#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"
#include "app/services/providers/change_signals.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;

// Makes one tree node whose id doubles as its name. The nodes passed as children get a parent link
// here; the node itself has none, so it counts as a root until it is passed as a child in turn.
vondi::LineItemPtr keyed(const std::string& id, std::int64_t key, std::vector<vondi::LineItemPtr> children = {}) {
    auto item = std::make_shared<vondi::LineItem>(id);
    item->name = id;
    item->lineItemType = "MATERIAL";
    item->orderKey = key;
    item->childLineItems = std::move(children);
    // The parent link is a separate stub that carries just the id. Pointing it at the item itself
    // would make parent and child own each other through shared pointers and never be freed. It
    // also means that code under test has to match a parent by id and not by address.
    for (auto& child : item->childLineItems) child->parentLineItem = std::make_shared<vondi::LineItem>(id);
    return item;
}

// One line of JSON per entry, so a single string comparison covers the number of requests, their
// order and the order of the fields inside each. An empty list gives an empty string, which is how
// the table below says that nothing is sent.
std::string dumped(const std::vector<Json>& list) {
    std::string out;
    for (const auto& json : list) out += json.dump() + "\n";
    return out;
}

// Wraps bare fields, given without their outer braces, into a creation body. The assessment id is
// fixed to the "a1" that the planner is called with. Without a parent the parentLineItem key is
// left out altogether and not sent as null.
std::string body(const std::string& fields, const char* parent = nullptr) {
    std::string out = R"({"assessment":{"id":"a1"},)";
    if (parent) out += std::string(R"("parentLineItem":{"id":")") + parent + R"("},)";
    return out + fields + "}";
}

// Pasted rows take the places right behind the anchor, and a place's key is its position counted
// from one, times 1000. An existing sibling is sent as an edit just where its key differs from
// that. The creates follow the order of the pasted rows.
TEST(LineItemPastePlan, KeysAndBodiesAsSent) {
    struct Case {
        const char* label;
        std::vector<vondi::LineItemPtr> roots;
        std::string anchor;
        std::vector<LineItemPastedRow> rows;
        std::string edits, creates;
    };
    // A function and not a shared list, so that each case using it gets items of its own.
    const auto four = [] { return std::vector{keyed("s1", 1000), keyed("s2", 2000), keyed("s3", 3000), keyed("s4", 4000)}; };
    // In the first case the new rows take places three and four (3000, 4000), s3 and s4 move to
    // 5000 and 6000, and s1 and s2 already fit. In the second the cost is derived: 2 x 10 / (1 -
    // 0.2) = 25. In the third a given cost of 7 is kept as it is despite the margin. In the last,
    // a margin of 1 would divide by zero and 1e308 x 1e308 overflows, so both costs stay 0.
    const std::vector<Case> cases = {
        {"two rows after the second of four", four(), "s2", {{{"name", "A"}}, {{"name", "B"}}},
         "{\"uid\":\"s3\",\"orderKey\":5000}\n{\"uid\":\"s4\",\"orderKey\":6000}\n",
         body(R"("name":"A","lineItemType":"MATERIAL","quantity":1.0,"unit":"each","unitPrice":0.0,"margin":0.0,"cost":0.0,"isChecked":true,"orderKey":3000)") +
             "\n" +
             body(R"("name":"B","lineItemType":"MATERIAL","quantity":1.0,"unit":"each","unitPrice":0.0,"margin":0.0,"cost":0.0,"isChecked":true,"orderKey":4000)") +
             "\n"},
        {"after the last of spaced siblings: nothing renumbered", four(), "s4",
         {{{"unitPrice", "10"}, {"quantity", "2"}, {"margin", "0.2"}, {"unit", "m"}}}, "",
         body(R"("name":"","lineItemType":"MATERIAL","quantity":2.0,"unit":"m","unitPrice":10.0,"margin":0.2,"cost":25.0,"isChecked":true,"orderKey":5000)") +
             "\n"},
        {"unspaced siblings renumbered up to the anchor too",
         {keyed("s1", 5), keyed("s2", 1000), keyed("s3", 2500)}, "s2", {{{"cost", "7"}, {"margin", "0.5"}}},
         "{\"uid\":\"s1\",\"orderKey\":1000}\n{\"uid\":\"s2\",\"orderKey\":2000}\n{\"uid\":\"s3\",\"orderKey\":4000}\n",
         body(R"("name":"","lineItemType":"MATERIAL","quantity":1.0,"unit":"each","unitPrice":0.0,"margin":0.5,"cost":7.0,"isChecked":true,"orderKey":3000)") +
             "\n"},
        {"under a parent, non-finite and unreadable cells take their defaults",
         {keyed("p", 1000, {keyed("c1", 1000)})}, "c1",
         {{{"quantity", "inf"}, {"unitPrice", "nan"}, {"margin", "x"}, {"cost", "1e999"}}}, "",
         body(R"("name":"","lineItemType":"MATERIAL","quantity":1.0,"unit":"each","unitPrice":0.0,"margin":0.0,"cost":0.0,"isChecked":true,"orderKey":2000)",
              "p") +
             "\n"},
        {"a margin of 1 or an overflowing product derives no cost", {keyed("s1", 1000)}, "s1",
         {{{"unitPrice", "10"}, {"margin", "1"}}, {{"unitPrice", "1e308"}, {"quantity", "1e308"}}}, "",
         body(R"("name":"","lineItemType":"MATERIAL","quantity":1.0,"unit":"each","unitPrice":10.0,"margin":1.0,"cost":0.0,"isChecked":true,"orderKey":2000)") +
             "\n" +
             body(R"("name":"","lineItemType":"MATERIAL","quantity":1e+308,"unit":"each","unitPrice":1e+308,"margin":0.0,"cost":0.0,"isChecked":true,"orderKey":3000)") +
             "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The lookup goes below the roots too: the case with a parent names c1, which sits under
        // p.
        const auto anchor = LineItemsComponents::findLineItemByUid(c.roots, c.anchor);
        const LineItemPastePlan plan = planLineItemPaste(c.roots, anchor, c.rows, "a1", false);
        EXPECT_EQ(dumped(plan.orderEdits), c.edits);
        EXPECT_EQ(dumped(plan.creates), c.creates);
    }
}

// A refused paste throws a StateError in place of returning a plan, so the caller holds no
// half-made edits or creates that it could send.
TEST(LineItemPastePlan, RefusalsSendNothing) {
    const auto roots = std::vector{keyed("p", 1000, {keyed("c1", 1000)}), keyed("r", 2000)};
    // The orphan claims a parent id that no node in the tree has, so its group cannot be found.
    // The "zz" item further down has no parent and is looked for among the roots, where it is
    // missing. Both end in the same message.
    auto orphan = keyed("c9", 1000);
    orphan->parentLineItem = std::make_shared<vondi::LineItem>("gone");
    struct Case {
        const char* label;
        vondi::LineItemPtr anchor;
        std::string assessment;
        bool readOnly;
        std::string error;
    };
    const Case cases[] = {
        {"read-only", roots[1], "a1", true, "Line items cannot be pasted here"},
        {"no assessment", roots[1], "", false, "Line items cannot be pasted here"},
        {"the anchor's parent left the tree", orphan, "a1", false, "The selected line item is no longer in this group"},
        {"the anchor itself left", keyed("zz", 1), "a1", false, "The selected line item is no longer in this group"},
    };
    for (const auto& c : cases) {
        try {
            planLineItemPaste(roots, c.anchor, {{{"name", "A"}}}, c.assessment, c.readOnly);
            // Reached just when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.label;
        } catch (const vondi::StateError& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.label;
        }
    }
}

// The key for zero-based position n is (n + 1) x 1000, or nothing when that does not fit a signed
// 64-bit number. The largest value is 9223372036854775807, so the last key that fits is
// 9223372036854775000 and the very next position gives none. The largest unsigned position matters
// on its own account: adding one to it wraps to 0, which would pass a check made after the
// addition.
TEST(LineItemPastePlan, KeysAreCheckedIn64Bits) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(lineItemPasteKey(0), 1000);
    EXPECT_EQ(lineItemPasteKey(kMax / 1000 - 1), kMax / 1000 * 1000);
    EXPECT_EQ(lineItemPasteKey(kMax / 1000), std::nullopt);
    EXPECT_EQ(lineItemPasteKey(static_cast<std::uint64_t>(kMax)), std::nullopt);
    EXPECT_EQ(lineItemPasteKey(std::numeric_limits<std::uint64_t>::max()), std::nullopt);
}

// Adds the batch creation route to the tree fixture. A test reads what was sent from createdBodies
// and sets createReply to make creations from then on answer differently.
class TableBridgeTest : public TreeRowsTest {
protected:
    std::vector<Json> createdBodies;
    std::optional<Reply> createReply;
    void SetUp() override {
        TreeRowsTest::SetUp();
        // A skip raised in the base set-up returns from that function alone, so it has to be
        // checked again here before the backend is used.
        if (IsSkipped()) return;
        backend.on("POST", "/go-api/line-items/batch-create", [this](const LoggedRequest& request) {
            // Recorded before the reply is chosen, so a creation that is answered with an error is
            // still counted.
            createdBodies.push_back(Json::parse(request.body));
            if (createReply) return *createReply;
            // The answer is the same single item whatever was asked for, so tests can rely on the
            // id new-1 but not on one item per pasted row.
            return Reply::json(200, Json::object({{"items", Json::array({lineItemJson("new-1", Json::object({{"name", "A"}}))})}}));
        });
        for (int i = 0; i < 20; ++i) batchReplies.push_back(Reply::json(200, Json::object({{"items", Json::array()}})));
    }
};

// Each handler depends on its own mix of flags. Inserting and pasting need an assessment to create
// in, while moving and dragging just need a list that is not read-only. So without an assessment,
// rows can still be moved but the grid offers no insert or paste.
TEST_F(TableBridgeTest, TheGridsHandlersByListFlags) {
    struct Case {
        const char* label;
        bool readOnly, assessment, update, shrinkWrap;
    };
    const Case cases[] = {
        {"editable with an assessment", false, true, true, false},
        {"no assessment", false, false, true, false},
        {"embedded", false, true, true, true},
        {"no update action", false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto in = inputs(roots());
        in.tableMode = true;
        in.readOnly = c.readOnly;
        in.shrinkWrap = c.shrinkWrap;
        if (!c.assessment) in.assessmentId.clear();
        if (!c.update) in.onUpdate = nullptr;
        showList(std::move(in));
        ASSERT_NE(list->grid(), nullptr);
        const auto& settings = list->grid()->settings();
        EXPECT_EQ(settings.onInsert != nullptr, c.assessment && !c.readOnly);
        EXPECT_EQ(settings.onPasteRows != nullptr, c.assessment && !c.readOnly);
        EXPECT_EQ(settings.onMove != nullptr, !c.readOnly);
        EXPECT_EQ(settings.dragHandleFor != nullptr, !c.readOnly);
        // Without an update action the cells cannot be edited, yet the insert, paste and move
        // handlers checked above are still handed over.
        EXPECT_EQ(settings.readOnly, c.readOnly || !c.update);
        EXPECT_EQ(settings.fixedHeight, c.shrinkWrap);
        // Dependency rows and their headers have no place of their own in the order, so they must
        // offer no drag handle and take no drop above them. A handler that is absent altogether
        // passes as well, hence the null checks before the calls.
        for (const auto& row : settings.rows) {
            if (!row.isDependency && !row.isDependencyHeader) continue;
            EXPECT_FALSE(settings.dragHandleFor && settings.dragHandleFor(row)) << row.rowId();
            EXPECT_FALSE(settings.rowDropAllowed &&
                         settings.rowDropAllowed("li-skip", row, engine::ui::DataGridDropPosition::above))
                << row.rowId();
        }
        // An absent checkbox value unticks.
        // A tick rebuilds the rows: each time the row's action is taken afresh.
        const auto checkbox = [&]() -> std::function<void(std::optional<bool>)> {
            for (const auto& row : list->grid()->settings().rows) {
                if (row.item->id == "li-studs") return row.onSelectionChanged;
            }
            return nullptr;
        };
        EXPECT_EQ(checkbox() != nullptr, !c.readOnly && c.update);
        // Skipped for the case without an update action, where there is no checkbox to press.
        if (auto tick = checkbox()) {
            tick(true);
            pumpUntilIdleAndFrames();
            ASSERT_TRUE(list->state().selectedIds.contains("li-studs"));
            checkbox()(std::nullopt);
            pumpUntilIdleAndFrames();
            EXPECT_FALSE(list->state().selectedIds.contains("li-studs"));
        }
    }
}

// The order under test is the key edits, then the creation, then a refetch of the tree, and last
// the version counter. Listeners of that counter may read the tree as soon as it moves, so the
// refetch has to come before it.
TEST_F(TableBridgeTest, APasteRenumbersCreatesRefreshesAndCountsInThatOrder) {
    auto in = inputs(roots());
    in.tableMode = true;
    showList(std::move(in));
    clearRequests();
    int versions = 0;
    std::size_t treesAtBump = 0;
    const auto version = container->read(lineItemsVersionProvider);
    // The listener notes how many tree requests had gone out at the moment the counter moved.
    // Counting them after the paste would show that a refresh happened, but not that it came
    // first.
    auto sub = container->listen(lineItemsVersionProvider, [&](const int&) {
        ++versions;
        treesAtBump = backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size();
    });
    (void)version;
    const auto treesBefore = backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size();
    auto made = list->pasteTableRows(find("li-nogs"), {{{"name", "A"}}});
    std::vector<vondi::LineItemPtr> created;
    // A failed paste is reported together with the requests that were made, which shows at which
    // step it stopped.
    try {
        created = settle(std::move(made));
    } catch (...) {
        std::string paths;
        for (const auto& request : backend.requests()) paths += request.method + " " + request.path + "\n";
        FAIL() << vondi::errorText(std::current_exception()) << "\n" << paths;
    }
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->id, "new-1");
    ASSERT_EQ(createdBodies.size(), 1u);
    EXPECT_EQ(createdBodies[0]["items"][0]["parentLineItem"]["id"], "g-frame");
    // Nogs is first in its group and takes 1000, the new row takes 2000, and studs moves on to
    // 3000. Both old keys (1 and 2) are off the spacing, so both siblings are in the edit.
    EXPECT_EQ(createdBodies[0]["items"][0]["orderKey"], 2000);
    // Framing's children sorted: nogs (1), studs (2); studs moves past the new row.
    EXPECT_EQ(dumped(bodiesSince("PUT", "/go-api/line-items/batch-edit")),
              "{\"items\":[{\"uid\":\"li-nogs\",\"orderKey\":1000},{\"uid\":\"li-studs\",\"orderKey\":3000}]}\n");
    EXPECT_EQ(versions, 1);
    EXPECT_GT(treesAtBump, treesBefore) << "the tree refreshed before the counter moved";

    // A failing creation keeps the new keys and sends no refresh.
    createReply = Reply::json(500, Json::object({{"message", "full"}}));
    clearRequests();
    EXPECT_THROW(settle(list->pasteTableRows(find("li-nogs"), {{{"name", "B"}}})), std::exception);
    // The edit goes out before the creation, so it has been sent by the time the creation fails.
    // The counter below still stands at 1 from the first paste.
    EXPECT_EQ(bodiesSince("PUT", "/go-api/line-items/batch-edit").size(), 1u);
    EXPECT_EQ(versions, 1);

    // Refused before anything is sent.
    auto readOnly = inputs(roots());
    readOnly.tableMode = true;
    readOnly.readOnly = true;
    showList(std::move(readOnly));
    clearRequests();
    // createdBodies belongs to this test class and still holds the earlier pastes, so the check
    // compares against its size here and not against zero.
    const auto creates = createdBodies.size();
    try {
        settle(list->pasteTableRows(find("li-nogs"), {{{"name", "C"}}}));
        ADD_FAILURE() << "a read-only paste went through";
    } catch (const vondi::StateError& error) {
        EXPECT_EQ(std::string(error.what()), "Line items cannot be pasted here");
    }
    EXPECT_EQ(createdBodies.size(), creates);
    EXPECT_TRUE(bodiesSince("PUT", "/go-api/line-items/batch-edit").empty());
}

// The paste must not depend on the widget that started it. The list is taken away while the
// request is out, and the result, the tree refetch and the counter still have to arrive.
TEST_F(TableBridgeTest, APasteStillRefreshesWhenTheListGoesWhileItIsOut) {
    auto in = inputs(roots());
    in.tableMode = true;
    showList(std::move(in));
    int versions = 0;
    auto sub = container->listen(lineItemsVersionProvider, [&](const int&) { ++versions; });
    const auto treesBefore = backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size();
    auto made = list->pasteTableRows(find("li-nogs"), {{{"name", "A"}}});
    // Taken while the list is alive, so that its removal can be confirmed later without touching
    // the widget itself. The raw list pointer is cleared right after the removal because it would
    // dangle.
    const WidgetHandle gone = WidgetHandle::track(*list);
    overlay->remove();
    list = nullptr;
    pumpUntilIdleAndFrames();
    ASSERT_FALSE(gone.mounted());
    EXPECT_EQ(settle(std::move(made)).size(), 1u);
    EXPECT_EQ(versions, 1);
    EXPECT_GT(backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size(), treesBefore);
}

TEST_F(TableBridgeTest, TheGridsTopRowPicksTheOutlineNode) {
    auto in = inputs(roots());
    in.tableMode = true;
    showList(std::move(in));
    pumpUntil([&] { return list->rail() != nullptr; });
    // Rows: walls (0), framing (1), ..., site further down.
    std::size_t site = 0;
    const auto& rows = list->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].isDependencyHeader && rows[i].item->id == "g-site") site = i;
    }
    // Site starts at 0, so this also fails when the group was not found. It must lie beyond rows 0
    // and 1, which stand for walls and framing in the checks below.
    ASSERT_GT(site, 1u);
    // Calls the grid's handler directly with a row index, as a scroll would, and gives back the
    // active node, or an empty string when there is none.
    const auto report = [&](int top) {
        list->grid()->settings().onVisibleRowChanged(top);
        pumpUntilIdleAndFrames();
        return list->activeOutlineId().value_or("");
    };
    EXPECT_EQ(report(0), "g-walls");
    EXPECT_EQ(report(1), "g-frame");
    EXPECT_EQ(report(static_cast<int>(site)), "g-site");
    EXPECT_EQ(report(0), "g-walls");

    // A refetched tree keeps the active node and the chat's selection.
    EXPECT_EQ(report(static_cast<int>(site)), "g-site");
    // The selection is set by hand to an item unrelated to the active node, so it would show if
    // new inputs rewrote it from the outline.
    container->read(vondi::floatingChatPanelControllerProvider.notifier())->setSelectedLineItemUidsForChat(kId, {"li-skip"});
    auto again = inputs(roots());
    again.tableMode = true;
    list->setInputs(std::move(again));
    pumpUntilIdleAndFrames();
    EXPECT_EQ(list->activeOutlineId(), std::optional<std::string>("g-site"));
    EXPECT_EQ(chatSelection(), std::vector<std::string>{"li-skip"});
}

TEST_F(TableBridgeTest, GridRowsTakeTheCompactReviewActionInReviewMode) {
    auto in = inputs(roots());
    in.tableMode = true;
    showList(std::move(in));
    for (const auto& row : list->grid()->settings().rows) EXPECT_FALSE(row.reviewAction) << row.rowId();
    container->read(reviewModeControllerProvider(kId).notifier())->toggle();
    pumpUntilIdleAndFrames();
    std::map<std::string, std::string> states;
    // Points into the grid's current row list, so it holds just until the rows are rebuilt. That
    // is why the action is copied out below before it is pressed.
    const LineItemTableRowData* framing = nullptr;
    for (const auto& row : list->grid()->settings().rows) {
        if (row.reviewAction) states[row.rowId()] = row.reviewAction->state;
        if (row.rowId() == "g-frame") framing = &row;
    }
    // The walls step: framing's group and its items, the lining; not the lining's dependencies or banner.
    EXPECT_EQ(states, (std::map<std::string, std::string>{
                          {"g-frame", "pending"}, {"li-lining", "pending"}, {"li-nogs", "pending"}, {"li-studs", "pending"}}));
    ASSERT_TRUE(framing && framing->reviewAction);
    EXPECT_FALSE(framing->reviewAction->tooltip.empty());
    const auto press = framing->reviewAction->action;
    clearRequests();
    press();
    drainRequests();
    const auto bodies = bodiesSince("PUT", "/go-api/line-items/batch-edit");
    ASSERT_EQ(bodies.size(), 1u);
    // Pressing the group's action approves the items under it in one request; the group itself is
    // not in the body.
    EXPECT_EQ(bodies[0]["items"], Json::array({Json::object({{"uid", "li-studs"}, {"approved", true}}),
                                               Json::object({{"uid", "li-nogs"}, {"approved", true}})}));
}

TEST_F(TableBridgeTest, TheSpyFoldsAFramesScrollReportsAndAJumpHoldsItsNode) {
    // A low window, so that six groups of eight items are taller than the view and there is
    // something to scroll.
    window->resize(1300, 500);
    std::vector<vondi::LineItemPtr> many;
    for (int g = 0; g < 6; ++g) {
        std::vector<vondi::LineItemPtr> children;
        for (int i = 0; i < 8; ++i) children.push_back(keyed("i" + std::to_string(g) + "-" + std::to_string(i), (i + 1) * 1000));
        auto group = keyed("g" + std::to_string(g), (g + 1) * 1000, std::move(children));
        group->lineItemType = "GROUP";
        many.push_back(group);
    }
    showList(inputs(many));
    pumpUntil([&] { return list->rail() != nullptr; });
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(findByName(*list, "line_item_cards_scroll"));
    ASSERT_NE(scroll, nullptr);
    pumpUntilIdleAndFrames();
    const int before = list->outlineSpyPasses();
    auto adjustment = scroll->get_vadjustment();
    // Thirty scroll positions from 0 to 87 are set without running the main loop in between, so
    // they all wait for the same frame. The spy must answer them with a single pass, and 87 pixels
    // down the first group is still the active one.
    for (int step = 0; step < 30; ++step) adjustment->set_value(step * 3.0);
    pumpUntilIdleAndFrames();
    EXPECT_EQ(list->outlineSpyPasses(), before + 1);
    EXPECT_EQ(list->activeOutlineId(), std::optional<std::string>("g0"));

    // A jump to the last group: active at once and kept while the scroll passes the others.
    list->jumpToOutlineNode("g5");
    EXPECT_TRUE(list->outlineJumpInFlight());
    EXPECT_EQ(list->activeOutlineId(), std::optional<std::string>("g5"));
    // 250 ms in five steps. While the jump scrolls past the groups in between, the spy would pick
    // each of them in turn if the jump did not hold its node.
    for (int i = 0; i < 5; ++i) {
        clock->advance(std::chrono::milliseconds(50));
        pumpUntilIdleAndFrames();
        EXPECT_EQ(list->activeOutlineId(), std::optional<std::string>("g5"));
    }
    clock->advance(std::chrono::milliseconds(400));
    pumpUntil([&] { return !list->outlineJumpInFlight(); });
    EXPECT_FALSE(list->outlineJumpInFlight());
    EXPECT_EQ(list->activeOutlineId(), std::optional<std::string>("g5"));
    // The row sits near the top: 5 % of the viewport below it.
    Gtk::Widget& row = shownNamed("line_item_row_g5");
    int x = 0;
    int y = 0;
    ASSERT_TRUE(row.translate_coordinates(*scroll, 0, 0, x, y));
    const double expected = adjustment->get_page_size() * 0.05;
    // Near the end of the content the scroll stops before the row can reach that spot, so the
    // position is checked just when there is more than a pixel of scroll left.
    if (adjustment->get_value() < adjustment->get_upper() - adjustment->get_page_size() - 1) {
        EXPECT_NEAR(y, expected, 2);
    }
}

}  // namespace
}  // namespace quillory::tender_testing
