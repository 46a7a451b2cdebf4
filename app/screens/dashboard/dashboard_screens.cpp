/*
 * Each constructor passes its page frame a fixed name and a list of parameters, empty except for
 * the ticket detail's id.
 */
#include "app/screens/dashboard/dashboard_screens.h"

namespace quillory {

AnalyticsScreen::AnalyticsScreen() : vondi::PageFrame("AnalyticsScreen", {}) {}

TicketsScreen::TicketsScreen() : vondi::PageFrame("TicketsScreen", {}) {}

TicketDetailScreen::TicketDetailScreen(std::string ticketId) : vondi::PageFrame("TicketDetailScreen", {{"ticketId", ticketId}}) {}

}  // namespace quillory
