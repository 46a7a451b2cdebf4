#pragma once

// The set-up of a new site visit, shown while the visit's session holds no
// record: where (title and property, only without an assessment), who is
// there, and a typed or recorded briefing; then "Start and capture" or
// "Start with suggestions" hand the request to the screen, which starts it.
// Named "start_view"; controls "start_title_entry", "inspection-property",
// "start_new_property", "start_person_<value>", "start_briefing",
// "start_briefing_mic", "start_briefing_discard", "start_briefing_status",
// "start_capture", "start_suggestions".

#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/inspection/inspection_controller.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
class Label;
class TextView;
class ToggleButton;
}  // namespace Gtk

namespace engine {
template <typename T>
class AsyncValue;
}

namespace quillory {

class StartBriefingCapture;

struct StartViewInputs {
    InspectionTarget target;
    // The screen's voice capture; none leaves the briefing typed only.
    std::shared_ptr<StartBriefingCapture> capture;
    std::function<void(InspectionStartRequest)> onStart;
};

class StartView : public engine::ui::View<Gtk::Box> {
public:
    StartView(engine::Ref ref, StartViewInputs inputs);
    ~StartView() override;

    const std::optional<std::string>& chosenPropertyId() const { return chosenPropertyId_; }
    const std::vector<std::string>& peoplePresent() const { return people_; }

private:
    struct Chip {
        std::string value;
        std::string icon;
        Gtk::ToggleButton* button = nullptr;
    };

    void onMount() override;
    Gtk::Widget* buildWhere();
    Gtk::Widget* buildWho();
    Gtk::Widget* buildBriefing();
    Gtk::Widget* buildFooter();
    void showProperties(const engine::AsyncValue<std::vector<vondi::PropertyPtr>>& properties);
    void fillPropertyField();
    void choose(std::optional<std::string> propertyId);
    void onCaptureChanged();
    void renderChip(Chip& chip);
    void renderControls();
    void startWith(bool captureNow);
    engine::Future<void> newProperty();

    StartViewInputs inputs_;
    bool standalone_ = false;
    bool busy_ = false;
    bool recording_ = false;
    int recordedSeconds_ = 0;
    std::optional<std::string> chosenPropertyId_;
    std::vector<std::string> people_;
    std::optional<std::string> lastTranscript_;
    std::vector<vondi::PropertyPtr> properties_;
    std::vector<std::optional<std::string>> propertyIds_;
    bool filling_ = false;

    Gtk::Entry* title_ = nullptr;
    Gtk::Box* propertySlot_ = nullptr;
    Gtk::ComboBoxText* propertyField_ = nullptr;
    Gtk::Button* newProperty_ = nullptr;
    std::vector<Chip> chips_;
    Gtk::TextView* briefing_ = nullptr;
    Gtk::Button* mic_ = nullptr;
    Gtk::Label* micLabel_ = nullptr;
    Gtk::Box* micIconSlot_ = nullptr;
    Gtk::Button* discard_ = nullptr;
    Gtk::Label* status_ = nullptr;
    Gtk::Button* capture_ = nullptr;
    Gtk::Button* suggestions_ = nullptr;
    engine::Subscription captureChanges_;
};

}  // namespace quillory
