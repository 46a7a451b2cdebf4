#pragma once

// The calendar page at "/schedule": the full calendar of every event with the
// product's calendar hooks, no overlays and an empty prefill for new events.
// Named "ScheduleScreen".

#include "engine/ui/view.h"

#include <gtkmm/box.h>

namespace quillory {

class ScheduleScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit ScheduleScreen(const engine::Ref& ref);
};

}  // namespace quillory
