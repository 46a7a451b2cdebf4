// Labels that wrap between words only: a word too wide for the label is cut
// with an ellipsis on one line, never broken across two.
#include "vondi_common/widgets/plain_label.h"

#include "testing/loop.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

bool breaksInsideAWord(Gtk::Label& label) {
    PangoLayout* layout = gtk_label_get_layout(label.gobj());
    const char* text = pango_layout_get_text(layout);
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
        const int start = static_cast<PangoLayoutLine*>(line->data)->start_index;
        if (start > 0 && !g_ascii_isspace(text[start - 1])) return true;
    }
    return false;
}

TEST(WrapWholeWords, WrapsBetweenWordsAndCutsAWordTooWideWithAnEllipsis) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    struct Case {
        const char* text;
        int width;
        int lines;  // the lines shown
        bool ellipsized;
    };
    const Case cases[] = {
        {"Conservatory", 60, 1, true},                  // one word wider than the label
        {"Conservatory", 200, 1, false},                // room to spare
        {"Living room downstairs", 90, 2, false},       // wraps at a space
        {"Living room on the ground floor", 90, 2, true},  // wraps at spaces, the rest cut
        {"Living room downstairs", 400, 1, false},
        {"Upstairs conservatory", 60, 1, true},         // a word too wide: one cut line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        Gtk::Window window;
        Gtk::Label& label = *vondi::wholeWordLabel(c.text, "name", 2);
        label.set_max_width_chars(1);
        label.set_xalign(0);
        label.set_hexpand(true);
        window.add(label);  // the window takes it over
        window.set_default_size(c.width, -1);
        window.show_all();
        window.resize(c.width, 1);
        testing_support::pumpUntil([&] { return label.get_allocated_width() == c.width; });
        for (int i = 0; i < 4; ++i) testing_support::pumpUntilIdle();
        EXPECT_FALSE(breaksInsideAWord(label));
        EXPECT_EQ(pango_layout_get_line_count(gtk_label_get_layout(label.gobj())), c.lines);
        EXPECT_EQ(static_cast<bool>(pango_layout_is_ellipsized(gtk_label_get_layout(label.gobj()))), c.ellipsized);
    }
}

}  // namespace
