#include "app/screens/dashboard/dashboard_screens.h"

#include "app/core/changelog/changelog_greeting.h"

namespace quillory {

DashboardScreen::DashboardScreen(const engine::Ref& ref) : vondi::PageFrame("DashboardScreen", {}) {
    greetAfterUpdate(ref, *this);
}

ScheduleScreen::ScheduleScreen() : vondi::PageFrame("ScheduleScreen", {}) {}

AnalyticsScreen::AnalyticsScreen() : vondi::PageFrame("AnalyticsScreen", {}) {}

TicketsScreen::TicketsScreen() : vondi::PageFrame("TicketsScreen", {}) {}

TicketDetailScreen::TicketDetailScreen(std::string ticketId) : vondi::PageFrame("TicketDetailScreen", {{"ticketId", ticketId}}) {}

}  // namespace quillory
