#pragma once

// Frames of the dashboard, schedule, analytics and ticket screens until they are built.

#include "vondi_common/widgets/page_frame.h"

#include <string>

namespace engine {
class Ref;
}

namespace quillory {

class DashboardScreen : public vondi::PageFrame {
public:
    explicit DashboardScreen(const engine::Ref& ref);
};

class ScheduleScreen : public vondi::PageFrame {
public:
    ScheduleScreen();
};

class AnalyticsScreen : public vondi::PageFrame {
public:
    AnalyticsScreen();
};

class TicketsScreen : public vondi::PageFrame {
public:
    TicketsScreen();
};

class TicketDetailScreen : public vondi::PageFrame {
public:
    explicit TicketDetailScreen(std::string ticketId);
};

}  // namespace quillory
