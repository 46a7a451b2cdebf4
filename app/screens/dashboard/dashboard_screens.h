#pragma once

// Frames of the analytics and ticket screens until they are built.

#include "app/screens/dashboard/dashboard_screen.h"
#include "vondi_common/widgets/page_frame.h"

#include <string>

namespace engine {
class Ref;
}

namespace quillory {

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
