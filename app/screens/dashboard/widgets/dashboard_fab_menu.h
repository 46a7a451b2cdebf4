#pragma once

// The dashboard's floating action menu (narrow windows): a round plus button
// whose plus turns by 45° as the menu opens, over a right-aligned column of
// items that fades in and out with it over 200 ms. GTK 3 cannot scale a
// widget, so the column only fades.
//
// Named "dashboard_fab" (its drawing "dashboard_fab_icon") and, while open
// or closing, "dashboard_fab_items" with the items "fab_item_<key>": keys
// "new_assessment", "import_<integration id>", "new_site_visit" and
// "voice_recording"; each item's chip is "fab_item_<key>_chip" and its small
// button "fab_item_<key>_button".

#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class DrawingArea;
}  // namespace Gtk

namespace quillory {

// One row of the menu: a label chip and, 12 px to its right, a small round
// button with the icon on colour. Both run onTap; the small button is hidden
// from accessibility, the chip carries the label.
class FabMenuItem : public Gtk::Box {
public:
    FabMenuItem(const std::string& key, std::string label, const char* icon, vondi::Argb color,
                std::function<void()> onTap);
};

struct DashboardFabMenuOptions {
    std::function<void()> onVoiceRecording{};
    std::function<void()> onSiteVisit{};
    std::function<void()> onAssessmentCreated{};
};

class DashboardFabMenu : public engine::ui::View<Gtk::Box> {
public:
    static constexpr std::int64_t kAnimationMillis = 200;

    DashboardFabMenu(engine::Ref ref, DashboardFabMenuOptions options);
    ~DashboardFabMenu() override;

    bool isOpen() const { return open_; }
    // The eased animation value: 0 closed, 1 open.
    double animationValue() const;
    // The plus icon's turn in degrees.
    double iconTurnDegrees() const { return 45.0 * animationValue(); }

    void toggle();

private:
    void onMount() override;
    void restyle();
    void buildItems();
    void removeItems();
    void startAnimation();
    bool tick();
    void applyAnimation();
    void choose(const std::function<void()>& action);
    void newAssessment();

    DashboardFabMenuOptions options_;
    bool open_ = false;
    double linear_ = 0;  // the animation's position, 0..1
    double from_ = 0;
    engine::Duration started_{};
    std::optional<unsigned> tickId_;
    std::map<std::string, bool> enabledImports_;
    Gtk::Box* items_ = nullptr;
    Gtk::Button* button_ = nullptr;
    Gtk::DrawingArea* plus_ = nullptr;
    engine::Subscription themeChanged_;
};

// The ease-out curve: the cubic (0, 0) (0.58, 1) at t in 0..1.
double easeOut(double t);

}  // namespace quillory
