// A group row given new inputs against a row built afresh with them: the same widgets, names,
// sizes, what they are heard as and pixels; the built layout kept for the same pieces, and
// the new callbacks and item taken.
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"
#include "app/screens/assessments/widgets/line_items/tests/row_description.h"
#include "app/screens/assessments/widgets/line_items/tests/row_test_window.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
// Named: the folder's tests build as one unit, and their helpers would clash.
namespace group_header_update_test {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using vondi::LineItemPtr;

// A null warning or grounding leaves that field of the line item unset, which differs from setting
// it to empty text.
struct Leaf {
    std::string type;
    double cost;
    const char* warning = nullptr;
    const char* grounding = nullptr;
};

// The defaults are the plain row that the cases start from: two priced leaves, an unticked check,
// and neither tags, warnings nor amounts beyond cost. A case copies a Row and changes a few
// fields, so what it leaves alone is equal before and after.
struct Row {
    std::string name = "Walls";
    std::vector<Leaf> leaves{{"MATERIAL", 100}, {"LABOUR", 50}};
    std::string tags;
    std::optional<double> quantity;
    std::optional<double> margin;
    std::optional<double> costBeforeMargin;
    bool showPreMarginCost = false;
    bool expanded = false;
    int depth = 0;
    // Off, the row gets neither a selection state nor a selection callback. That is different from
    // an unticked check, which is checkbox on with selection false.
    bool checkbox = true;
    // Three states: false is unticked, true is ticked, and nullopt is partly selected.
    std::optional<bool> selection = false;
    bool edit = true;
};

// Leaf ids are derived from the group's id, so "after" gets "after-0" and "after-1". An update
// from "before" to "after" therefore changes the identity of the group and of its children, even
// where the shown values are equal.
LineItemPtr groupOf(const Row& row, const std::string& id) {
    auto group = std::make_shared<vondi::LineItem>(id);
    group->lineItemType = "GROUP";
    group->name = row.name;
    // A Row without tags gives an item whose tags are absent, not present and empty.
    group->tags = row.tags.empty() ? std::nullopt : std::optional<std::string>(row.tags);
    group->quantity = row.quantity;
    group->margin = row.margin;
    group->costBeforeMargin = row.costBeforeMargin;
    int n = 0;
    for (const Leaf& given : row.leaves) {
        auto leaf = std::make_shared<vondi::LineItem>(id + "-" + std::to_string(n++));
        leaf->lineItemType = given.type;
        leaf->storedCost = given.cost;
        // The null check has to come first, as a std::string cannot be built from a null pointer.
        if (given.warning) leaf->warningMessage = std::string(given.warning);
        if (given.grounding) leaf->costGrounding = std::string(given.grounding);
        group->childLineItems.push_back(leaf);
    }
    return group;
}

// What each callback of a row did, by the item it was given.
struct Calls {
    // Kept in the order of the calls, so a test can compare the whole sequence at once.
    std::vector<std::string> log;
};

// With calls null the callbacks are still set and simply do nothing, so the row is given the same
// set of actions whether or not a test records them. The pointer is captured as it is: the Calls
// must live as long as a callback can still run.
LineItemGroupHeaderInputs inputsOf(const Row& row, const std::string& id, Calls* calls) {
    LineItemGroupHeaderInputs in;
    in.lineItem = groupOf(row, id);
    in.isExpanded = row.expanded;
    in.depth = row.depth;
    // These three take no argument, so they log the id captured here. An id of "after" in the log
    // shows that the callback itself was replaced.
    in.onToggleExpand = [calls, id] { if (calls) calls->log.push_back("toggle " + id); };
    in.onTap = [calls, id] { if (calls) calls->log.push_back("tap " + id); };
    in.onShowDetails = [calls, id] { if (calls) calls->log.push_back("details " + id); };
    if (row.edit) {
        // Edit and delete log the id of the line they are handed, not a captured one, so they also
        // show which item the row passes on.
        in.onEdit = [calls](LineItemPtr line) { if (calls) calls->log.push_back("edit " + line->id); };
    }
    in.onDelete = [calls](LineItemPtr line) { if (calls) calls->log.push_back("delete " + line->id); };
    if (row.checkbox) {
        in.selectionState = row.selection;
        in.selectsChildren = true;
        // The bool is written as a digit: unticking the row "after" logs "select after 0".
        in.onSelectionChanged = [calls, id](bool on) { if (calls) calls->log.push_back("select " + id + " " + std::to_string(on)); };
    }
    in.showPreMarginCost = row.showPreMarginCost;
    return in;
}

class LineItemGroupHeaderUpdateTest : public ::testing::Test {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* column = nullptr;
    vondi::AppThemeData theme;

    void SetUp() override {
        // A skip here leaves container, scope and window null. TearDown still runs after a skipped
        // SetUp, which is why it and closeWindow check before using them.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        theme = row_test_window::lightTheme();
        container = std::make_shared<engine::ProviderContainer>();
        scope = std::make_unique<engine::ListenerScope>(*container);
    }

    // The order matters: the rows were built with a reference to the scope and the scope was built
    // on the container, so the window goes first, then the scope, then the container.
    void TearDown() override {
        closeWindow();
        scope.reset();
        if (container) container->dispose();
        pumpUntilIdle();
    }

    // Destroying the window takes its managed rows along, so references returned by add() end
    // here, and column is stale until openWindow sets it again.
    void closeWindow() {
        if (!window) return;
        window->hide();
        window.reset();
        pumpUntilIdle();
    }

    // Replaces the window open before, so a test can call it once per case. It waits until the
    // column has the asked width, since the rows added next are laid out from it.
    void openWindow(int width) {
        closeWindow();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 400);
        column = &row_test_window::themedColumn(*window, theme);
        window->show_all();
        pumpUntil([&] { return column->get_allocated_width() == width; });
    }

    // The column owns the managed row, and the reference stays good until the window closes. Rows
    // add up in the column, so two of them can be compared side by side at the same width.
    LineItemGroupHeader& add(LineItemGroupHeaderInputs in) {
        auto* header = Gtk::manage(new LineItemGroupHeader(scope->ref(), std::move(in)));
        column->pack_start(*header, false, false);
        header->show();
        settle();
        return *header;
    }

    // Waits for all the rows in the column, not just the newest. A row counts as ready when it is
    // mapped, has a layout and is higher than 1 pixel, the size GTK reports before a real
    // allocation. The column may hold only group headers, as another child would never count as
    // ready.
    void settle() {
        pumpUntil([&] {
            for (Gtk::Widget* child : column->get_children()) {
                auto* header = dynamic_cast<LineItemGroupHeader*>(child);
                if (!header || !header->get_mapped() || !header->activeLayout() || header->get_allocated_height() <= 1) return false;
            }
            return true;
        });
        row_description::drawAFrame(*window);
    }
};

// kept says whether the built layout is expected to outlive the update. The cases follow one
// pattern: a piece whose content changes keeps the layout, while a piece that appears or goes away
// has it built again.
struct Case {
    std::string what;
    Row before, after;
    bool kept = true;
    int width = 1280;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    // Builds after as a copy of before and then applies change to it, so the two rows differ only
    // in what the lambda touches.
    auto add = [&](std::string what, auto change, bool kept = true, int width = 1280, Row before = {}) {
        Row after = before;
        change(after);
        all.push_back({std::move(what), before, after, kept, width});
    };
    add("a long name and other costs", [](Row& r) {
        r.name = "Internal partition walls, ground floor, with the studs and the boards at every level";
        r.leaves = {{"MATERIAL", 1234567.891}, {"LABOUR", 0.5}};
    });
    // Nothing shown differs here, yet the item, its ids and the callbacks are new ones.
    add("the same row again", [](Row&) {});
    // Going from two types to three keeps the layout at this width, unlike a changed type in the
    // narrow row further down.
    add("other types in the breakdown", [](Row& r) { r.leaves = {{"LABOUR", 10}, {"PRODUCT", 40}, {"SITESERVICE", 5}}; });
    // The third leaf repeats a type already there, so the children grow from two to three while
    // the types stay at two.
    add("more children", [](Row& r) { r.leaves.push_back({"MATERIAL", 7}); });
    add("a breakdown with nothing to show", [](Row& r) { r.leaves = {{"MATERIAL", 0}}; }, false);
    // From no warning to one: the tag is a new piece, so the layout is dropped. The next block
    // starts with a warning, where a second one only changes the tag's content and losing the last
    // one drops the layout again.
    add("warnings", [](Row& r) { r.leaves[0].warning = "Rate is old"; }, false);
    {
        Row warned;
        warned.leaves[0].warning = "Rate is old";
        add("other warnings", [](Row& r) { r.leaves[1].warning = "No crew"; }, true, 1280, warned);
        add("warnings gone", [](Row& r) { r.leaves[0].warning = nullptr; }, false, 1280, warned);
    }
    add("tags", [](Row& r) { r.tags = "Urgent"; }, false);
    {
        Row tagged;
        tagged.tags = "Urgent";
        // One tag becomes three and the layout still stays: what counts is whether there are tags,
        // not how many.
        add("other tags", [](Row& r) { r.tags = "Urgent, Site, Phase 2"; }, true, 1280, tagged);
    }
    add("evidence", [](Row& r) { r.leaves[0].grounding = "assumed"; }, false);
    {
        Row grounded;
        grounded.leaves[0].grounding = "assumed";
        add("other evidence", [](Row& r) { r.leaves[0].grounding = "allowed"; }, true, 1280, grounded);
    }
    add("selected", [](Row& r) { r.selection = true; });
    add("partly selected", [](Row& r) { r.selection = std::nullopt; });
    add("no check", [](Row& r) { r.checkbox = false; }, false);
    add("expanded", [](Row& r) { r.expanded = true; });
    add("deeper", [](Row& r) { r.depth = 2; });
    // Without edit, delete is still given, so the row keeps its menu with fewer entries.
    add("fewer actions", [](Row& r) { r.edit = false; });
    {
        Row priced;
        priced.quantity = 2;
        priced.margin = 0.2;
        priced.costBeforeMargin = 120;
        priced.showPreMarginCost = true;
        // Each amount changes but none goes missing, and the breakdown shrinks from two types to
        // one, so the layout stays.
        add("other quantity, margin and cost before margin",
            [](Row& r) {
                r.quantity = 3.5;
                r.margin = 0.35;
                r.costBeforeMargin = 99;
                r.leaves = {{"LABOUR", 10}};
            },
            true, 1280, priced);
        // Only the flag changes. The item still carries a cost before margin of 120, but it is no
        // longer shown, and its piece goes with it.
        add("no cost before margin", [](Row& r) { r.showPreMarginCost = false; }, false, 1280, priced);
    }
    {
        Row narrow;
        narrow.leaves[0].warning = "Rate is old";
        narrow.leaves[1].grounding = "assumed";
        narrow.tags = "Urgent";
        narrow.quantity = 2;
        narrow.margin = 0.2;
        narrow.costBeforeMargin = 120;
        narrow.showPreMarginCost = true;
        // Changes almost everything at once at 500 wide, yet the same pieces remain: warnings go
        // from one leaf to two, evidence moves from the second leaf to the first, and the types
        // are still MATERIAL and LABOUR.
        add("narrow: other texts, amounts, warnings, tags and evidence",
            [](Row& r) {
                r.name = "Roof framing over the garage and the rear extension, with its fixings";
                r.leaves = {{"MATERIAL", 9876.5, "No crew", "allowed"}, {"LABOUR", 12, "Old rate"}};
                r.tags = "Urgent, Site";
                r.quantity = 7;
                r.margin = 0.3;
                r.costBeforeMargin = 99;
                r.selection = std::nullopt;
                r.expanded = true;
                r.depth = 1;
                r.edit = false;
            },
            true, 500, narrow);
        // Only LABOUR becomes PRODUCT. In the narrow layout the types themselves count as pieces,
        // so the layout is built again.
        add("narrow: other types in the breakdown", [](Row& r) { r.leaves[1].type = "PRODUCT"; }, false, 500, narrow);
        add("narrow: no tags", [](Row& r) { r.tags.clear(); }, false, 500, narrow);
    }
    return all;
}

TEST_F(LineItemGroupHeaderUpdateTest, NewInputsShowAsARowBuiltWithThem) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        openWindow(c.width);
        LineItemGroupHeader& updated = add(inputsOf(c.before, "before", nullptr));
        // Marked, as a layout built again may take the address of the one dropped.
        testing_support::markWidget(*updated.activeLayout(), "kept");
        updated.setInputs(inputsOf(c.after, "after", nullptr));
        // Adding the fresh row also settles the updated one, as settle() waits for every row in
        // the column. Both are ready before they are compared.
        LineItemGroupHeader& fresh = add(inputsOf(c.after, "after", nullptr));
        // Checked both ways: a layout kept where a rebuild is expected fails just as a lost one
        // does.
        EXPECT_EQ(testing_support::hasMark(*updated.activeLayout(), "kept"), c.kept);
        EXPECT_EQ(row_description::describe(updated), row_description::describe(fresh));
        EXPECT_EQ(updated.get_allocated_height(), fresh.get_allocated_height());
        EXPECT_EQ(row_description::unlike(updated, fresh), "");
    }
}

// Taken over in place, the row's tap, chevron, check and menu reach the new item's callbacks.
TEST_F(LineItemGroupHeaderUpdateTest, AKeptRowActsForItsNewItem) {
    openWindow(1280);
    Calls calls;
    Row before;
    before.leaves[0].warning = "Rate is old";
    LineItemGroupHeader& header = add(inputsOf(before, "before", &calls));
    Gtk::Widget* layout = header.activeLayout();
    testing_support::markWidget(*layout, "kept");
    auto* menu = dynamic_cast<LineItemActionMenu*>(findByName(*layout, "line_item_actions"));
    ASSERT_NE(menu, nullptr);
    // Opened before the update, so that the new inputs have an open menu to close.
    menu->click();
    ASSERT_TRUE(menu->isOpen());

    Row after = before;
    // Starting from ticked makes the tap on the check below an untick, hence the 0 in the log.
    after.selection = true;
    after.expanded = true;
    header.setInputs(inputsOf(after, "after", &calls));
    settle();
    // The layout, and the menu found in it, are used again below through pointers taken before the
    // update. They are good only if the layout was kept, so the test stops here otherwise.
    ASSERT_TRUE(testing_support::hasMark(*header.activeLayout(), "kept"));
    EXPECT_FALSE(menu->isOpen()) << "the menu of the item before closes";

    auto* toggle = dynamic_cast<LineItemChevronToggle*>(findByName(*layout, "line_item_group_toggle"));
    ASSERT_NE(toggle, nullptr);
    // A quarter turn is the expanded position. It is read straight after settling, with no wait
    // for a turn to finish.
    EXPECT_EQ(toggle->turns(), 0.25) << "shown settled, as a new row";
    testing_support::tap(*toggle);
    testing_support::tap(*findByName(*layout, "line_item_group_checkbox"));
    testing_support::tap(*findByName(*layout, "line_item_group_name"));
    menu->click();
    ASSERT_TRUE(menu->isOpen());
    // Looked up from the window, whereas the other targets are found inside the row's layout.
    testing_support::tap(*findByName(*window, "line_item_menu_edit"));
    pumpUntil([&] { return calls.log.size() >= 4; });
    // Compared whole and in order, so a call that still names "before", or one call too many,
    // fails.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"toggle after", "select after 0", "tap after", "edit after"}));

    // Expanded by the list afterwards, the kept chevron turns.
    header.setExpanded(false);
    EXPECT_TRUE(pumpUntil([&] { return toggle->turns() == 0; }));
}

// The message open over the painted tag of the item before closes with it; the new tag opens its own.
TEST_F(LineItemGroupHeaderUpdateTest, AKeptRowsWarningTagLetsGoOfTheOneBefore) {
    // The test moves this clock by hand, so the hover times below are stepped through with
    // advance() and not waited for.
    engine::ScopedVirtualClock clock;
    openWindow(1280);
    Row before;
    before.leaves[0].warning = "Rate is old";
    LineItemGroupHeader& header = add(inputsOf(before, "before", nullptr));
    // The tag is painted by the line and is no widget of its own, so its place has to be asked of
    // this layout type.
    auto* line = dynamic_cast<LineItemRowLine*>(header.activeLayout());
    ASSERT_NE(line, nullptr);
    testing_support::markWidget(*line, "kept");
    auto input = testing_support::InputDriver::of(*line);
    // Worked out anew on each call, as new inputs can move the tag. The result is the tag's centre
    // relative to the line: a tag at x 300, 16 wide, in a line at x 10 gives 300 - 10 + 8 = 298.
    const auto onTag = [&] {
        const std::optional<Gtk::Allocation> place = line->paintedPlace("line_item_warning_tag");
        EXPECT_TRUE(place);
        const Gtk::Allocation own = line->get_allocation();
        return input.at(*line, place->get_x() - own.get_x() + place->get_width() / 2.0,
                        place->get_y() - own.get_y() + place->get_height() / 2.0);
    };
    // A popover that is missing and one that is merely hidden both count as closed. Otherwise the
    // texts of all its labels are joined, so the checks search in the result and do not compare it
    // whole.
    const auto message = [&]() -> std::string {
        pumpUntilIdle();
        Gtk::Widget* open = findByName(*window, "line_item_warning_popover");
        if (!open || !open->get_visible()) return "<closed>";
        std::string texts;
        for (Gtk::Widget* widget : testing_support::widgetTree(*open)) {
            if (auto* label = dynamic_cast<Gtk::Label*>(widget)) texts += label->get_text();
        }
        return texts;
    };
    input.move(onTag());
    clock->advance(std::chrono::milliseconds(600));
    EXPECT_NE(message().find("Rate is old"), std::string::npos);

    Row after = before;
    after.leaves[0].warning = "No crew";
    header.setInputs(inputsOf(after, "after", nullptr));
    settle();
    ASSERT_TRUE(testing_support::hasMark(*header.activeLayout(), "kept"));
    // The pointer still rests where the tag was. A full second, longer than the 600 ms that opened
    // the message, must not bring it back.
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(message(), "<closed>");

    // The pointer leaves for the row's corner first, so that coming back to the tag is a new entry
    // that can open the new message.
    input.move(input.at(header, 1, 1));
    clock->advance(std::chrono::seconds(1));
    input.move(onTag());
    clock->advance(std::chrono::milliseconds(600));
    const std::string shown = message();
    EXPECT_NE(shown.find("No crew"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Rate is old"), std::string::npos) << shown;
    // Moves off the tag and lets the time pass while the virtual clock still exists: it is a
    // local, gone before TearDown closes the window.
    input.move(input.at(header, 1, 1));
    clock->advance(std::chrono::seconds(1));
}

}  // namespace group_header_update_test
}  // namespace quillory
