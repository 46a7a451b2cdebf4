#pragma once

// The dashboard's invitation to set up pricing: shown while calibration has
// not started and the card is not put off; otherwise it takes no space.
// The card is "dashboard_onboarding_card" (in the always-present
// "dashboard_onboarding_slot"), with "onboarding_skip" (a week's snooze)
// and "onboarding_start" (the calibration guide in the settings).

#include "engine/ui/view.h"

#include <gtkmm/box.h>

namespace vondi {
class CardSurface;
}

namespace quillory {

class CalibrationOnboardingCard : public engine::ui::View<Gtk::Box> {
public:
    explicit CalibrationOnboardingCard(const engine::Ref& ref);
    ~CalibrationOnboardingCard() override;

    static constexpr const char* setupLocation = "/settings?tab=Calibration&sub=guide&onboarding=1";

protected:
    void onMount() override;

private:
    void build();
    void update();

    vondi::CardSurface* surface_ = nullptr;
    bool shown_ = false;
    engine::Subscription themeListener_;
};

}  // namespace quillory
