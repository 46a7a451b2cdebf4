// A scroll bin shows, scrolls and takes input as the viewport a scrolled window makes.
#include "engine/ui/scroll_bin.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A column of labels and buttons taller than its view, put in a scrolled window either way.
template <typename Window>
struct Scrolled {
    explicit Scrolled(bool bin) {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data("window { background-color: #fafafa; } .odd { background-color: #c8e6c9; }");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.set_size_request(-1, 150);
        for (int n = 0; n < 12; ++n) {
            auto* row = n % 3 == 2 ? static_cast<Gtk::Widget*>(Gtk::make_managed<Gtk::Button>("Button " + std::to_string(n)))
                                   : Gtk::make_managed<Gtk::Label>("A label that wraps, row " + std::to_string(n));
            if (auto* label = dynamic_cast<Gtk::Label*>(row)) {
                label->set_line_wrap(true);
                label->set_max_width_chars(12);
            }
            if (n % 2) row->get_style_context()->add_class("odd");
            rows.push_back(row);
            column.pack_start(*row, false, false);
        }
        if (bin) engine::ui::addScrolling(scroller, column);
        else scroller.add(column);
        above.set_label("Above");
        outer.pack_start(above, false, false);
        outer.pack_start(scroller, true, true);
        window.add(outer);
        window.set_default_size(100, 100);
        window.show_all();
    }
    Gtk::Adjustment& column_() { return *scroller.get_vadjustment().get(); }
    Window window;
    Gtk::Box outer{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button above;
    Gtk::ScrolledWindow scroller;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 4};
    std::vector<Gtk::Widget*> rows;
};

TEST(ScrollBin, ShowsAndMeasuresWhatAViewportDoesAtEachWidthAndScroll) {
    Scrolled<Gtk::OffscreenWindow> viewport(false), bin(true);
    ASSERT_TRUE(engine::ui::isScrollBin(*bin.scroller.get_child()));
    ASSERT_FALSE(engine::ui::isScrollBin(*viewport.scroller.get_child()));
    struct Case {
        int width;
        double value;  // below 0: the end
    };
    for (const Case& c : {Case{200, 0}, Case{200, 37}, Case{140, 37}, Case{140, -1}, Case{320, 12}, Case{200, -1}}) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", scrolled " + std::to_string(c.value));
        for (auto* shown : {&viewport, &bin}) {
            shown->scroller.set_size_request(c.width, 150);
            testing_support::offscreenPixels(shown->window, 5);
            auto& adjustment = shown->column_();
            adjustment.set_value(c.value < 0 ? adjustment.get_upper() - adjustment.get_page_size() : c.value);
        }
        const auto expected = testing_support::offscreenPixels(viewport.window);
        const auto drawn = testing_support::offscreenPixels(bin.window);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(drawn.size(), expected.size());
        // The viewport draws into a transparent copy first, so a soft edge over nothing of the
        // column's own rounds a level or two off from the same edge drawn straight into the frame.
        size_t off = 0;
        int most = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const int by = std::abs(int(drawn[i]) - int(expected[i]));
            off += by != 0;
            most = std::max(most, by);
        }
        EXPECT_LE(most, 2);
        EXPECT_LT(off, drawn.size() / 200);
        EXPECT_EQ(bin.column_().get_upper(), viewport.column_().get_upper());
        EXPECT_EQ(bin.column_().get_page_size(), viewport.column_().get_page_size());
        EXPECT_EQ(bin.column_().get_value(), viewport.column_().get_value());
        EXPECT_GT(bin.column_().get_upper(), bin.column_().get_page_size());
        EXPECT_EQ(bin.column.get_allocated_width(), viewport.column.get_allocated_width());
    }
}

TEST(ScrollBin, FocusScrollsIntoViewTheWheelScrollsAndRowsScrolledAwayTakeNoPresses) {
    Scrolled<Gtk::Window> shown(true);
    testing_support::InputDriver driver(shown.window);
    auto& column = shown.column_();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return column.get_upper() > column.get_page_size(); }));
    // Where a row's top lies in the scrolled window's view.
    const auto topInView = [&](Gtk::Widget& row) {
        int x = 0, y = 0;
        row.translate_coordinates(shown.scroller, 0, 0, x, y);
        return y;
    };
    Gtk::Widget& last = *shown.rows.back();
    ASSERT_TRUE(dynamic_cast<Gtk::Button*>(&last));
    EXPECT_GT(topInView(last), shown.scroller.get_allocated_height());
    last.grab_focus();
    testing_support::pumpUntilIdle();
    EXPECT_GT(column.get_value(), 0);
    EXPECT_GE(topInView(last), 0);
    EXPECT_LE(topInView(last) + last.get_allocated_height(), shown.scroller.get_allocated_height());

    // Taken off the window and put back (its windows made anew), it shows the same place.
    const double scrolled = column.get_value();
    const int lastTop = topInView(last);
    shown.outer.remove(shown.scroller);
    testing_support::pumpUntilIdle();
    ASSERT_FALSE(shown.scroller.get_realized());
    shown.outer.pack_start(shown.scroller, true, true);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shown.scroller.get_mapped() && column.get_upper() > column.get_page_size(); }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(column.get_value(), scrolled);
    EXPECT_EQ(topInView(last), lastTop);

    // The wheel back up to the top.
    driver.scroll(driver.at(shown.scroller), 0, -1);
    EXPECT_LT(column.get_value(), scrolled);
    for (int n = 0; n < 20 && column.get_value() > 0; ++n) driver.scroll(driver.at(shown.scroller), 0, -1);
    EXPECT_EQ(column.get_value(), 0);

    // Scrolled down, the first button lies above the view, under the button above the scroller:
    // a press there is the outer button's.
    auto* first = dynamic_cast<Gtk::Button*>(shown.rows[2]);
    ASSERT_NE(first, nullptr);
    column.set_value(topInView(*first) + first->get_allocated_height() / 2 + 1);
    testing_support::pumpUntilIdle();
    ASSERT_LT(topInView(*first), 0);
    int firstClicks = 0, aboveClicks = 0;
    first->signal_clicked().connect([&] { ++firstClicks; });
    shown.above.signal_clicked().connect([&] { ++aboveClicks; });
    driver.click(driver.at(shown.above, 10, shown.above.get_allocated_height() - 2));
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(firstClicks, 0);
    // And the part still in view is the row's.
    driver.click(driver.at(*first, 10, first->get_allocated_height() - 3));
    EXPECT_EQ(firstClicks, 1);
}

}  // namespace

namespace {

// A square that hears its width when placed and asks for that height then, as a grid that picks
// its columns from the width it gets does.
class SquareWhenPlaced : public Gtk::DrawingArea {
protected:
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_size_request(-1, allocation.get_width());
        Gtk::DrawingArea::on_size_allocate(allocation);
    }
};

}  // namespace

TEST(ScrollBin, AChildThatAsksANewSizeWhilePlacedIsPlacedAtItInTheSameLayout) {
    Gtk::OffscreenWindow window;
    Gtk::ScrolledWindow scroller;
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
    SquareWhenPlaced square;
    Gtk::Label below{"Below"};
    column.pack_start(square, false, false);
    column.pack_start(below, false, false);
    engine::ui::addScrolling(scroller, column);
    window.add(scroller);
    window.show_all();
    for (const int width : {120, 300, 160, 300}) {
        SCOPED_TRACE("width " + std::to_string(width));
        scroller.set_size_request(width, 100);
        testing_support::offscreenPixels(window, 5);
        int minimum = 0, natural = 0;
        column.get_preferred_height_for_width(column.get_allocated_width(), minimum, natural);
        EXPECT_EQ(square.get_allocated_height(), square.get_allocated_width());
        EXPECT_EQ(column.get_allocated_height(), natural);
        EXPECT_EQ(scroller.get_vadjustment()->get_upper(), natural);
    }
}
