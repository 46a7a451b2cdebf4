#pragma once

// "Coming up": the next week of the user's connected calendars, at most five
// entries, leading to the calendar page. Shown only while the account list
// holds at least one account (and the page places it); otherwise it takes no
// space. The card is "dashboard_coming_up", in the always-present
// "dashboard_coming_up_slot".

#include "engine/ui/view.h"

#include <gtkmm/box.h>

namespace Gtk {
class Label;
}

namespace vondi {
class CardSurface;
}

namespace quillory {

class UpcomingCalendarCard : public engine::ui::View<Gtk::Box> {
public:
    static constexpr const char* scheduleLocation = "/schedule";

    explicit UpcomingCalendarCard(const engine::Ref& ref);
    ~UpcomingCalendarCard() override;

    // Whether the page's layout has room for it; the accounts decide the rest.
    void setPlaced(bool placed);

protected:
    void onMount() override;

private:
    void update();
    void build();
    void style();
    void openSchedule();

    bool placed_ = true;
    bool hasAccounts_ = false;
    vondi::CardSurface* surface_ = nullptr;
    Gtk::Label* heading_ = nullptr;
    engine::Subscription themeListener_;
};

}  // namespace quillory
