// The GTK stage under Xvfb: a table in a grid with its column alignments,
// task markers, and formulas where the caller draws none.
#include "vondi_common/widgets/markdown/markdown_view.h"

#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace vondi {
namespace {

using testing_support::findAllByName;
using testing_support::findByName;

std::vector<std::string> texts(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : findAllByName(root, "markdown_text")) out.push_back(dynamic_cast<Gtk::Label&>(*widget).get_text());
    return out;
}

TEST(MarkdownViewTest, TablesTasksAndUndrawnFormulas) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    MarkdownViewOptions options;
    options.syntax.math = true;
    Gtk::Window window;
    Gtk::Widget* body = makeMarkdownView(
        "| Item | Qty |\n|:--|--:|\n| Board | 5 |\n\n- [x] done\n- [ ] open\n\nArea $w h$\n\n$$\nx^2\n$$", options);
    window.add(*body);
    window.show_all();
    testing_support::pumpUntilIdle();

    auto* table = dynamic_cast<Gtk::Grid*>(findByName(*body, "markdown_table"));
    ASSERT_NE(table, nullptr);
    auto* qty = dynamic_cast<Gtk::Label*>(table->get_child_at(1, 2));
    ASSERT_NE(qty, nullptr);
    EXPECT_EQ(qty->get_text(), "5");
    EXPECT_EQ(qty->get_xalign(), 1.0f);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(table->get_child_at(0, 2))->get_xalign(), 0.0f);

    std::vector<std::string> bullets;
    for (Gtk::Widget* widget : findAllByName(*body, "markdown_bullet")) bullets.push_back(dynamic_cast<Gtk::Label&>(*widget).get_text());
    EXPECT_EQ(bullets, (std::vector<std::string>{"\u2611", "\u2610"}));

    // Without element builders the TeX shows as code, never dropped.
    const auto shown = texts(*body);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Area w h"), shown.end());
    auto* display = dynamic_cast<Gtk::Label*>(findByName(*body, "markdown_math"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->get_text(), "x^2");
}

}  // namespace
}  // namespace vondi
