// The schedule chart under Xvfb: rows listed once under their parents,
// shaded days and their reasons, and opening a row.

#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/widgets/gantt/gantt_chart.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vondi;

LineItemPtr row(const std::string& id, int startDay, int endDay, const char* type = "TASK") {
    auto item = std::make_shared<LineItem>(id);
    item->name = id;
    item->lineItemType = std::string(type);
    item->timeStart = DateTime::local(2025, 12, startDay);
    item->timeEnd = DateTime::local(2025, 12, endDay);
    return item;
}

void parent(const LineItemPtr& child, const LineItemPtr& of) {
    child->parentLineItem = of;
    of->childLineItems.push_back(child);
}

std::vector<std::string> listedIds(const GanttChart& chart) {
    std::vector<std::string> ids;
    for (const auto& listed : chart.listedRows()) ids.push_back(listed.item->id + ":" + std::to_string(listed.depth));
    return ids;
}

TEST(GanttChartTest, ListsEveryRowOnceUnderItsParentAlsoInCycles) {
    auto phase = row("phase", 1, 10, "GROUP"), a = row("a", 2, 4), b = row("b", 5, 9), m = row("m", 10, 10, "MILESTONE");
    parent(a, phase);
    parent(b, phase);
    // c and d name each other as parent: no root, still listed once each.
    auto c = row("c", 3, 4), d = row("d", 4, 6);
    parent(c, d);
    parent(d, c);
    GanttChart chart({a, phase, b, m, c, d}, {}, {});
    EXPECT_EQ(listedIds(chart), (std::vector<std::string>{"phase:0", "a:1", "b:1", "m:0", "c:0", "d:1"}));
    EXPECT_EQ(chart.firstDay(), DateTime::local(2025, 11, 30));
}

TEST(GanttChartTest, AVeryLongParentChainIsListedWithoutDeepCalls) {
    std::vector<LineItemPtr> rows{row("r0", 1, 2)};
    for (int i = 1; i < 200000; ++i) {
        rows.push_back(row("r" + std::to_string(i), 1, 2));
        parent(rows[i], rows[i - 1]);
    }
    GanttChart chart(rows, {}, {});
    ASSERT_EQ(chart.listedRows().size(), rows.size());
    EXPECT_EQ(chart.listedRows().back().depth, 199999);
}

TEST(GanttChartTest, ShadesOnlyWhatTheTestMarksWithItsReason) {
    auto a = row("a", 1, 31);
    GanttChartOptions options;
    options.isNonWorkDay = [](const DateTime& day) { return day.weekday() >= 6 || day.day() == 25; };
    options.nonWorkReason = [](const DateTime& day) -> std::optional<NonWorkReason> {
        if (day.day() == 25) return NonWorkReason{NonWorkKind::holiday, "Christmas Day"};
        return NonWorkReason{NonWorkKind::weekend, "Weekend"};
    };
    Gtk::Window window;
    window.set_default_size(220 + 33 * 20, 200);
    auto* chart = Gtk::manage(new GanttChart({a}, {}, options));
    window.add(*chart);
    window.show_all();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return chart->get_allocated_width() > 300; }));
    const double dayWidth = (chart->get_allocated_width() - GanttChart::kLabelWidth) / chart->dayCount();
    const auto reasonOn = [&](int december) {
        const int index = december + 1;  // the grid starts the day before the first bar
        return chart->reasonAt(GanttChart::kLabelWidth + (index - 0.5) * dayWidth);
    };
    EXPECT_EQ(reasonOn(25), (NonWorkReason{NonWorkKind::holiday, "Christmas Day"}));
    EXPECT_EQ(reasonOn(27), (NonWorkReason{NonWorkKind::weekend, "Weekend"}));  // a Saturday
    EXPECT_FALSE(reasonOn(23).has_value());
    GanttChart plain({row("b", 1, 31)}, {}, {});
    EXPECT_FALSE(plain.reasonAt(GanttChart::kLabelWidth + 30).has_value());
}

// The input driver never makes a double click (its presses are far apart),
// so a press selects and Enter opens the selected row here.
TEST(GanttChartTest, OpensTheSelectedRowOnEnterOnlyWithAnOpenCallback) {
    testing_support::DisplayFocusChangesIgnored focus;
    std::vector<std::string> opened;
    GanttInteractions interactions;
    interactions.open = [&](const LineItemPtr& item) { opened.push_back(item->id); };
    Gtk::Window window;
    window.set_default_size(600, 300);
    auto* chart = Gtk::manage(new GanttChart({row("a", 1, 3), row("b", 2, 5)}, interactions, {}));
    window.add(*chart);
    window.show_all();
    testing_support::InputDriver driver(window);
    const auto second = driver.at(*chart, 100, GanttChart::kHeaderHeight + 38 * 1.5);
    driver.click(second);
    driver.click(second);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(chart->selectedRow(), 1);
    driver.key(GDK_KEY_Return);
    EXPECT_EQ(opened, (std::vector<std::string>{"b"}));
    driver.key(GDK_KEY_Up);
    driver.key(GDK_KEY_Return);
    EXPECT_EQ(opened, (std::vector<std::string>{"b", "a"}));

    GanttChart readOnly({row("c", 1, 2)}, {}, {});
    readOnly.openRow(0);  // nothing to call
    EXPECT_EQ(opened.size(), 2u);
}

TEST(GanttChartTest, DatesAtTheEndsOfTheCalendarStillDraw) {
    // The last and the first day this zone can hold: no margin day lies past them.
    const std::pair<const char*, const char*> ends[] = {{"275760-09-13", "275760-09-12"},
                                                        {"-271821-04-20", "-271821-04-21"}};
    for (const auto& [edge, inside] : ends) {
        SCOPED_TRACE(edge);
        auto item = std::make_shared<LineItem>("edge");
        item->timeStart = parseCalendarDate(std::string(edge));
        if (!item->timeStart) item->timeStart = parseCalendarDate(std::string(inside));
        ASSERT_TRUE(item->timeStart.has_value());
        item->timeEnd = item->timeStart;
        Gtk::Window window;
        window.set_default_size(600, 200);
        auto* chart = Gtk::manage(new GanttChart({item}, {}, {}));
        window.add(*chart);
        window.show_all();
        ASSERT_TRUE(testing_support::pumpUntil([&] { return chart->paintCount() > 0; }));
    }
}

}  // namespace
