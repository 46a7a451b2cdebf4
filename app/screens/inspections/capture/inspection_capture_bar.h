#pragma once

// Photo, Talk and Type at the foot of a site visit: three labelled actions in
// a raised bar at most 520 wide. It follows the session's busy flag and the
// recorder itself; the recorder's tick changes only Talk's label text.

#include "app/services/inspection/inspection_controller.h"
#include "app/services/records/voice_recording_state.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class CssProvider;
class Label;
}  // namespace Gtk
namespace vondi {
class DocThemeFollow;
class DocTapArea;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

class InspectionVoiceCapture;

struct InspectionCaptureBarInputs {
    InspectionTarget target;
    // Talk toggles it; none leaves Talk without an action.
    std::shared_ptr<InspectionVoiceCapture> capture{};
    std::function<void()> onPhoto{};
    std::function<void()> onType{};
    // The composer is open (Type shows filled).
    bool composerOpen = false;
};

// What the bar shows, from the session, the recorder and the composer.
struct InspectionCaptureBarFacts {
    bool busy = false;
    bool recording = false;
    int seconds = 0;
    bool composerOpen = false;
    bool operator==(const InspectionCaptureBarFacts&) const = default;
};

// "Talk", or "Stop · <seconds>s" while recording.
std::string inspectionTalkLabel(const InspectionCaptureBarFacts& facts);

class InspectionCaptureBar : public engine::ui::View<Gtk::Box> {
public:
    InspectionCaptureBar(engine::Ref ref, InspectionCaptureBarInputs inputs);
    ~InspectionCaptureBar() override;

    void setComposerOpen(bool open);
    const InspectionCaptureBarFacts& facts() const { return facts_; }

protected:
    void onMount() override;

private:
    struct Action {
        vondi::DocTapArea* area = nullptr;
        Gtk::Button* control = nullptr;
        Gtk::Label* label = nullptr;
        Glib::RefPtr<Gtk::CssProvider> css;
        bool enabled = true;
    };
    Action makeAction(const std::string& name, const std::string& label, std::function<void()> run);
    void apply(InspectionCaptureBarFacts next);
    void restyle();
    void setIcon(Action& action, const std::string& icon, int size);
    void runPhoto();
    void runTalk();
    void runType();

    InspectionCaptureBarInputs inputs_;
    InspectionCaptureBarFacts facts_;
    std::optional<InspectionCaptureBarFacts> shown_;
    const vondi::AppThemeData* theme_ = nullptr;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Glib::RefPtr<Gtk::CssProvider> rowCss_;
    Action photo_, talk_, type_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
