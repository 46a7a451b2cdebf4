#include "app/screens/dashboard/widgets/components/dashboard_stats_section.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/dashboard/widgets/components/stats_summary_card.h"
#include "app/services/providers/dashboard_providers.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/plain_label.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <vector>

namespace quillory {

namespace {

constexpr int kCards = 4;

FigureLoad hoursLoad(const engine::AsyncValue<DashboardWorkingHours>& hours) {
    // A reload shows the figures it has until its own reply comes; a failure shows at once.
    if (hours.hasError()) return FigureLoad::failed;
    return hours.hasValue() ? FigureLoad::ready : FigureLoad::loading;
}

}  // namespace

DashboardStatsSection::DashboardStatsSection(engine::Ref ref)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) {
    set_name("dashboard-stats-section");
    rebuild();
}

DashboardStatsSection::~DashboardStatsSection() { pendingRebuild_.disconnect(); }

int DashboardStatsSection::rowMinimumWidth(int windowWidth) {
    return statsRowMinimumWidth(kCards, statsCardGap(windowWidth));
}

bool DashboardStatsSection::wantsRow(int width) const {
    return width >= rowMinimumWidth(static_cast<int>(BuildContextExtensions::screenWidth(*this)));
}

Gtk::Widget* DashboardStatsSection::cardsView(const Gtk::Widget& themed, const std::vector<StatsCardFigures>& cards,
                                              bool row, int gap) {
    const StatsCardDensity density = row ? StatsCardDensity::full : StatsCardDensity::compact;
    std::vector<Gtk::Widget*> built;
    for (const auto& figures : cards) {
        built.push_back(Gtk::manage(new StatsSummaryCard(figures, density, statsCardColors(themed, figures.accent))));
    }
    if (!row) return Gtk::manage(new DashboardStatStrip(built));
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, gap);
    box->set_name("dashboard-stats-row");
    box->set_homogeneous(true);
    for (Gtk::Widget* card : built) box->pack_start(*card, true, true);
    return box;
}

void DashboardStatsSection::onMount() {
    listen(
        dashboardStatsProvider,
        [this](const engine::AsyncValue<DashboardStats>& stats) {
            stats_ = stats;
            rebuild();
        },
        {.fireImmediately = true});
    listen(
        dashboardWorkingHoursProvider,
        [this](const engine::AsyncValue<DashboardWorkingHours>& hours) {
            hours_ = hours;
            rebuild();
        },
        {.fireImmediately = true});
    themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) {
        shown_.reset();
        rebuild();
    });
}

void DashboardStatsSection::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    const bool row = wantsRow(allocation.get_width());
    if (row == row_ || pendingRebuild_.connected()) return;
    // Never change the children inside a size allocation.
    pendingRebuild_ = Glib::signal_idle().connect([this] {
        row_ = wantsRow(get_allocated_width());
        rebuild();
        return false;
    });
}

void DashboardStatsSection::get_preferred_width_vfunc(int& minimum, int& natural) const {
    View::get_preferred_width_vfunc(minimum, natural);
    natural = minimum;
}

void DashboardStatsSection::rebuild() {
    if (const int width = get_allocated_width(); width > 1) row_ = wantsRow(width);
    Shown next;
    if (stats_.hasError()) {
        next.error = "Error loading stats: " + vondi::errorText(stats_.error());
    } else if (!stats_.hasValue()) {
        next.loading = true;
    } else {
        const DashboardWorkingHours hours = hours_.hasValue() ? hours_.value() : DashboardWorkingHours{};
        next.cards = dashboardStatsCards(stats_.value(), hoursLoad(hours_), hours);
        next.row = row_;
    }
    if (shown_ == next) return;
    shown_ = next;
    for (Gtk::Widget* child : get_children()) remove(*child), delete child;

    if (!next.error.empty()) {
        auto* error = vondi::plainLabel(next.error, "dashboard-stats-error");
        error->set_halign(Gtk::ALIGN_CENTER);
        error->set_justify(Gtk::JUSTIFY_CENTER);
        error->set_line_wrap(true);
        pack_start(*error, true, true);
        show_all_children();
        return;
    }
    if (next.loading) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("dashboard-stats-spinner");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        pack_start(*spinner, true, true);
        show_all_children();
        return;
    }

    const int gap = statsCardGap(static_cast<int>(BuildContextExtensions::screenWidth(*this)));
    pack_start(*cardsView(*this, next.cards, next.row, gap), false, false);
    show_all_children();
}

}  // namespace quillory
