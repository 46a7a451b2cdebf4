// The small to-do views: the group tile's body, the badge's keys and tooltips,
// the needs-answer dot, the avatar's initials and the fix hint.

#include "app/screens/assessments/widgets/tests/todos/todo_view_fixture.h"
#include "app/screens/assessments/widgets/tests/todos/todo_fixtures.h"
#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

namespace quillory::dialog_testing {
namespace {

class TodoListViewsTest : public TodoViewTest {
protected:
};

TEST_F(TodoListViewsTest, GroupTileBuildsItsBodyOnlyWhileExpanded) {
    int builds = 0;
    auto* child = Gtk::manage(new Gtk::Label("child"));
    child->set_name("tile_child");
    // The ignored child is freed, not left floating.
    GtkWidget* ignored = GTK_WIDGET(child->gobj());
    g_object_add_weak_pointer(G_OBJECT(ignored), reinterpret_cast<gpointer*>(&ignored));
    auto& tile = host(new TodoGroupTile("Checks", todoTypeIcon(TodoType::check), PaneTone::neutral, false, {child}, [&]() -> Gtk::Widget* {
        ++builds;
        auto* body = Gtk::manage(new Gtk::Label("built"));
        body->set_name("tile_body");
        return body;
    }));
    EXPECT_EQ(builds, 0);
    EXPECT_FALSE(exists("tile_child"));
    EXPECT_EQ(ignored, nullptr);
    if (ignored) g_object_remove_weak_pointer(G_OBJECT(ignored), reinterpret_cast<gpointer*>(&ignored));
    tile.setExpanded(true);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(exists("tile_body"));
    tile.setExpanded(false);
    EXPECT_FALSE(exists("tile_body"));
    EXPECT_EQ(text("todo_group_title"), "Checks");

    auto* plain = Gtk::manage(new Gtk::Label("row"));
    plain->set_name("tile_row");
    auto& open = host(new TodoGroupTile("Tasks", todoTypeIcon(TodoType::task), PaneTone::neutral, true, {plain}));
    EXPECT_TRUE(open.expanded());
    EXPECT_TRUE(named("tile_row").get_mapped());

    // The card and the avatar paint with the theme's own colours.
    const auto& scheme = vondi::appThemeOf(*content).colorScheme;
    EXPECT_EQ(named<vondi::DocBox>("todo_group_card").look().fill, scheme.surfaceContainerLow);
    host(new TodoAssigneeAvatar("Ann Lee"));
    EXPECT_EQ(named<vondi::DocBox>("todo_assignee_circle").look().fill, scheme.secondaryContainer);
}

TEST_F(TodoListViewsTest, BadgeDotAvatarAndHint) {
    struct Case {
        quillory::TodoType type;
        std::optional<std::string> priority;
        std::string typeTip, priorityTip;
    };
    const Case cases[] = {{TodoType::task, "HIGH", "Task", "High priority"},
                          {TodoType::assumption, std::nullopt, "Assumption", "Medium priority"},
                          {TodoType::check, "blocker", "Check", "Blocker priority"}};
    int n = 0;
    for (const Case& c : cases) {
        auto item = todo_fixtures::task("t" + std::to_string(++n));
        item->priority = c.priority;
        host(new TodoTypeBadge(todo_fixtures::todo(c.type, item)));
        EXPECT_EQ(named("todos_type_" + item->id).get_tooltip_text(), c.typeTip);
        EXPECT_EQ(vondi::docIconCodePoint(named("todos_type_" + item->id)), todoTypeIcon(c.type));
        EXPECT_EQ(named("todos_priority_" + item->id).get_tooltip_text(), c.priorityTip);
    }

    host(new TodoNeedsAnswerDot());
    EXPECT_EQ(named("todo_needs_answer").get_tooltip_text(), "Needs answer");

    host(new TodoAssigneeAvatar("<b>ann</b> b lee"));
    EXPECT_EQ(text("todo_assignee_initials"), "<B");
    EXPECT_EQ(named("todo_assignee_avatar").get_tooltip_text(), "<b>ann</b> b lee");

    host(new TodoFixHint("Set the wall thickness in the component's properties"));
    EXPECT_TRUE(named<Gtk::Label>("todo_fix_hint_text").get_line_wrap());
}

}  // namespace
}  // namespace quillory::dialog_testing
