#pragma once

// The schedule chart: a label column and a day grid with a bar per row from
// timeStart to timeEnd, group rows spanning their children, milestones as
// diamonds, rows nested under their parent and arrows to their dependencies.
// Days the options' test marks are shaded, their reason as the tooltip. A
// row opens on a double-click or on Enter while it is selected.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/tooltip.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

enum class NonWorkKind { holiday, shutdown, weekend };

struct NonWorkReason {
    NonWorkKind kind = NonWorkKind::weekend;
    std::string text;
    friend bool operator==(const NonWorkReason&, const NonWorkReason&) = default;
};

struct GanttChartOptions {
    bool fillHeight = false;
    bool showToolbar = true;
    bool showDateRangeSlider = true;
    double rowHeight = 38;
    std::function<bool(const DateTime& day)> isNonWorkDay{};
    std::function<std::optional<NonWorkReason>(const DateTime& day)> nonWorkReason{};
    bool foldSummaryRows = true;
};

struct GanttInteractions {
    std::function<void(const LineItemPtr& row, const DateTime& start, const DateTime& end)> reschedule{};
    std::function<void(const std::string& sourceId, const LineItemPtr& target)> link{};
    std::function<void(const LineItemPtr& row, const std::string& dependencyId)> unlink{};
    std::function<void(const LineItemPtr& row)> open{};
    std::function<void(const std::string& text)> message{};
};

class GanttChart : public Gtk::DrawingArea {
public:
    GanttChart(std::vector<LineItemPtr> rows, GanttInteractions interactions, GanttChartOptions options);
    ~GanttChart() override;

    // A row as listed: roots in order, each followed by its children (every
    // row once, also when parents form a cycle).
    struct ListedRow {
        LineItemPtr item;
        int depth = 0;
    };
    const std::vector<ListedRow>& listedRows() const { return listed_; }
    // The first day of the grid (local midnight) and how many days it shows.
    std::optional<DateTime> firstDay() const { return firstDay_; }
    int dayCount() const { return dayCount_; }
    static constexpr double kHeaderHeight = 40;
    static constexpr double kLabelWidth = 220;

    // The listed row under a point, or -1.
    int rowAt(double y) const;
    // The shaded day under a point, with its reason.
    std::optional<NonWorkReason> reasonAt(double x) const;
    // Opens listed row i when the chart can open rows.
    void openRow(int index);
    int selectedRow() const { return selected_; }
    void selectRow(int index);
    // How many times the chart was drawn, for tests.
    int paintCount() const { return paints_; }
    // Paints at width × height on cr, as a draw of the widget would.
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    bool queryTooltip(int x, int y, bool keyboardTooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    void listRows();
    double dayWidth(double width) const;
    std::optional<int> dayIndex(const std::optional<DateTime>& day) const;
    DateTime dayAt(int index) const;

    std::vector<LineItemPtr> rows_;
    GanttInteractions interactions_;
    GanttChartOptions options_;
    std::vector<ListedRow> listed_;
    std::optional<DateTime> firstDay_;
    int dayCount_ = 0;
    int selected_ = -1;
    int paints_ = 0;
};

}  // namespace vondi
