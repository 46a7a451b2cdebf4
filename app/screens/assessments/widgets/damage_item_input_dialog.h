#pragma once

// The damage-item form, in create mode (for a box just drawn on the photo)
// or in edit mode (for an existing item), and the question before deleting
// one. The form never closes itself: its two callbacks are the way out, and
// show() closes it in them. On desktop both cards fade in and out over 300 ms.

#include "app/screens/assessments/handlers/data_converter.h"
#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/ui/view.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class ComboBox;
class Entry;
class Label;
class Widget;
class Window;
}  // namespace Gtk

namespace quillory {

class MarkdownRichEditor;
class MarkdownRichEditorController;

// What the form hands over.
struct DamageItemData {
    std::string name;         // trimmed, never empty
    std::string description;  // markdown, trimmed, never empty
    vondi::DamageType damageType = vondi::DamageType::impact;
    std::optional<vondi::DamageCause> damageCause;
    std::string severity;                  // one of kDamageSeverities
    std::optional<std::string> materials;  // trimmed; none when empty
    std::optional<vondi::PolicyPayoutType> policyPayoutType;
};

inline const std::array<const char*, 4> kDamageSeverities = {"Low", "Medium", "High", "Critical"};

// A stored severity when it is exactly one of the four, else "Medium".
std::string damageSeverityOption(const std::optional<std::string>& stored);
// "Area: 25.5% × 20.0%" for the box 10, 20, 35.5, 40.
std::string damageAreaText(const std::vector<double>& box);
// The menu's label of each cause.
std::string damageCauseLabel(vondi::DamageCause cause);

// A value that runs from 0 to 1 and back over a fixed time on the clock,
// painted on the frame clock (the card's opacity). reverse() goes back from
// where it is; its completion runs the last callback given.
class CardAnimation {
public:
    CardAnimation(Gtk::Widget& card, engine::Duration duration);
    ~CardAnimation();
    CardAnimation(const CardAnimation&) = delete;
    CardAnimation& operator=(const CardAnimation&) = delete;

    void forward();
    void reverse(std::function<void()> done);
    double value() const;
    bool reversing() const { return direction_ < 0; }

private:
    void paint();

    Gtk::Widget& card_;
    engine::Duration duration_;
    double from_ = 0;
    int direction_ = 0;
    engine::Duration startedAt_{};
    engine::Timer finish_;
    std::function<void()> done_;
    unsigned tick_ = 0;
    double painted_ = -1;
};

// Key-downs of a window while a dialog is up, before its focus widget sees
// them: a press of a key already held is a repeat, on which the dialog does
// not act; held keys are forgotten when the window loses the focus.
class DialogKeys {
public:
    // onKeyDown says whether the key is handled; on a repeat it acts on nothing
    // and says whether the key is still the dialog's (else the focus widget gets it).
    using Handler = std::function<bool(unsigned keyval, Gtk::Widget* focus, bool repeat)>;
    explicit DialogKeys(Handler onKeyDown);
    ~DialogKeys();
    DialogKeys(const DialogKeys&) = delete;
    DialogKeys& operator=(const DialogKeys&) = delete;

    void attach(Gtk::Window& window);

private:
    struct Connections;
    Handler onKeyDown_;
    std::set<unsigned> held_;
    std::unique_ptr<Connections> connections_;
};

class DamageItemInputDialog : public engine::ui::View<Gtk::Box> {
public:
    struct Options {
        // Create mode: the box drawn on the photo, in percent.
        std::optional<std::vector<double>> boundingBox;
        // Edit mode: the item whose values the form starts from.
        vondi::DamageItemPtr damageItem;
        std::function<void()> onCancel;
        std::function<void(DamageItemData)> onConfirm;
        // Where the rewrite service is read: the screen's Ref (an empty one fails the rewrite, logged).
        engine::Ref ref;
    };

    DamageItemInputDialog(Options options, bool mobile);
    ~DamageItemInputDialog() override;

    // Opens the form over context (a tap outside does not close it); confirm
    // and cancel close it. What was entered, or none when cancelled or when
    // the screen went.
    static engine::Future<std::optional<DamageItemData>> show(Gtk::Widget& context, Options options);

    bool rewriting() const { return rewritingName_ || rewritingDescription_; }
    bool mobile() const { return mobile_; }
    MarkdownRichEditorController& descriptionController() const { return *description_; }

    void handleConfirm();
    void handleCancel();

private:
    void onMount() override;
    Gtk::Widget* buildHeader();
    Gtk::Widget* buildFormFields();
    Gtk::Widget* buildAreaBadge() const;
    Gtk::Widget* buildActionButtons();
    bool handleKeyEvent(unsigned keyval, Gtk::Widget* focus, bool repeat);
    engine::Future<void> rewriteName();
    engine::Future<void> rewriteDescription();
    engine::Future<void> rewriteField(bool description);
    void showRewriting();
    // The callback runs once: at once on mobile, after the exit animation on desktop.
    void finish(std::function<void()> callback);

    Options options_;
    bool mobile_ = false;
    bool editing_ = false;
    bool rewritingName_ = false;
    bool rewritingDescription_ = false;
    bool finished_ = false;
    std::unique_ptr<MarkdownRichEditorController> description_;
    Gtk::Entry* name_ = nullptr;
    Gtk::Label* nameError_ = nullptr;
    Gtk::Entry* materials_ = nullptr;
    Gtk::ComboBox* type_ = nullptr;
    Gtk::ComboBox* cause_ = nullptr;
    Gtk::ComboBox* severity_ = nullptr;
    Gtk::ComboBox* payout_ = nullptr;
    MarkdownRichEditor* editor_ = nullptr;
    Gtk::Button* rewriteNameButton_ = nullptr;
    Gtk::Button* rewriteDescriptionButton_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* confirm_ = nullptr;
    std::unique_ptr<CardAnimation> animation_;
    DialogKeys keys_;
};

class DeleteDamageItemDialog : public engine::ui::View<Gtk::Box> {
public:
    // close closes the dialog; it runs before either callback.
    DeleteDamageItemDialog(engine::Ref ref, DamageTag tag, std::function<void()> onCancel,
                           std::function<void()> onConfirm, std::function<void()> close);
    ~DeleteDamageItemDialog() override;

    // Asks about the tag's item over context (a tap outside does not close
    // it). Either answer first closes the dialog, then calls its action.
    // Completes once the dialog has closed and the action was called.
    static engine::Future<void> show(Gtk::Widget& context, engine::Ref ref, DamageTag tag,
                                     std::function<void()> onCancel, std::function<void()> onConfirm);

    void handleConfirm();
    void handleCancel();
    bool deleting() const { return deleting_; }

private:
    void onMount() override;

    DamageTag tag_;
    std::function<void()> onCancel_;
    std::function<void()> onConfirm_;
    std::function<void()> close_;
    bool deleting_ = false;
    bool cancelling_ = false;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* delete_ = nullptr;
    std::unique_ptr<CardAnimation> animation_;
    DialogKeys keys_;
};

}  // namespace quillory
