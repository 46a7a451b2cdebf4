#pragma once

// The guided pane's card while inputs arrive and are indexed and no run is
// going: the files with their indexing state and the ways to start.

#include "app/screens/assessments/tender/assessment_lifecycle_stage.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct GuidedPipelineCardOptions {
    AssessmentLifecycleStage stage = AssessmentLifecycleStage::addInputs;
    std::vector<vondi::AssessmentFilePtr> files;
    int inspectionCount = 0;
    Gtk::Widget* siteVisitSection = nullptr;  // managed; optional
    std::function<void(const vondi::AssessmentFilePtr&)> onRetryIndex;
    std::function<void()> onGenerateSummary;
    std::function<void()> onRunAssessment;
    std::function<void()> onInstructAgent;
    bool waitForIndexing = false;
    std::function<void(bool)> onWaitForIndexingChanged;
    bool tracksIndexing = true;
};

class GuidedPipelineCard : public Gtk::Box {
public:
    explicit GuidedPipelineCard(GuidedPipelineCardOptions options);
    ~GuidedPipelineCard() override;

    struct Texts {
        std::string eyebrow, title, subtitle, startNote;
    };
    static Texts textsFor(const GuidedPipelineCardOptions& options);
    // "Ready", "Failed", "Queued" or "Indexing".
    static std::string statusChipText(const vondi::AssessmentFile& file);
    static constexpr int kShownRows = 8;

private:
    std::vector<std::unique_ptr<vondi::DocThemeFollow>> follows_;
};

}  // namespace quillory
