#pragma once

// The common frame of the guided pane's cards, and which stage the pane
// shows for the step the user picked on the stepper.

#include "app/screens/assessments/tender/assessment_lifecycle_stage.h"
#include "app/screens/assessments/tender/widgets/guided_run_activity.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/file_upload_surface.h"

#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <glibmm/refptr.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

// None and unknown steps show the stage itself; a running stage seen from
// "Assess" shows what was ready before the run.
AssessmentLifecycleStage guidedDisplayedStage(AssessmentLifecycleStage stage, std::optional<int> selectedStep,
                                              bool isBasicAssessment);

struct GuidedCardShellOptions {
    std::string eyebrow;
    std::string title;
    std::string subtitle;
    Gtk::Widget* trailing = nullptr;  // managed; optional
    Gtk::Widget* body = nullptr;      // managed
};

// A card body of two parts: side by side (two thirds, one third, 24 apart)
// from 880 of its own width, else stacked 16 apart.
class GuidedSplitBody : public Gtk::Grid {
public:
    static constexpr int kSideBySideWidth = 880;
    GuidedSplitBody(Gtk::Widget& primary, Gtk::Widget& secondary);
    bool sideBySide() const { return sideBySide_.value_or(true); }

protected:
    // No wider than the stacked form needs: a narrow body must be able to get below the side-by-side width.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

private:
    void arrange(bool sideBySide);
    Gtk::Widget& primary_;
    Gtk::Widget& secondary_;
    std::optional<bool> sideBySide_;
};

class GuidedCardShell : public Gtk::Box {
public:
    explicit GuidedCardShell(GuidedCardShellOptions options);
    ~GuidedCardShell() override;

    // For a card that keeps its state across new inputs.
    void setTexts(const std::string& eyebrow, const std::string& title, const std::string& subtitle);

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
    Gtk::Label* eyebrow_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
};

// Everything the tender screen hands the pane on each of its rebuilds.
struct AssessmentGuidedPaneInputs {
    AssessmentLifecycleStage stage = AssessmentLifecycleStage::create;
    std::vector<vondi::AssessmentFilePtr> files;
    int inspectionCount = 0;
    // Managed; the pane keeps it across its own rebuilds, so the screen may pass the same one again.
    Gtk::Widget* siteVisitSection = nullptr;
    std::function<void()> onUploadFiles;
    std::function<void(const std::vector<std::string>& paths)> onFilesDropped;
    std::vector<vondi::FilesSourceAction> sourceActions;
    std::string uploadHint;
    std::function<void(const vondi::AssessmentFilePtr&)> onRetryIndex;
    std::function<void()> onGenerateSummary;
    std::function<void()> onRunAssessment;
    std::function<void()> onInstructAgent;
    GuidedRunKind runKind = GuidedRunKind::assessment;
    std::optional<GuidedRunActivity> runActivity;
    bool runActive = false;
    std::function<void()> onFollowInChat;
    bool waitForIndexing = false;
    std::function<void(bool)> onWaitForIndexingChanged;
    bool tracksIndexing = true;
    bool isBasicAssessment = false;
};

class GuidedRunningCard;

// The guided tab while a tender assessment has neither a summary nor line
// items: the stepper above the card of the stage on display. The pane owns
// only the step the user picked; a new stage from the screen drops it.
class AssessmentGuidedPane : public engine::ui::View<Gtk::Box> {
public:
    AssessmentGuidedPane(engine::Ref ref, AssessmentGuidedPaneInputs inputs);
    ~AssessmentGuidedPane() override;

    void setInputs(AssessmentGuidedPaneInputs inputs);

    std::optional<int> selectedStep() const { return selectedStep_; }
    AssessmentLifecycleStage displayedStage() const;
    // How many times the pane has laid out its stepper and card.
    int buildCount() const { return buildCount_; }
    GuidedRunningCard* runningCard() const { return runningCard_; }

private:
    void build();
    void selectStep(int index);
    void holdSection();

    AssessmentGuidedPaneInputs inputs_;
    std::optional<int> selectedStep_;
    int buildCount_ = 0;
    Gtk::Box* stepperSlot_ = nullptr;
    Gtk::Box* cardSlot_ = nullptr;
    Gtk::Widget* card_ = nullptr;
    GuidedRunningCard* runningCard_ = nullptr;
    struct StepperKey {
        AssessmentLifecycleStage stage;
        std::optional<int> selected;
        bool basic;
        bool operator==(const StepperKey&) const = default;
    };
    std::optional<StepperKey> stepperKey_;
    // The pane's own reference on the site-visit section of its inputs.
    Glib::RefPtr<Gtk::Widget> heldSection_;
};

}  // namespace quillory
