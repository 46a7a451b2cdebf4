#pragma once

// The common frame of the guided pane's cards, and which stage the pane
// shows for the step the user picked on the stepper.

#include "app/screens/assessments/tender/assessment_lifecycle_stage.h"

#include <gtkmm/box.h>
#include <gtkmm/grid.h>

#include <memory>
#include <optional>
#include <string>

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

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
