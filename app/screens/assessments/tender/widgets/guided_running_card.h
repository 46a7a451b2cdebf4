#pragma once

// The guided pane's card while the agent runs: the phase reached (read from
// the tool in use), the progress bar, a live status line, the elapsed time
// and a way to the chat. Its start time, elapsed time and highest phase stay
// across new inputs; its timer and animations run only while it is shown.

#include "app/screens/assessments/tender/widgets/guided_run_activity.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
class ProgressBar;
}  // namespace Gtk

namespace vondi {
class DocThemeFollow;
class DocBox;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

class GuidedCardShell;

struct GuidedRunningCardOptions {
    GuidedRunKind kind = GuidedRunKind::assessment;
    bool isBasicAssessment = false;
    std::optional<GuidedRunActivity> activity;
    // The summary is being generated or the assessment is queued or in progress.
    bool runActive = false;
    std::function<void()> onFollowInChat;
};

class GuidedRunningCard : public engine::ui::View<Gtk::Box> {
public:
    enum class PhaseState { done, current, upcoming };
    static constexpr engine::Duration kTickPeriod = engine::seconds(1);
    static constexpr engine::Duration kFadeHalf = engine::milliseconds(1400);
    static constexpr engine::Duration kBarDuration = engine::milliseconds(600);
    static constexpr double kFadeLow = 0.45;

    GuidedRunningCard(engine::Ref ref, GuidedRunningCardOptions options);
    ~GuidedRunningCard() override;

    void update(GuidedRunningCardOptions options);

    static const std::vector<std::string>& phaseLabels(GuidedRunKind kind, bool isBasicAssessment);
    bool started() const;
    int highestPhase() const { return highestPhase_; }
    std::vector<PhaseState> phaseStates() const;
    // The value the bar moves to, and the one it shows now (the basic bar: 0 or pulsing).
    double progressTarget() const { return barTarget_; }
    double progressShown() const { return barShown_; }
    double statusOpacity() const;
    // The basic bar once started: indeterminate.
    bool pulsing() const { return options_.isBasicAssessment && started(); }
    engine::Duration elapsed() const { return elapsed_; }

private:
    void onMount() override;
    void build();
    void buildRows(const vondi::AppThemeData& theme);
    void restyle(const vondi::AppThemeData& theme);
    void animate();

    GuidedRunningCardOptions options_;
    int highestPhase_ = 0;
    std::optional<std::vector<PhaseState>> shownPhases_;
    engine::Duration startedAt_{};
    engine::Duration elapsed_{};
    // The fade runs on its own time, which stands still while the card is hidden.
    engine::Duration fadeTime_{};
    std::optional<engine::Duration> lastFrame_;
    double barFrom_ = 0, barTarget_ = 0, barShown_ = 0;
    engine::Duration barTime_{};
    bool barInitialised_ = false;

    GuidedCardShell* shell_ = nullptr;
    Gtk::Label* chip_ = nullptr;
    vondi::DocBox* chipBox_ = nullptr;
    Gtk::ProgressBar* bar_ = nullptr;
    Gtk::Box* phases_ = nullptr;
    Gtk::Box* statusRow_ = nullptr;
    Gtk::Label* status_ = nullptr;
    std::vector<std::unique_ptr<vondi::DocThemeFollow>> follows_;
    std::vector<engine::Subscription> timers_;
};

}  // namespace quillory
