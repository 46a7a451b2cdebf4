#include "app/screens/assessments/widgets/assessment_working_calendar.h"

#include "engine/ui/widget_signals.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/screens/assessments/widgets/project_views_style.h"
#include "engine/async/task_scope.h"
#include "engine/state/scopes.h"
#include "vondi_common/project_management/providers/project_configuration_provider.h"
#include "vondi_common/project_management/widgets/project_calendar_settings.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

std::string workingCalendarPlaceLabel(const AssessmentWorkingCalendar& calendar) {
    if (calendar.subdivision.empty()) return calendar.country;
    return calendar.country + " / " + calendar.subdivision;
}

std::string workingCalendarJurisdictionLabel(const AssessmentWorkingCalendar& calendar) {
    if (calendar.country.empty()) return "No location set";
    const std::string place = workingCalendarPlaceLabel(calendar);
    if (calendar.timezone.empty()) return place;
    return place + " \u00b7 " + calendar.timezone;
}

std::string workingCalendarStatusNote(HolidayStatus status) {
    switch (status) {
        case HolidayStatus::ok: return {};
        case HolidayStatus::stale: return "Public holidays may be out of date; the provider could not be reached.";
        case HolidayStatus::unavailable: return "Public holidays are unavailable for this location.";
        case HolidayStatus::notConfigured: return "Set a country to count public holidays as non-working days.";
    }
    return {};
}

namespace {

// Holiday names and server texts are never markup.
using project_views::plainLabel;

Gtk::Widget* calendarIcon(int size) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("calendar_today", size)));
    icon->set_valign(Gtk::ALIGN_CENTER);
    return icon;
}

void setLabelColour(Gtk::Label& label, const char* slot, vondi::Argb colour) {
    vondi::setOwnStylesheet(label, slot, "* { color: " + vondi::cssColor(colour) + "; }");
}

// A scope of its own on the caller's container: the caller's Ref may end with
// its view while the dialog is open, the container's providers do not.
engine::Future<void> reloadWhenClosed(engine::Future<std::optional<bool>> closed, engine::ListenerScope scope,
                                      std::string assessmentId) {
    co_await closed;
    const engine::Ref ref = scope.ref();
    if (ref.mounted()) ref.invalidate(assessmentWorkingCalendarProvider(assessmentId));
}

}  // namespace

engine::Future<void> openWorkingCalendarSettings(std::string assessmentId, Gtk::Widget& context,
                                                 std::string linkedProjectId, engine::Ref ref) {
    // Read, not awaited: while the configuration loads the settings are read-only.
    const auto& configuration = ref.read(vondi::projectConfigurationProvider(linkedProjectId));
    const bool canManage =
        configuration.hasValue() && !configuration.hasError() && configuration.value().permissions.canManage;

    const auto& scheme = vondi::appThemeOf(context).colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    card->set_name("working-calendar-settings");
    vondi::setOwnStylesheet(*card, "calendar-settings-card",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border-radius: 16px; }");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_margin_start(16);
    header->set_margin_end(8);
    header->set_margin_top(8);
    header->pack_start(*calendarIcon(20), Gtk::PACK_SHRINK);
    header->pack_start(*plainLabel("Working calendar", "working-calendar-settings-title"), Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::manage(new Gtk::Button("Close"));
    close->set_name("working-calendar-settings-close");
    close->set_relief(Gtk::RELIEF_NONE);
    header->pack_start(*close, Gtk::PACK_SHRINK);
    card->pack_start(*header, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(560);
    // At most 720 px wide, the narrower window permitting.
    int width = 720;
    if (auto* top = context.get_toplevel(); top && top->get_allocated_width() > 1) {
        width = std::min(720, top->get_allocated_width() - 32);
    }
    scroller->set_size_request(width, -1);
    auto* settings = Gtk::manage(new vondi::ProjectCalendarSettings(ref, linkedProjectId, canManage));
    settings->set_border_width(16);
    scroller->add(*settings);
    card->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    auto closed = openEntryDialog<bool>(context, *card, {.name = "working-calendar-settings-dialog"},
                                        [close](EntryClose<bool> done) {
                                            close->signal_clicked().connect([done] { done(true); });
                                        });
    co_await engine::outlivingTheCaller(
        reloadWhenClosed(std::move(closed), engine::ListenerScope(ref), std::move(assessmentId)));
}

AssessmentWorkingCalendarCard::AssessmentWorkingCalendarCard(engine::Ref ref, std::string assessmentId)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), assessmentId_(std::move(assessmentId)) {
    set_name("working-calendar-card");
    auto* card = Gtk::manage(new vondi::AppCard(
        content_, {.padding = vondi::EdgeInsets::all(16), .clip = vondi::CardClip::antiAlias}));
    pack_start(*card, Gtk::PACK_SHRINK);
    content_.set_name("working-calendar-content");
}

void AssessmentWorkingCalendarCard::onMount() {
    listen(assessmentWorkingCalendarProvider(assessmentId_),
           [this](const engine::AsyncValue<AssessmentWorkingCalendar>& calendar) { show(calendar); },
           {.fireImmediately = true});
}

void AssessmentWorkingCalendarCard::show(const engine::AsyncValue<AssessmentWorkingCalendar>& calendar) {
    // Retry's own click leads here: its button goes once its handler has returned.
    engine::ui::destroyChildrenOnIdle(content_);
    if (calendar.isLoading() && !calendar.isRefreshing()) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("working-calendar-spinner");
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->start();
        content_.pack_start(*spinner, Gtk::PACK_SHRINK);
    } else if (calendar.hasError() || !calendar.hasValue()) {
        showLoadError();
    } else {
        showBody(calendar.value());
    }
    content_.show_all();
}

void AssessmentWorkingCalendarCard::showLoadError() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_name("working-calendar-load-error");
    row->pack_start(*plainLabel("Could not load the working calendar.", "working-calendar-error-text"), Gtk::PACK_EXPAND_WIDGET);
    auto* retry = Gtk::manage(new Gtk::Button("Retry"));
    retry->set_name("working-calendar-retry");
    retry->set_relief(Gtk::RELIEF_NONE);
    retry->signal_clicked().connect([this] { ref().invalidate(assessmentWorkingCalendarProvider(assessmentId_)); });
    row->pack_start(*retry, Gtk::PACK_SHRINK);
    content_.pack_start(*row, Gtk::PACK_SHRINK);
}

void AssessmentWorkingCalendarCard::showBody(const AssessmentWorkingCalendar& calendar) {
    content_.set_halign(Gtk::ALIGN_FILL);
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->pack_start(*calendarIcon(18), Gtk::PACK_SHRINK);
    auto* title = plainLabel("Working calendar", "working-calendar-title");
    title->get_style_context()->add_class("title-small");
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    const bool linked = !calendar.linkedProjectId.empty();
    if (linked) {
        auto* open = Gtk::manage(new Gtk::Button("Open calendar settings"));
        open->set_name("working-calendar-open-settings");
        open->set_relief(Gtk::RELIEF_NONE);
        open->signal_clicked().connect([this, projectId = calendar.linkedProjectId] {
            spawn(openWorkingCalendarSettings(assessmentId_, *this, projectId, containerRef()));
        });
        header->pack_start(*open, Gtk::PACK_SHRINK);
    }
    content_.pack_start(*header, Gtk::PACK_SHRINK);

    auto* jurisdiction = plainLabel(workingCalendarJurisdictionLabel(calendar), "working-calendar-jurisdiction");
    jurisdiction->set_margin_top(8);
    content_.pack_start(*jurisdiction, Gtk::PACK_SHRINK);

    if (calendar.holidayStatus != HolidayStatus::ok) {
        auto* note = plainLabel(workingCalendarStatusNote(calendar.holidayStatus), "working-calendar-status-note");
        note->set_margin_top(4);
        setLabelColour(*note, "calendar-note", vondi::appThemeOf(*this).colorScheme.tertiary);
        content_.pack_start(*note, Gtk::PACK_SHRINK);
    }
    if (linked) return;
    const auto upcoming = calendar.upcomingHolidays(vondi::DateTime::now());
    if (upcoming.empty()) return;
    auto* heading = plainLabel("Upcoming public holidays", "working-calendar-holidays-title");
    heading->set_margin_top(12);
    content_.pack_start(*heading, Gtk::PACK_SHRINK);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    list->set_name("working-calendar-holidays");
    list->set_margin_top(4);
    for (std::size_t i = 0; i < upcoming.size() && i < kMaxHolidays; ++i) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        row->set_name("working-calendar-holiday");
        row->set_margin_top(2);
        row->set_margin_bottom(2);
        auto* date = plainLabel(upcoming[i].date, "working-calendar-holiday-date");
        date->set_size_request(96, -1);
        date->set_line_wrap(false);
        setLabelColour(*date, "calendar-date", vondi::appThemeOf(*this).colorScheme.onSurfaceVariant);
        row->pack_start(*date, Gtk::PACK_SHRINK);
        row->pack_start(*plainLabel(upcoming[i].name, "working-calendar-holiday-name"), Gtk::PACK_EXPAND_WIDGET);
        list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    content_.pack_start(*list, Gtk::PACK_SHRINK);
}

AssessmentWorkingCalendarButton::AssessmentWorkingCalendarButton(engine::Ref ref, std::string assessmentId,
                                                                 std::string linkedProjectId, bool compact)
    : View(std::move(ref)),
      assessmentId_(std::move(assessmentId)),
      linkedProjectId_(std::move(linkedProjectId)),
      compact_(compact) {
    set_relief(Gtk::RELIEF_NONE);
    auto* icon = Gtk::manage(new Gtk::Overlay());
    icon->add(*calendarIcon(17));
    auto* dot = Gtk::manage(new Gtk::Box());
    dot->set_name("working-calendar-dot");
    dot->set_size_request(8, 8);
    dot->set_halign(Gtk::ALIGN_END);
    dot->set_valign(Gtk::ALIGN_START);
    dot->set_no_show_all(true);
    icon->add_overlay(*dot);
    dot_ = dot;
    row_.pack_start(*icon, Gtk::PACK_SHRINK);
    add(row_);
    compact_ = !compact;
    setCompact(compact);
    showCalendar(nullptr);
}

void AssessmentWorkingCalendarButton::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    set_name(compact_ ? "working-calendar-icon-button" : "working-calendar-button");
    if (compact_ && label_) {
        engine::ui::destroyOnIdle(*label_);
        label_ = nullptr;
    } else if (!compact_ && !label_) {
        label_ = plainLabel(labelText_, "working-calendar-button-label");
        label_->set_line_wrap(false);
        row_.pack_start(*label_, Gtk::PACK_SHRINK);
        label_->show();
    }
}

void AssessmentWorkingCalendarButton::onMount() {
    vondi::setOwnStylesheet(*dot_, "calendar-dot",
                            "* { background-color: " + vondi::cssColor(vondi::appThemeOf(*this).colorScheme.tertiary) +
                                "; border-radius: 4px; }");
    listen(assessmentWorkingCalendarProvider(assessmentId_),
           [this](const engine::AsyncValue<AssessmentWorkingCalendar>& calendar) {
               const bool loaded = calendar.hasValue() && !calendar.hasError();
               showCalendar(loaded ? &calendar.value() : nullptr);
           },
           {.fireImmediately = true});
    signal_clicked().connect(
        [this] { spawn(openWorkingCalendarSettings(assessmentId_, *this, linkedProjectId_, containerRef())); });
}

void AssessmentWorkingCalendarButton::showCalendar(const AssessmentWorkingCalendar* calendar) {
    const bool attention = calendar && calendar->holidayStatus != HolidayStatus::ok;
    std::string label = "Working calendar";
    std::string tooltip = "Working calendar";
    if (calendar) {
        label = calendar->country.empty() ? "No location" : workingCalendarPlaceLabel(*calendar);
        tooltip += ": " + workingCalendarJurisdictionLabel(*calendar);
        if (attention) tooltip += "\n" + workingCalendarStatusNote(calendar->holidayStatus);
    }
    labelText_ = label;
    if (label_) label_->set_text(label);
    set_tooltip_text(tooltip);
    dot_->set_visible(attention);
}

}  // namespace quillory
