#pragma once

// The assessment's working calendar: its jurisdiction texts and the card that
// shows the place, the holiday status and the upcoming public holidays.

#include "app/services/providers/working_calendar_provider.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {

// "No location set" without a country; else the place, with " · " and the time zone when there is one.
std::string workingCalendarJurisdictionLabel(const AssessmentWorkingCalendar& calendar);
// The country, with " / " and the subdivision when there is one.
std::string workingCalendarPlaceLabel(const AssessmentWorkingCalendar& calendar);
// The note shown for a holiday status; empty for ok.
std::string workingCalendarStatusNote(HolidayStatus status);

class AssessmentWorkingCalendarCard : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kMaxHolidays = 5;

    AssessmentWorkingCalendarCard(engine::Ref ref, std::string assessmentId);

    // Called with the assessment id and the linked project id by "Open calendar settings".
    std::function<void(const std::string&, const std::string&)> onOpenSettings;

protected:
    void onMount() override;

private:
    void show(const engine::AsyncValue<AssessmentWorkingCalendar>& calendar);
    void showBody(const AssessmentWorkingCalendar& calendar);
    void showLoadError();

    std::string assessmentId_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
};

}  // namespace quillory
