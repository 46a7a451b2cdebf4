#pragma once

// One of the dashboard's figure cards, full (a row of four) or compact (148 px,
// in the scrolling strip), and the strip itself.

#include "app/screens/dashboard/widgets/components/stats_figures.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <glibmm/refptr.h>

#include <vector>

namespace Gtk {
class GestureDrag;
}

namespace quillory {

struct StatsCardColors {
    vondi::Argb accent = 0xFF3B82F6;
    vondi::Argb rising = 0xFF10B981;
    vondi::Argb falling = 0xFFEF4444;
    vondi::Argb muted = 0xFF6B7280;
};

// Every text is shown as plain text.
class StatsSummaryCard : public Gtk::Box {
public:
    static constexpr int kCompactWidth = 148;

    StatsSummaryCard(const StatsCardFigures& figures, StatsCardDensity density, const StatsCardColors& colors);

private:
    Gtk::Widget* full(const StatsCardFigures& figures, const StatsCardColors& colors);
    Gtk::Widget* compact(const StatsCardFigures& figures, const StatsCardColors& colors);
};

// A row of compact cards 8 px apart that scrolls sideways by the wheel, by
// touch and by a mouse drag.
class DashboardStatStrip : public Gtk::ScrolledWindow {
public:
    static constexpr int kGap = 8;
    // Managed cards.
    explicit DashboardStatStrip(const std::vector<Gtk::Widget*>& cards);
    ~DashboardStatStrip() override;

    // Scrolls by dx as a drag of the pointer would (dx > 0 moves the content right).
    void dragBy(double dx);

private:
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    double dragStart_ = 0;
};

// The accent of a card in the widget's theme (the dark palette lightens it).
StatsCardColors statsCardColors(const Gtk::Widget& themed, StatsCardAccent accent);

}  // namespace quillory
