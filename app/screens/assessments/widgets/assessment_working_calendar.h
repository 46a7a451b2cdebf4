#pragma once

// The assessment's working calendar: its jurisdiction texts and the card that
// shows the place, the holiday status and the upcoming public holidays.

#include "app/services/providers/working_calendar_provider.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <string>

namespace quillory {

// "No location set" without a country; else the place, with " · " and the time zone when there is one.
std::string workingCalendarJurisdictionLabel(const AssessmentWorkingCalendar& calendar);
// The country, with " / " and the subdivision when there is one.
std::string workingCalendarPlaceLabel(const AssessmentWorkingCalendar& calendar);
// The note shown for a holiday status; empty for ok.
std::string workingCalendarStatusNote(HolidayStatus status);

// The linked project's calendar settings in a dialog, editable only when the
// project's configuration has loaded and lets the user manage the project.
// Completes when the dialog has closed; the assessment's calendar is then
// loaded again for every view that shows it, even when the caller has gone.
engine::Future<void> openWorkingCalendarSettings(std::string assessmentId, Gtk::Widget& context,
                                                 std::string linkedProjectId, engine::Ref ref);

class AssessmentWorkingCalendarCard : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kMaxHolidays = 5;

    AssessmentWorkingCalendarCard(engine::Ref ref, std::string assessmentId);

protected:
    void onMount() override;

private:
    void show(const engine::AsyncValue<AssessmentWorkingCalendar>& calendar);
    void showBody(const AssessmentWorkingCalendar& calendar);
    void showLoadError();

    std::string assessmentId_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
};

// The workspace header's control: the place, a tooltip with the status note and
// a dot while the holiday list needs attention; icon-only when compact.
class AssessmentWorkingCalendarButton : public engine::ui::View<Gtk::Button> {
public:
    AssessmentWorkingCalendarButton(engine::Ref ref, std::string assessmentId, std::string linkedProjectId,
                                    bool compact);

    // Changes the form in place, so a dialog opened from the button stays open.
    void setCompact(bool compact);

protected:
    void onMount() override;

private:
    void showCalendar(const AssessmentWorkingCalendar* calendar);

    std::string assessmentId_;
    std::string linkedProjectId_;
    bool compact_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Widget* dot_ = nullptr;
    Gtk::Label* label_ = nullptr;
    std::string labelText_ = "Working calendar";
};

}  // namespace quillory
