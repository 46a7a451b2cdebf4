#pragma once

// "What's missing?" for one room: asks the backend what the room still lacks
// and walks through it one step at a time, each step offering its capture. A
// step is answered once the room holds a done observation of the same label,
// so the guide moves on by itself; a step can be skipped.

#include "app/screens/inspections/capture/entry_capture_actions.h"
#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

// What the guide knows, kept by the section view while the guide is open, so a
// guide row built again (scrolled away and back) carries on where it was.
struct RoomGuideState {
    // None while loading.
    std::optional<std::vector<RoomGap>> gaps;
    std::set<std::size_t> skipped;
    std::optional<std::string> error;
    // A load was started and has not been given up.
    bool started = false;
};

struct RoomGapsGuideInputs {
    InspectionTarget target;
    vondi::RecordSection section;
    EntryCaptureActions captureActions;
    std::function<void()> onClose;
    std::shared_ptr<RoomGuideState> state = std::make_shared<RoomGuideState>();
};

class RoomGapsGuide : public engine::ui::View<Gtk::Box> {
public:
    RoomGapsGuide(engine::Ref ref, RoomGapsGuideInputs inputs);
    ~RoomGapsGuide() override;

    const RoomGuideState& state() const { return *inputs_.state; }

protected:
    void onMount() override;

private:
    engine::Future<void> load();
    void retry();
    void render();
    Gtk::Widget* buildStep(const RoomGap& gap, std::size_t index);

    RoomGapsGuideInputs inputs_;
    std::optional<vondi::InspectionRecord> record_;
    bool busy_ = false;
    bool loading_ = false;
    Gtk::Box* body_ = nullptr;
    const vondi::AppThemeData* theme_ = nullptr;
};

}  // namespace quillory
