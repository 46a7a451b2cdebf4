// The row parts brought to new inputs in place against the same parts made with those inputs:
// the same widget, states, names, sizes and pixels, and the new callbacks.
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/tests/row_description.h"
#include "app/screens/assessments/widgets/line_items/tests/row_test_window.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {
// Named: the folder's tests build as one unit, and their helpers would clash.
namespace row_parts_update_test {

using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

// Checks that updating a row part in place gives the same result as building it anew. A test adds
// a part with its first inputs, lets it settle and updates it. It then adds a second part made
// directly from the new inputs to the same column and compares the two. The check and toggle are
// also used once after the comparison, to see that the new callback runs and the old one does not.
// Loops over several inputs empty the column after each round, so both parts of a round stand
// there together and nothing is left for the next.
class LineItemRowPartsUpdateTest : public ::testing::Test {
protected:
    std::unique_ptr<Gtk::Window> window;
    // Borrowed from the tree that themedColumn builds in the window; it must not be used once
    // TearDown has reset the window.
    Gtk::Box* column = nullptr;
    vondi::AppThemeData theme;

    void SetUp() override {
        // Skipping returns from here with window still null. The test body is then not run, but
        // TearDown is.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        theme = row_test_window::lightTheme();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 400);
        column = &row_test_window::themedColumn(*window, theme);
        window->show_all();
        // Parts are added to a column that is already mapped, so settle() has only the parts
        // themselves to wait for.
        pumpUntil([&] { return column->get_mapped(); });
    }

    void TearDown() override {
        // Null when SetUp skipped for want of a display.
        if (window) window->hide();
        window.reset();
        pumpUntilIdle();
    }

    // The piece shown at the start of its own line of the column.
    template <typename W>
    W& add(W* piece) {
        // With the default fill alignment each piece would take the column's full width, and the
        // width comparison in expectAlike would pass whatever the piece asked for.
        piece->set_halign(Gtk::ALIGN_START);
        column->pack_start(*piece, false, false);
        piece->show_all();
        return *piece;
    }

    // Every piece of the column mapped and allocated, and a frame drawn after.
    void settle() {
        pumpUntil([&] {
            for (Gtk::Widget* child : column->get_children()) {
                // GTK reports a width of 1 for a widget that has not been allocated yet, so 1
                // counts as not laid out.
                if (!child->get_mapped() || child->get_allocated_width() <= 1) return false;
            }
            return true;
        });
        row_description::drawAFrame(*window);
    }

    // The two show alike: widgets, states, names, sizes, what they are heard as, and pixels.
    void expectAlike(Gtk::Widget& updated, Gtk::Widget& fresh, const std::string& what) {
        // The fresh part has usually just been added and the updated one may have asked for a new
        // size; without this the sizes and pixels read below could be from before the layout.
        settle();
        EXPECT_EQ(row_description::describe(updated), row_description::describe(fresh)) << what;
        EXPECT_EQ(updated.get_allocated_width(), fresh.get_allocated_width()) << what;
        EXPECT_EQ(updated.get_allocated_height(), fresh.get_allocated_height()) << what;
        // unlike() answers with a text that is empty when it has no difference to report, so a
        // failure prints what differs.
        EXPECT_EQ(row_description::unlike(updated, fresh), "") << what;
    }

    void clear() {
        // get_children() returns a vector of its own, so deleting a child, which also takes it out
        // of the column, does not upset the loop.
        for (Gtk::Widget* child : column->get_children()) delete child;
        pumpUntilIdle();
    }
};

struct CheckInputs {
    std::optional<bool> state;
    bool triState;
    // Without triState, a toggle is expected to report the opposite of this value, whatever state
    // holds.
    bool plain;
};

TEST_F(LineItemRowPartsUpdateTest, ACheckTakesNewInputsAsANewCheckShowsThem) {
    // Each entry is paired with each, itself included: 5 x 5 = 25 updates, among them ones that
    // switch triState on or off and ones that change nothing.
    const std::vector<CheckInputs> all{{std::nullopt, true, false}, {true, true, true},  {false, true, false},
                                       {std::nullopt, false, true}, {false, false, false}};
    for (const CheckInputs& before : all) {
        for (const CheckInputs& after : all) {
            const std::string what = std::to_string(before.state.value_or(2)) + std::to_string(before.triState) +
                                     std::to_string(before.plain) + " -> " + std::to_string(after.state.value_or(2)) +
                                     std::to_string(after.triState) + std::to_string(after.plain);
            // Stays empty until the new callback runs. An empty optional equals neither true nor
            // false, so the check after toggle() also fails if no callback ran.
            std::optional<bool> told;
            auto& updated = add(Gtk::manage(new LineItemCheckbox("check", before.state, before.triState, before.plain,
                                                                 [](bool) { ADD_FAILURE() << "the old callback"; })));
            settle();
            // Lit and pressed by the row before: none of it carries over.
            updated.framePointerOver(true);
            updated.framePressed(true);
            // The callback holds told by reference; clear() deletes the check before told goes out
            // of scope at the end of the round.
            updated.setInputs(after.state, after.triState, after.plain, [&](bool value) { told = value; });
            auto& fresh = add(Gtk::manage(new LineItemCheckbox("check", after.state, after.triState, after.plain, {})));
            expectAlike(updated, fresh, what);
            updated.toggle();
            // For {nullopt, false, true} the check is not tri-state, so the expected value is
            // !true = false; for {false, false, false} it is true. For the tri-state entries the
            // expected value comes from lineItemTriStateTapValue.
            const bool wanted = after.triState ? lineItemTriStateTapValue(after.state) : !after.plain;
            EXPECT_EQ(told, wanted) << what;
            clear();
        }
    }
}

TEST_F(LineItemRowPartsUpdateTest, AToggleTakesNewInputsSettledWithoutTurning) {
    for (const bool before : {false, true}) {
        for (const bool after : {false, true}) {
            const std::string what = std::to_string(before) + " -> " + std::to_string(after);
            int toggles = 0;
            auto& updated = add(Gtk::manage(new LineItemChevronToggle("toggle", before, theme.colorScheme.primary, "Less",
                                                                      "More", [] { ADD_FAILURE() << "the old callback"; })));
            settle();
            // Half way through a turn, lit by the pointer.
            updated.setExpanded(!before);
            updated.framePointerOver(true);
            updated.setInputs(after, theme.colorScheme.error, "Collapse group", "Expand group", [&] { ++toggles; });
            // Read before the main loop runs again, so a turn merely started by setInputs would
            // not have arrived yet. Expanded is a quarter turn, 0.25; collapsed is 0.
            EXPECT_EQ(updated.turns(), after ? 0.25 : 0) << what;
            auto& fresh = add(Gtk::manage(new LineItemChevronToggle("toggle", after, theme.colorScheme.error,
                                                                    "Collapse group", "Expand group", {})));
            expectAlike(updated, fresh, what);
            updated.click();
            // Exactly one: 0 would mean the new callback was not connected, 2 that one click ran
            // it twice.
            EXPECT_EQ(toggles, 1) << what;
            clear();
        }
    }
}

TEST_F(LineItemRowPartsUpdateTest, AMenuTakesNewActionsAndAnOpenOneCloses) {
    // The two ids differ so that the text left in edited tells which item an action was given.
    auto item = std::make_shared<vondi::LineItem>("first");
    auto next = std::make_shared<vondi::LineItem>("next");
    std::string edited;
    auto& updated = add(lineItemRowMenu(theme, {.item = item, .onEdit = [&](vondi::LineItemPtr line) { edited = line->id; }}));
    settle();
    updated.click();
    // Fatal, because the check that the update closes the menu would mean nothing on a menu that
    // never opened.
    ASSERT_TRUE(updated.isOpen());
    const vondi::AppThemeData dark =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1);
    // The update changes theme, item and actions together: onEdit is gone, and onCreateChild and
    // onDelete are new.
    lineItemUpdateRowMenu(updated, dark,
                          {.item = next,
                           .onCreateChild = [&](vondi::LineItemPtr line) { edited = "child of " + line->id; },
                           .onDelete = [](vondi::LineItemPtr) {}});
    // Checked with no turn of the main loop in between, so the closing has to happen within the
    // update call.
    EXPECT_FALSE(updated.isOpen());
    // Given the same two actions as the updated menu, but empty ones, since this menu is only
    // looked at and never clicked.
    auto& fresh = add(lineItemRowMenu(dark, {.item = next, .onCreateChild = [](vondi::LineItemPtr) {},
                                             .onDelete = [](vondi::LineItemPtr) {}}));
    expectAlike(updated, fresh, "menu");

    updated.click();
    ASSERT_TRUE(updated.isOpen());
    // The chosen entry acts on the new item with the new action.
    Gtk::Widget* create = testing_support::findByName(*window, "line_item_menu_create_child");
    ASSERT_NE(create, nullptr);
    testing_support::tap(*create);
    pumpUntilIdle();
    // The new action puts "child of " before the id it receives, so this text proves both the new
    // callback and the new item; the old pair would have left "first".
    EXPECT_EQ(edited, "child of next");
}

TEST_F(LineItemRowPartsUpdateTest, LabelsTakeNewTextsAsTheirMakersSetThem) {
    const vondi::ColorScheme& scheme = theme.colorScheme;
    for (const int lines : {1, 2}) {
        Gtk::Label& updated = add(lineItemTextLabel("before", "Framing and studs", 12, 400, scheme.primary, lines));
        settle();
        // Name, text, size, weight and colour all change; the line limit stays as the label was
        // made.
        lineItemUpdateTextLabel(updated, "after", "A much longer group name that wraps", 14, 700, scheme.onSurface, lines);
        Gtk::Label& fresh = add(lineItemTextLabel("after", "A much longer group name that wraps", 14, 700, scheme.onSurface, lines));
        expectAlike(updated, fresh, "lines " + std::to_string(lines));
        // The same again changes nothing.
        lineItemUpdateTextLabel(updated, "after", "A much longer group name that wraps", 14, 700, scheme.onSurface, lines);
        expectAlike(updated, fresh, "again, lines " + std::to_string(lines));
        clear();
    }
    for (const bool ellipsize : {false, true}) {
        // Made with the opposite ellipsize flag, so the update has to switch it on in one round
        // and off in the other. The amount also grows from 12.5 to 123456.78, which needs more
        // room.
        Gtk::Label& updated = add(lineItemCostLabel(*column, "cost", 12.5, 14, scheme.primary, !ellipsize));
        settle();
        lineItemUpdateCostLabel(updated, *column, "cost", 123456.78, 14, scheme.error, ellipsize);
        Gtk::Label& fresh = add(lineItemCostLabel(*column, "cost", 123456.78, 14, scheme.error, ellipsize));
        expectAlike(updated, fresh, "ellipsize " + std::to_string(ellipsize));
        clear();
    }
}

PillSpec countPill(const std::string& count, vondi::Argb color) {
    PillSpec pill = tintedPill(color, 0.12, std::nullopt);
    // Replaces whatever runs tintedPill set, leaving the count as the pill's one run.
    pill.runs = {{count, color, 600, 10}};
    return pill;
}

// A line of a check, a name, a count pill and a warning control in its group, then a label.
LineItemRowLine* lineOf(const vondi::AppThemeData& theme, const std::string& count, const std::string& tooltip,
                        const std::string& accessible, const std::string& warning, int warnings) {
    // Returned without a parent: the caller has to put the line in a container, which then owns
    // it.
    auto* line = Gtk::manage(new LineItemRowLine(10, 8));
    line->append(*Gtk::manage(new LineItemCheckbox("check", true, true, true, {})));
    line->appendToGroup(*lineItemTextLabel("name", "Walls", 14, 700, theme.colorScheme.onSurface));
    // The name "count" is what updatePainted later finds this pill by.
    line->appendPillToGroup(countPill(count, theme.colorScheme.primary), "count", tooltip, accessible);
    LineItemPillEntry tag = LineItemsComponents::warningTagEntry(theme, warning, {.warningCount = warnings});
    line->appendControlToGroup(std::move(tag.look), std::move(tag.key), std::move(tag.accessible),
                               LineItemsComponents::warningTagControl(theme, warning));
    // Stands after the group, so a group that kept its old width after an update would leave this
    // label in a different place from the fresh line's.
    line->append(*lineItemTextLabel("tail", "end", 12, 400, theme.colorScheme.onSurface));
    return line;
}

TEST_F(LineItemRowPartsUpdateTest, ALinesPaintedPiecesTakeNewLooksInPlace) {
    struct Case {
        std::string count, tooltip, accessible, warning;
        int warnings;
    };
    // Counts of one, two and four digits change the pill's width both ways over the nine pairs.
    // Tooltip and accessible text are each given in some entries and empty in others, so updates
    // also have to clear them.
    const std::vector<Case> cases{{"3", "", "", "Rate is old", 1},
                                  {"12", "12 items", "12 items", "Rate is old\nNo crew", 2},
                                  {"1234", "", "count", "x", 1}};
    for (const Case& before : cases) {
        for (const Case& after : cases) {
            const std::string what = before.count + " -> " + after.count;
            auto& updated = add(lineOf(theme, before.count, before.tooltip, before.accessible, before.warning, before.warnings));
            settle();
            // Heard before the change: the name heard follows it.
            ASSERT_GE(updated.paintedAccessibleCount(), 1);
            updated.paintedAccessible(0);
            EXPECT_TRUE(updated.updatePainted("count", countPill(after.count, theme.colorScheme.primary), "count",
                                              after.tooltip, after.accessible));
            // A new entry for each update, because its look, key and accessible text are moved out
            // in the call below.
            LineItemPillEntry tag = LineItemsComponents::warningTagEntry(theme, after.warning, {.warningCount = after.warnings});
            EXPECT_TRUE(updated.updateControl("line_item_warning_tag", std::move(tag.look), std::move(tag.key),
                                              std::move(tag.accessible), LineItemsComponents::warningTagControl(theme, after.warning)));
            auto& fresh = add(lineOf(theme, after.count, after.tooltip, after.accessible, after.warning, after.warnings));
            expectAlike(updated, fresh, what);
            EXPECT_EQ(updated.paintedTooltip("count"), after.tooltip) << what;
            // Both refusals come after the comparison and must return false: one name belongs to a
            // control, the other to no piece of the line.
            EXPECT_FALSE(updated.updatePainted("line_item_warning_tag", PillSpec{}, "x")) << "a control is not a pill";
            EXPECT_FALSE(updated.updatePainted("none", PillSpec{}, "x"));
            clear();
        }
    }
}

}  // namespace row_parts_update_test
}  // namespace quillory
