#pragma once

// The full-width bar that shows or hides the optional details: an icon and
// the label of the current state in the primary colour, centred on a lightly
// tinted rounded surface. The icon turns half a turn while the details are
// shown, over 200 ms. A tap calls back; the owner flips the state through
// setShown. Named "details_mode_toggle" ("details_mode_toggle_label",
// "details_mode_toggle_icon").

#include "engine/ui/view.h"

#include <gtkmm/button.h>

#include <chrono>
#include <functional>
#include <string>

namespace Gtk {
class DrawingArea;
class Label;
}  // namespace Gtk

namespace quillory {

class DetailsModeToggle : public engine::ui::View<Gtk::Button> {
public:
    static constexpr std::chrono::milliseconds kTurnDuration{200};

    DetailsModeToggle(engine::Ref ref, bool shown, std::function<void()> onTap, std::string shownLabel,
                      std::string hiddenLabel);

    bool shown() const { return shown_; }
    void setShown(bool shown);
    // The icon's turn now: 0 hidden, 0.5 shown, between while it turns.
    double iconTurns() const { return turns_; }

private:
    void onMount() override;
    bool draw(const Cairo::RefPtr<Cairo::Context>& cr);
    bool tick();

    bool shown_;
    std::function<void()> onTap_;
    std::string shownLabel_;
    std::string hiddenLabel_;
    Gtk::Label* label_ = nullptr;
    Gtk::DrawingArea* icon_ = nullptr;
    double turns_ = 0;
    double fromTurns_ = 0;
    engine::Duration turnStarted_{0};
    guint tickId_ = 0;
};

}  // namespace quillory
