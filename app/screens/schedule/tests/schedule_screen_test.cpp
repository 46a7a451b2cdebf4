// The calendar page: the full calendar of every event with the product's
// hooks, no overlays and an empty prefill.
#include "app/screens/schedule/schedule_screen.h"

#include "engine/state/state.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/calendar/calendar_view.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

namespace {

TEST(ScheduleScreen, ShowsTheCalendarOfEveryEventWithAnEmptyPrefill) {
    auto container = std::make_shared<engine::ProviderContainer>();
    // Declared after the container and before the window, so at the end of the test the window and
    // its managed screen go first, then the scope, then the container they read from.
    engine::ListenerScope scope(*container);
    Gtk::Window window;
    auto* screen = Gtk::manage(new quillory::ScheduleScreen(scope.ref()));
    window.add(*screen);
    window.show_all();
    // Work queued by showing the window runs here, before the checks on what is mapped.
    testing_support::pumpUntilIdle();

    EXPECT_EQ(screen->get_name(), "ScheduleScreen");
    auto* view = dynamic_cast<vondi::CalendarView*>(testing_support::findByName(window, "CalendarView"));
    // ASSERT ends the test here, as the lines below use view without a further check.
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->get_mapped());
    EXPECT_TRUE(view->scope().isAll());
    EXPECT_TRUE(view->sources().empty());
    const vondi::CalendarPrefill& prefill = view->prefill();
    EXPECT_TRUE(prefill.title.empty() && prefill.attendees.empty() && prefill.assessmentId.empty() &&
                prefill.contactId.empty() && prefill.linkLabel.empty());
    EXPECT_EQ(view->argument("scope"), "all");
    EXPECT_EQ(view->argument("prefill"), "empty");
}

}  // namespace
