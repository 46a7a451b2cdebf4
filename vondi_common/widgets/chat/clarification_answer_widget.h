#pragma once

// The control that answers an agent's or an assessment's question: a free-text
// field, one button per option, or chips for several options submitted
// together. One answer per press: while an answer is being delivered every
// control is disabled and every way to submit returns at once.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct AppThemeData;

struct ClarificationAnswerInputs {
    // None or empty: free text.
    std::optional<std::vector<std::string>> options;
    bool multiSelect = false;
    // Single-choice options drawn as a decision: yes filled, the rest outlined.
    bool decisionStyle = false;
    std::function<engine::Future<void>(std::string answer)> onAnswer;
    std::function<engine::Future<void>(std::vector<std::string> chosen)> onAnswerMulti;
};

enum class ClarificationInputForm { freeText, singleSelect, multiSelect };

ClarificationInputForm clarificationInputForm(const ClarificationAnswerInputs& inputs);
// "yes" after leading blanks, in any case.
bool isYesOption(const std::string& option);

class ClarificationAnswerWidget : public engine::ui::View<Gtk::Box> {
public:
    ClarificationAnswerWidget(engine::Ref ref, ClarificationAnswerInputs inputs);
    ~ClarificationAnswerWidget() override;

    // New inputs for the same question: the selection, the typed text and a
    // submission under way stay.
    void setInputs(ClarificationAnswerInputs inputs);

    ClarificationInputForm form() const { return clarificationInputForm(inputs_); }
    bool isSubmitting() const { return submitting_; }
    // The chosen options, in the order they were chosen.
    const std::vector<std::string>& selected() const { return selected_; }

    // The submissions: each fails when the answer callback fails (after the
    // control is enabled again); each returns at once while one is under way.
    engine::Future<void> submitText();
    engine::Future<void> submitSingle(std::string option);
    engine::Future<void> submitMulti();

private:
    void build();
    void buildTextInput();
    void buildSingleSelect();
    void buildMultiSelect();
    void refresh();
    void restyle(const AppThemeData& theme);
    void toggleOption(const std::string& option, bool chosen);
    void onMount() override;

    ClarificationAnswerInputs inputs_;
    std::vector<std::string> selected_;
    bool submitting_ = false;
    bool refreshing_ = false;
    Gtk::Box body_;
    // The free-text field lives as long as the control: it keeps its text.
    Gtk::Entry field_;
    Gtk::Label note_;
    Gtk::Button send_;
    Gtk::Widget* sendIcon_ = nullptr;
    std::vector<Gtk::Button*> optionButtons_;
    struct Chip {
        std::string option;
        Gtk::ToggleButton* button;
        Gtk::Widget* check;
    };
    std::vector<Chip> chips_;
    Gtk::Button* submit_ = nullptr;
    Gtk::Box* submitRow_ = nullptr;
    engine::Subscription themeListener_;
};

// Holds the control of one question at a time: a new key gives a new, empty
// control; the same key hands the new inputs to the control already shown.
class ClarificationAnswerSlot : public Gtk::Box {
public:
    explicit ClarificationAnswerSlot(engine::Ref ref);
    void show(const std::string& key, ClarificationAnswerInputs inputs);
    ClarificationAnswerWidget* control() { return control_; }

private:
    engine::Ref ref_;
    std::optional<std::string> key_;
    ClarificationAnswerWidget* control_ = nullptr;
};

}  // namespace vondi
