#pragma once

// This month's figures on the dashboard: a spinner while the counts load,
// the failure in their place, else the four cards in one row of full cards
// when the section is wide enough for them, or else in the compact strip.

#include "app/screens/dashboard/widgets/components/stats_figures.h"
#include "engine/state/async_value.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <sigc++/connection.h>

#include <optional>
#include <string>
#include <vector>

namespace quillory {

class DashboardStatsSection : public engine::ui::View<Gtk::Box> {
public:
    explicit DashboardStatsSection(engine::Ref ref);
    ~DashboardStatsSection() override;

    // Whether the section shows the full row (else the strip), once it shows cards.
    bool showsRow() const { return row_; }
    // The least width of the full row in a window of windowWidth.
    static int rowMinimumWidth(int windowWidth);
    // The cards as a row of full cards gap apart, or as the strip; managed,
    // coloured from themed's theme.
    static Gtk::Widget* cardsView(const Gtk::Widget& themed, const std::vector<StatsCardFigures>& cards, bool row,
                                  int gap);

protected:
    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    // Takes the width it is given: the full row's natural width would
    // otherwise push the section past the width that chooses it.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

private:
    void rebuild();
    bool wantsRow(int width) const;

    // What the section shows, so a change that shows the same keeps its widgets (and the strip its scroll).
    struct Shown {
        std::string error;
        bool loading = false;
        bool row = false;
        std::vector<StatsCardFigures> cards;
        bool operator==(const Shown&) const = default;
    };

    engine::AsyncValue<DashboardStats> stats_;
    std::optional<Shown> shown_;
    engine::AsyncValue<DashboardWorkingHours> hours_;
    bool row_ = true;
    sigc::connection pendingRebuild_;
    engine::Subscription themeListener_;
};

}  // namespace quillory
