#include "app/screens/assessments/reports/reports_tab.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/reports/report_card.h"
#include "app/screens/assessments/reports/report_generation_options_dialog.h"
#include "app/screens/assessments/reports/report_route.h"
#include "app/screens/assessments/reports/report_view_parts.h"
#include "app/services/providers/report_controller.h"
#include "app/services/providers/report_generation.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/report.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm.h>

#include <algorithm>
#include <any>
#include <exception>
#include <functional>
#include <utility>

namespace quillory {

namespace {

constexpr int gridFromWidth = 980;
constexpr int wideInsetFromWidth = 600;
constexpr int gridCellMaxWidth = 420;
constexpr int gridCellHeight = 154;
constexpr int gridGap = 12;
constexpr int listGap = 8;

using report_views::icon;
using report_views::plainLabel;

// "New report": its face only looks enabled or not; the menu around it opens
// on a tap, and only when reports may change.
Gtk::MenuButton* reportActionsMenu(Gtk::Widget& theme, const std::string& name, bool mayChange,
                                   std::function<void(const std::string&)> choose) {
    auto* menu = Gtk::manage(new Gtk::MenuButton());
    menu->set_name(name);
    menu->set_tooltip_text("Report actions");
    // A menu button is a toggle: its checked and hover looks would override the filled class.
    const auto& scheme = vondi::appThemeOf(theme).colorScheme;
    vondi::setOwnStylesheet(*menu, "report-actions-menu",
                            "* { background-image: none; background-color: " + vondi::cssColor(scheme.primary) +
                                "; color: " + vondi::cssColor(scheme.onPrimary) +
                                "; border-color: transparent; border-radius: 8px; padding: 6px 16px; box-shadow: none; }"
                                " *:disabled { opacity: 0.38; }");
    auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    face->pack_start(*icon("add", 18, scheme.onPrimary), false, false);
    face->pack_start(*plainLabel("New report", "report_actions_label", 14, PANGO_WEIGHT_MEDIUM, scheme.onPrimary), false,
                     false);
    menu->add(*face);

    auto* popover = Gtk::manage(new Gtk::Popover(*menu));
    auto* entries = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    struct Entry {
        const char* value;
        const char* icon;
        const char* label;
    };
    for (const Entry& entry : {Entry{"generate", "description", "Generate report"}, Entry{"draft", "add", "Empty draft report"}}) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(std::string("report_action_") + entry.value);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_size_request(200, 48);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        row->pack_start(*icon(entry.icon, 20), false, false);
        auto* label = Gtk::manage(new Gtk::Label(entry.label));
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_xalign(0);
        row->pack_start(*label, true, true);
        button->add(*row);
        const std::string value = entry.value;
        button->signal_clicked().connect([popover, choose, value] {
            popover->popdown();
            choose(value);
        });
        entries->pack_start(*button, false, false);
    }
    entries->show_all();
    popover->add(*entries);
    menu->set_popover(*popover);
    // After the popover: setting one makes a menu button sensitive again.
    menu->set_sensitive(mayChange);
    return menu;
}

// The pull-to-refresh indicator: a turning arc drawn with a 2.5 px stroke.
class PullSpinner : public Gtk::DrawingArea {
public:
    PullSpinner() { set_size_request(24, 24); }

protected:
    // Turns only while shown: a tick callback keeps the window's frame clock
    // running, also for a hidden widget that was shown once.
    void on_map() override {
        Gtk::DrawingArea::on_map();
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            angle_ = static_cast<double>(clock->get_frame_time() % 1000000) / 1000000.0 * 2 * G_PI;
            queue_draw();
            return true;
        });
    }
    void on_unmap() override {
        if (tick_ != 0) remove_tick_callback(tick_);
        tick_ = 0;
        Gtk::DrawingArea::on_unmap();
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const auto color = vondi::appThemeOf(*this).colorScheme.primary;
        cr->set_source_rgba(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0, 1);
        cr->set_line_width(2.5);
        const double r = std::min(get_allocated_width(), get_allocated_height()) / 2.0 - 2.5;
        cr->arc(get_allocated_width() / 2.0, get_allocated_height() / 2.0, r, angle_, angle_ + 1.5 * G_PI);
        cr->stroke();
        return true;
    }

private:
    double angle_ = 0;
    guint tick_ = 0;
};

Gtk::Widget* emptyReports(Gtk::Widget& theme, bool mayChange, std::function<void(const std::string&)> choose) {
    const auto& scheme = vondi::appThemeOf(theme).colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    card->set_name("reports_empty");
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->set_size_request(420, -1);
    card->set_margin_top(24);
    vondi::setOwnStylesheet(*card, "reports-empty-card",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerLow) +
                                "; border-radius: 12px; }");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_border_width(28);
    column->pack_start(*icon("description", 44, scheme.primary), false, false);
    auto* title = plainLabel("No reports yet", "reports_empty_title", 18, PANGO_WEIGHT_BOLD, scheme.onSurface);
    title->set_margin_top(16);
    title->set_xalign(0.5);
    column->pack_start(*title, false, false);
    auto* text = plainLabel("Generate a report from chat or start a draft report manually.", "reports_empty_text", 14,
                            PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_xalign(0.5);
    text->set_max_width_chars(40);
    text->set_margin_top(8);
    column->pack_start(*text, false, false);
    auto* menu = reportActionsMenu(theme, "reports_empty_actions", mayChange, std::move(choose));
    menu->set_halign(Gtk::ALIGN_CENTER);
    menu->set_margin_top(20);
    column->pack_start(*menu, false, false);
    card->pack_start(*column, false, false);
    return card;
}

}  // namespace

ReportsTab::ReportsTab(engine::Ref ref, vondi::AssessmentPtr assessment, bool mayChange)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), assessment_(std::move(assessment)), mayChange_(mayChange) {
    set_name("reports_tab");
}

void ReportsTab::onMount() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    header_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    header_->set_name("reports_header");
    header_->set_margin_top(16);
    header_->set_margin_bottom(12);
    auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* title = plainLabel("Reports", "reports_title", 20, PANGO_WEIGHT_BOLD, scheme.onSurface);
    title->set_xalign(0);
    titles->pack_start(*title, false, false);
    auto* subtitle = plainLabel("Create, edit, preview, and export assessment reports.", "reports_subtitle", 14,
                                PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant);
    subtitle->set_xalign(0);
    titles->pack_start(*subtitle, false, false);
    header_->pack_start(*titles, true, true);
    auto* refresh = report_views::iconButton("refresh", "Refresh", "reports_refresh");
    refresh->set_margin_start(12);
    refresh->set_valign(Gtk::ALIGN_CENTER);
    refresh->signal_clicked().connect([this] { spawn(loadReports()); });
    header_->pack_start(*refresh, false, false);
    auto* menu = reportActionsMenu(*this, "reports_header_actions", mayChange_,
                                   [this](const std::string& value) { onReportAction(value); });
    menu->set_margin_start(8);
    menu->set_valign(Gtk::ALIGN_CENTER);
    header_->pack_start(*menu, false, false);
    pack_start(*header_, false, false);

    auto* area = Gtk::manage(new Gtk::Overlay());
    scroll_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroll_->set_name("reports_scroll");
    // A scrolled window whose bar is hidden takes no scrolling, so no pull
    // would reach it while the content is shorter than the view.
    scroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scroll_->set_vexpand(true);
    scroll_->signal_edge_overshot().connect([this](Gtk::PositionType edge) {
        if (edge == Gtk::POS_TOP) spawn(pullToRefresh());
    });
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    body_->set_name("reports_body");
    body_->set_margin_top(4);
    body_->set_margin_bottom(24);
    scroll_->add(*body_);
    area->add(*scroll_);
    pullSpinner_ = Gtk::manage(new PullSpinner());
    pullSpinner_->set_name("reports_pull_spinner");
    pullSpinner_->set_margin_top(8);
    pullSpinner_->set_halign(Gtk::ALIGN_CENTER);
    pullSpinner_->set_valign(Gtk::ALIGN_START);
    pullSpinner_->set_no_show_all(true);
    area->add_overlay(*pullSpinner_);
    pack_start(*area, true, true);

    listen(reportControllerProvider, [this](const vondi::ReportState& state) {
        if (state.isLoading == loading_) return;
        loading_ = state.isLoading;
        rebuild();
    }, {.fireImmediately = true});
    listen(reportsByAssessmentProvider(assessment_->id), [this](const std::vector<vondi::ReportPtr>& reports) {
        reports_ = reports;
        rebuild();
    }, {.fireImmediately = true});
    // The first load waits for the first frame.
    firstFrame_ = afterFrame([this] { spawn(loadReports()); });
    show_all();
}

void ReportsTab::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    if (allocation.get_width() == width_) return;
    width_ = allocation.get_width();
    // Margins and the card layout change outside the allocation pass.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &ReportsTab::applyWidth));
}

void ReportsTab::applyWidth() {
    if (!header_) return;
    const bool narrowInset = width_ < wideInsetFromWidth;
    const bool wide = width_ >= gridFromWidth;
    const int inset = narrowInset ? 12 : 24;
    header_->set_margin_start(inset);
    header_->set_margin_end(inset);
    body_->set_margin_start(inset);
    body_->set_margin_end(inset);
    if (laidOut_ && wide == wide_ && narrowInset == narrowInset_ && !wide) return;
    laidOut_ = true;
    wide_ = wide;
    narrowInset_ = narrowInset;
    rebuild();
}

void ReportsTab::rebuild() {
    if (!body_) return;
    engine::ui::destroyChildrenOnIdle(*body_);
    if (loading_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("reports_loading");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_vexpand(true);
        spinner->start();
        body_->pack_start(*spinner, true, true);
    } else if (reports_.empty()) {
        body_->pack_start(*emptyReports(*this, mayChange_, [this](const std::string& value) { onReportAction(value); }),
                          true, false);
    } else {
        const auto layout = wide_ ? vondi::EntityCardLayout::grid : vondi::EntityCardLayout::list;
        Gtk::Container* cards = nullptr;
        Gtk::Grid* grid = nullptr;
        int columns = 1;
        int cellWidth = -1;
        if (wide_) {
            grid = Gtk::manage(new Gtk::Grid());
            grid->set_name("reports_grid");
            grid->set_column_spacing(gridGap);
            grid->set_row_spacing(gridGap);
            grid->set_halign(Gtk::ALIGN_START);
            const int available = std::max(0, width_ - 2 * (narrowInset_ ? 12 : 24));
            columns = std::max(1, (available + gridGap + gridCellMaxWidth - 1) / (gridCellMaxWidth + gridGap));
            cellWidth = std::min(gridCellMaxWidth, (available - (columns - 1) * gridGap) / columns);
            cards = grid;
        } else {
            auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, listGap));
            list->set_name("reports_list");
            cards = list;
        }
        int index = 0;
        for (const auto& report : reports_) {
            auto* card = Gtk::manage(new ReportCard(
                report, [this, report] { openReport(report); }, layout, mayChange_,
                [this] { return loadReports(); }));
            if (grid) {
                card->set_size_request(cellWidth, gridCellHeight);
                card->set_valign(Gtk::ALIGN_START);
                grid->attach(*card, index % columns, index / columns);
            } else {
                static_cast<Gtk::Box*>(cards)->pack_start(*card, false, false);
            }
            ++index;
        }
        body_->pack_start(*cards, false, false);
    }
    body_->show_all();
}

engine::Future<void> ReportsTab::loadReports() {
    try {
        co_await read(reportControllerProvider.notifier())->loadReportsForAssessment(assessment_->id);
    } catch (...) {
        // The controller keeps the failure's text; the list stays as it was.
    }
}

engine::Future<void> ReportsTab::pullToRefresh() {
    if (pullSpinner_->get_visible()) co_return;
    pullSpinner_->show();
    co_await loadReports();
    pullSpinner_->hide();
}

void ReportsTab::onReportAction(const std::string& value) {
    if (value == "generate") spawn(generateReport());
    if (value == "draft") spawn(createDraftReport());
}

engine::Future<void> ReportsTab::createDraftReport() {
    vondi::ReportPtr report =
        co_await read(reportControllerProvider.notifier())->createReport(assessment_, {.contentFormat = "HTML"});
    if (!report) {
        BuildContextExtensions::showErrorToast(*this, "Could not create report");
        co_return;
    }
    openReport(report);
}

engine::Future<void> ReportsTab::generateReport() {
    const std::optional<ReportGenerationOptions> options =
        co_await ReportGenerationOptionsDialog::show(*this, ref(), assessment_);
    if (!options) co_return;
    std::exception_ptr failure;
    try {
        co_await startAssessmentReportGeneration(assessment_, *options, ref());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to start report generation: " + vondi::errorText(failure));
    }
}

void ReportsTab::openReport(const vondi::ReportPtr& report) {
    if (auto router = engine::routerOf(*this)) {
        engine::unawaited(router->push(assessmentReportPath(assessment_->id, report->id), std::any(report)));
    }
}

}  // namespace quillory
