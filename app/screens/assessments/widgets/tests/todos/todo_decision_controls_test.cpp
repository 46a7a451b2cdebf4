// The three decision controls: keys, labels, kinds, busy and equal widths,
// disabled without a handler, and the menu's entries.

#include "app/screens/assessments/widgets/tests/todos/todo_view_fixture.h"
#include "app/screens/assessments/widgets/todo_decision_controls.h"
#include "vondi_common/theme/theme_scope.h"

namespace quillory::dialog_testing {
namespace {

class TodoDecisionControlsTest : public TodoViewTest {
protected:
    std::vector<std::string> chosen;
    TodoDecide decide = [this](const TodoDecision& d) { chosen.emplace_back(d.key); };

    std::string buttonLabel(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(named<Gtk::Button>(name).get_child());
        return label ? std::string(label->get_text()) : std::string();
    }
};

const std::vector<const TodoDecision*> kCheck{&TodoDecision::dismiss, &TodoDecision::fixed, &TodoDecision::accept};

TEST_F(TodoDecisionControlsTest, ButtonsKeysLabelsAndChoice) {
    host(new TodoDecisionButtons("row", {&TodoDecision::accept, &TodoDecision::confirm, &TodoDecision::dismiss}, decide));
    EXPECT_EQ(buttonLabel("row_accept"), "Accept");
    EXPECT_EQ(buttonLabel("row_confirm"), "Accept");
    EXPECT_TRUE(named("row_accept").get_style_context()->has_class("suggested-action"));
    EXPECT_TRUE(named("row_dismiss").get_style_context()->has_class("flat"));
    press("row_confirm");
    press("row_dismiss");
    EXPECT_EQ(chosen, (std::vector<std::string>{"confirm", "dismiss"}));

    // The quiet one reads in the muted on-surface colour.
    const vondi::Argb muted = vondi::appThemeOf(*content).colorScheme.onSurfaceVariant;
    const Gdk::RGBA ink = named<Gtk::Button>("row_dismiss").get_child()->get_style_context()->get_color();
    EXPECT_EQ(static_cast<int>(std::lround(ink.get_red() * 255)), static_cast<int>((muted >> 16) & 0xFF));
    EXPECT_EQ(static_cast<int>(std::lround(ink.get_blue() * 255)), static_cast<int>(muted & 0xFF));
    // Disabled, it looks disabled like the others.
    named<Gtk::Button>("row_dismiss").set_sensitive(false);
    EXPECT_LT(named<Gtk::Button>("row_dismiss").get_child()->get_style_context()->get_color().get_alpha(), 0.5);
}

TEST_F(TodoDecisionControlsTest, ButtonsWrapWhenShortOfRoom) {
    auto& row = host(new TodoDecisionButtons("w", kCheck, decide));
    int narrow = 0, wide = 0, natural = 0;
    row.get_preferred_height_for_width(90, narrow, natural);
    row.get_preferred_height_for_width(1000, wide, natural);
    EXPECT_GT(narrow, 2 * wide);
}

TEST_F(TodoDecisionControlsTest, BusyExpandAndNoHandler) {
    // The application's own stylesheet, which gives spinners the primary colour.
    vondi::installAppTheme(vondi::appThemeOf(*content));
    auto& busy = host(new TodoDecisionButtons("b", kCheck, decide, true, true));
    EXPECT_TRUE(exists("b_accept_spinner"));
    // Drawn in the button's own ink, not the fill it sits on.
    EXPECT_EQ(std::string(named("b_accept_spinner").get_style_context()->get_color().to_string()),
              std::string(named("b_accept").get_style_context()->get_color().to_string()));
    EXPECT_EQ(buttonLabel("b_fixed"), "Mark fixed");
    EXPECT_TRUE(named("b_accept").get_sensitive());
    EXPECT_TRUE(busy.get_homogeneous());
    press("b_accept");
    EXPECT_EQ(chosen, std::vector<std::string>{"accept"});

    host(new TodoDecisionButtons("n", kCheck, nullptr));
    host(new TodoDecisionIconButtons("i", kCheck, nullptr));
    host(new TodoDecisionMenu("m", kCheck, nullptr));
    for (const char* name : {"n_dismiss", "n_fixed", "n_accept", "i_dismiss", "m_menu"})
        EXPECT_FALSE(named(name).get_sensitive()) << name;
}

TEST_F(TodoDecisionControlsTest, IconButtonsAndMenu) {
    host(new TodoDecisionIconButtons("i", kCheck, decide));
    EXPECT_EQ(named("i_fixed").get_tooltip_text(), "Mark fixed");
    press("i_fixed");

    host(new TodoDecisionMenu("m", kCheck, decide));
    EXPECT_EQ(named("m_menu").get_tooltip_text(), "Decide");
    testing_support::DisplayFocusChangesIgnored focus;
    press("m_menu");
    ASSERT_TRUE(pumpUntil([&] { return exists("m_menu_entries") && named("m_menu_entries").get_mapped(); }));
    for (const char* key : {"m_dismiss", "m_fixed", "m_accept"}) {
        int minimum = 0, natural = 0;
        named(key).get_preferred_height(minimum, natural);
        EXPECT_GE(minimum, TodoDecisionMenu::kEntryHeight) << key;
    }
    press("m_accept");
    ASSERT_TRUE(pumpUntil([&] { return chosen.size() == 2; }));
    EXPECT_EQ(chosen, (std::vector<std::string>{"fixed", "accept"}));
}

}  // namespace
}  // namespace quillory::dialog_testing
