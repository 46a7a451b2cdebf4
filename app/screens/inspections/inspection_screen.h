#pragma once

// The one screen of a site visit: it watches the visit's session and shows
// one step at a time (start, suggestions, sections, finish, details) under an
// app bar, with the error banner, the busy bar and the status bar every step
// shares. It hides the global chat panel while it is shown.

#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/inspection/inspection_controller.h"
#include "app/services/records/voice_recording_state.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinner.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
struct PageContext;
}
namespace vondi {
class GlobalChatHost;
}

namespace quillory {

class CaptureComposer;
class InspectionCaptureArea;
class InspectionStatusBar;
class InspectionVoiceCapture;
class SectionList;
class SectionView;
struct EntryCaptureActions;

struct InspectionScreenInputs {
    InspectionTarget target;
    // Shown under the title when the visit's assessments give no label.
    std::optional<std::string> jobLabel{};
    // The observation to open.
    std::optional<std::string> focusEntryId{};
};

class InspectionScreen : public engine::ui::View<Gtk::Box> {
public:
    InspectionScreen(engine::Ref ref, InspectionScreenInputs inputs);
    ~InspectionScreen() override;

    const InspectionTarget& target() const { return inputs_.target; }
    const std::optional<std::string>& entryId() const { return inputs_.focusEntryId; }
    const InspectionScreenState& screenState() const { return state_; }

    // What the start view calls.
    void start(InspectionStartRequest request);
    // Whether leaving is refused now (busy, or the recorder prepares or records).
    bool locked() const;
    // The typed capture of the visit (made at mount).
    CaptureComposer* composer() const { return composer_.get(); }

protected:
    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    struct StepKey {
        bool hasRecord = false;
        InspectionStep step = InspectionStep::working;
        std::optional<std::string> selected;
        bool opened = false;
        int layout = 0;
        std::uint64_t recordVersion = 0;
        bool operator==(const StepKey&) const = default;
    };

    // What the app bar is built from; a change of the lock alone builds nothing.
    struct AppBarKey {
        std::optional<bool> back;  // present with a step back: true in the sections step
        std::string title;
        std::optional<std::string> job;
        bool tappable = false;
        bool finish = false;
        // Present with the menu: its items follow sign-off and whether the visit is on an assessment.
        std::optional<int> options;
        bool operator==(const AppBarKey&) const = default;
    };

    void onSession(const InspectionSession* previous, const InspectionSession& next);
    void setState(InspectionScreenState next);
    void select(std::optional<std::string> sectionId);
    void setStep(InspectionStep step, std::optional<bool> opened = std::nullopt);
    void stepBack();
    bool allowPop();
    void finishWith(InspectionRouteResult result);
    engine::Future<void> runStart(InspectionStartRequest request);

    const InspectionSession& session() const;
    const vondi::InspectionRecord* record() const;
    std::shared_ptr<InspectionController> controller() const;

    // Everything but the step's own view.
    void render();
    void renderAppBar();
    void renderBanner();
    void renderBody();
    void renderStep();
    Gtk::Widget* buildStep();
    Gtk::Widget* buildSections();
    void fillSectionView(Gtk::Box& holder);
    EntryCaptureActions sectionCaptureActions() const;
    // Type's hook: opens the composer for a new observation.
    void openComposer();
    // The section view shows the open composer; the capture area follows the voice capture.
    void syncComposer();
    std::string composerToken() const;
    void refreshCaptureArea();
    SectionView* shownSection() const;
    void scheduleChatHide();

    InspectionScreenInputs inputs_;
    InspectionScreenState state_;
    std::optional<InspectionSession> session_;
    std::uint64_t recordVersion_ = 0;
    VoiceRecordingStatus recorder_ = VoiceRecordingStatus::idle;
    int width_ = 0;
    std::optional<StepKey> shownStep_;
    // Parts of the sections step kept across records and selections (none when not shown).
    SectionList* sectionList_ = nullptr;
    Gtk::Box* sectionViewHolder_ = nullptr;
    std::optional<std::string> shownSectionView_;
    std::optional<AppBarKey> shownAppBar_;
    std::vector<Gtk::Widget*> appBarControls_;
    std::optional<std::string> shownSignedOff_;
    std::optional<std::string> shownCapture_;
    InspectionCaptureArea* captureArea_ = nullptr;
    std::string shownComposer_;

    Gtk::Box appBar_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Box loading_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Spinner spinner_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box banner_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::ProgressBar busyBar_;
    Gtk::Box signedOffSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box stepSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box audioNote_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box captureSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    InspectionStatusBar* statusBar_ = nullptr;

    // The visit's one voice capture, made at mount; the start step, the cards and the guide drive it.
    std::shared_ptr<InspectionVoiceCapture> voiceCapture_;
    std::shared_ptr<CaptureComposer> composer_;
    engine::Subscription voiceChanges_;
    std::unique_ptr<vondi::GlobalChatHost> chatHost_;
    engine::Subscription chatHide_;
    engine::Subscription activeChanged_;
    engine::Subscription popGuard_;
    engine::Subscription pulse_;
    sigc::connection relayout_;
};

// The page of "/inspections/:recordId": the inputs a push handed over, else that record alone.
Gtk::Widget* inspectionRoutePage(const engine::PageContext& context);

// Pushes the site-visit screen on the root navigator; completes with the
// assessment a signed-off visit generated, or none when it is left otherwise
// (at once when context is in no router).
engine::Future<std::optional<InspectionRouteResult>> openInspectionScreen(
    Gtk::Widget& context, InspectionTarget target, std::optional<std::string> focusEntryId = std::nullopt,
    std::optional<std::string> jobLabel = std::nullopt);

}  // namespace quillory
