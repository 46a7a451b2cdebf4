#pragma once

// The agent's clarifications on an assessment, grouped by severity, with an
// answer control on each open question and a button that tells the agent
// the answers are in. Cards are kept by id across reloads, so a half-typed
// answer and a card's busy state survive them.

#include "app/models/clarification.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/container.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class ScrolledWindow;
class Spinner;
}  // namespace Gtk

namespace vondi {
class ClarificationAnswerWidget;
struct AppThemeData;
struct ColorScheme;
}  // namespace vondi

namespace quillory {

class WidgetHandle;

inline constexpr const char* kClarificationsContinueMessage =
    "I've answered your open assessment information requests. Call list_information_requests to read my answers, "
    "then continue and incorporate them into the assessment.";

// Tells the assessment's agent session the answers are in (not awaited: the
// send's own failures are the session's) and brings the chat panel back.
void postClarificationsContinueMessage(const engine::Ref& ref, const std::string& assessmentId,
                                       const WidgetHandle& context);

// "blocking" error, "important" tertiary, anything else secondary.
vondi::Argb clarificationSeverityColor(const vondi::ColorScheme& scheme, const std::string& severity);

struct ClarificationKindLook {
    std::string label;
    enum class Tone { primary, tertiary, error } tone;
};
ClarificationKindLook clarificationKindLook(const std::string& kind);

// One card's frame: its colour, fill and border opacity.
struct ClarificationTint {
    bool primary;
    double fill;
    double border;
    bool operator==(const ClarificationTint&) const = default;
};
ClarificationTint clarificationTint(bool focused, bool answered);

struct DrawerClarificationItemInputs {
    std::string assessmentId;
    Clarification clarification;
    bool isFocused = false;
    std::function<void()> onAnswered;
};

class DrawerClarificationItem : public engine::ui::View<Gtk::Box> {
public:
    DrawerClarificationItem(engine::Ref ref, DrawerClarificationItemInputs inputs);
    ~DrawerClarificationItem() override;

    // A reload's record for the same id: the texts follow it, the answer control stays.
    void setInputs(DrawerClarificationItemInputs inputs);
    // Builds the texts and the answer control (the list does so as the card scrolls into view).
    void ensureControl();

    bool busy() const { return busy_; }
    // Its texts, and its answer control where it takes one, are built.
    bool built() const {
        return textsBuilt_ && (control_ || !inputs_.clarification.isAnswerable() || !inputs_.clarification.isOpen());
    }
    vondi::ClarificationAnswerWidget* control() const { return control_; }
    // The tint drawn now, and the one it eases to.
    const ClarificationTint& shownTint() const { return shown_; }

private:
    void onMount() override;
    void rebuildTexts();
    // Only the parts of the texts that differ from before's are made again.
    void updateTexts(const Clarification& before);
    void placeBadge(const vondi::AppThemeData& theme);
    void styleTitle(const vondi::AppThemeData& theme);
    void placeCheck(const vondi::AppThemeData& theme);
    void placeContext(const vondi::AppThemeData& theme);
    void placeAssumed(const vondi::AppThemeData& theme);
    void placeAnswerLine(const vondi::AppThemeData& theme);
    void updateAnswerArea();
    void restyle();
    void animateTint();
    void paintTint(double fill, double border, vondi::Argb color);
    engine::Future<void> handleAnswer(std::string answer);
    engine::Future<void> handleAnswerMulti(std::vector<std::string> answers);
    engine::Future<void> send(std::optional<std::string> answer, std::optional<std::vector<std::string>> answers);

    DrawerClarificationItemInputs inputs_;
    bool busy_ = false;
    bool textsBuilt_ = false;
    const vondi::AppThemeData* textsTheme_ = nullptr;
    Gtk::Box texts_;
    // The texts' parts, in the order they stand; null while absent.
    Gtk::Box* top_ = nullptr;
    Gtk::Widget* badge_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Widget* check_ = nullptr;
    Gtk::Label* context_ = nullptr;
    Gtk::Widget* assumed_ = nullptr;
    Gtk::Widget* answerLine_ = nullptr;
    std::string assumedText_;
    std::string answerText_;
    Gtk::Box answerArea_;
    Gtk::Spinner* spinner_ = nullptr;
    vondi::ClarificationAnswerWidget* control_ = nullptr;
    ClarificationTint shown_{false, 0.04, 0.15};
    ClarificationTint target_{false, 0.04, 0.15};
    double shownFill_ = 0.04;
    double shownBorder_ = 0.15;
    vondi::Argb shownColor_ = 0;
    bool painted_ = false;
    bool styled_ = false;
    engine::Timer tweenTimer_;
    engine::Duration tweenStart_{0};
    double fromFill_ = 0, fromBorder_ = 0;
    vondi::Argb fromColor_ = 0;
    vondi::Argb toColor_ = 0;
    engine::Subscription theme_;
};

struct ClarificationsSheetInputs {
    std::string assessmentId;
    std::optional<std::string> focusClarificationId;
    std::function<void()> onContinue;
    std::function<void()> onClose;
};

class ClarificationsSheetContent : public engine::ui::View<Gtk::Box> {
public:
    ClarificationsSheetContent(engine::Ref ref, ClarificationsSheetInputs inputs);
    ~ClarificationsSheetContent() override;

    DrawerClarificationItem* card(const std::string& id) const;
    std::size_t cardCount() const { return cards_.size(); }
    Gtk::ScrolledWindow* scroller() const { return scroller_; }
    // Cards built and reused by the last reload.
    std::size_t builtCards() const { return built_; }

private:
    void onMount() override;
    void show(const engine::AsyncValue<std::vector<Clarification>>& value);
    void showList(const std::vector<Clarification>& clarifications);
    void showMessage(Gtk::Widget* message);
    void scheduleControls();
    void buildVisibleControls();
    void restyleHeaders();

    ClarificationsSheetInputs inputs_;
    Gtk::Box body_;
    Gtk::Box footer_;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* list_ = nullptr;
    struct Group {
        Gtk::Box* box = nullptr;
        Gtk::Label* header = nullptr;
    };
    std::vector<Group> groups_;
    std::map<std::string, DrawerClarificationItem*> cards_;
    std::size_t built_ = 0;
    Gtk::Label* title_ = nullptr;
    Gtk::Widget* headerIcon_ = nullptr;
    sigc::connection pendingControls_;
    engine::Subscription theme_;
};

}  // namespace quillory
