#pragma once

// The full calendar page body. Until its views land it is a frame named
// "CalendarView" that shows what it was given: the scope ("scope: all") and
// whether the prefill of new events is empty.

#include "vondi_common/calendar/calendar_config.h"
#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/calendar/models/calendar_scope.h"
#include "vondi_common/widgets/page_frame.h"

#include <memory>
#include <vector>

namespace vondi {

class CalendarSource;

class CalendarView : public PageFrame {
public:
    CalendarView(CalendarConfig config, std::vector<std::shared_ptr<const CalendarSource>> sources,
                 CalendarScope scope, CalendarPrefill prefill);
    ~CalendarView() override;

    const CalendarConfig& config() const { return config_; }
    const std::vector<std::shared_ptr<const CalendarSource>>& sources() const { return sources_; }
    const CalendarScope& scope() const { return scope_; }
    const CalendarPrefill& prefill() const { return prefill_; }

private:
    CalendarConfig config_;
    std::vector<std::shared_ptr<const CalendarSource>> sources_;
    CalendarScope scope_;
    CalendarPrefill prefill_;
};

}  // namespace vondi
