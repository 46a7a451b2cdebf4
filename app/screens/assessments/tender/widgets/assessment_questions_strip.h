#pragma once

// The assessment's open clarifications one at a time above the chat input:
// the current question with its answer control, a pager, and the full list in
// a dialog. Nothing open, still loading or failed: it takes no room.

#include "app/models/clarification.h"
#include "engine/async/subscription.h"
#include "engine/state/container.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class Spinner;
}  // namespace Gtk

namespace vondi {
class ClarificationAnswerSlot;
}

namespace quillory {

// The full list's frame for a window of this size: full screen below 768
// wide, else min(85 % of each side, 560 × 680).
struct ClarificationsDialogFrame {
    bool fullScreen;
    int width;
    int height;
};
ClarificationsDialogFrame clarificationsDialogFrame(int windowWidth, int windowHeight);

class AssessmentQuestionsStrip : public engine::ui::View<Gtk::Box> {
public:
    AssessmentQuestionsStrip(engine::Ref ref, std::string assessmentId);
    ~AssessmentQuestionsStrip() override;

    // The position shown (clamped) and the open questions it pages through.
    int position() const { return shownPosition_; }
    const std::vector<Clarification>& openList() const { return open_; }
    bool busy() const { return busy_; }
    void openFullList();

private:
    void onMount() override;
    void rebuild();
    void applyFocusRequest();
    void restyle();
    engine::Future<void> handleAnswer(std::string clarificationId, std::string answer);
    engine::Future<void> handleAnswerMulti(std::string clarificationId, std::vector<std::string> answers);
    engine::Future<void> send(std::string clarificationId, std::optional<std::string> answer,
                              std::optional<std::vector<std::string>> answers);

    std::string assessmentId_;
    int index_ = 0;
    int shownPosition_ = 0;
    bool busy_ = false;
    bool focusPending_ = false;
    bool clampPending_ = false;
    std::vector<Clarification> open_;
    Gtk::Box card_;
    Gtk::Widget* icon_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* context_ = nullptr;
    Gtk::Button* viewAll_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    vondi::ClarificationAnswerSlot* slot_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::Button* next_ = nullptr;
    Gtk::Label* pager_ = nullptr;
    engine::Subscription focusFrame_;
    engine::Subscription clampFrame_;
    engine::Subscription theme_;
};

}  // namespace quillory
