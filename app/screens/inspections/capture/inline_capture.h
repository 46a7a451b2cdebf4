#pragma once

// The composer of one typed observation, in place above a section's entries:
// the kind, the free text with a preview of the reading it saves, the
// separate number fields, and Discard (or Cancel) and Save. It edits the
// draft both ways: typing sets the draft's texts, and a change of the draft
// shows in the fields.

#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Entry;
class Label;
class ScrolledWindow;
class TextView;
class ToggleButton;
}  // namespace Gtk

namespace vondi {
class DocThemeFollow;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

class CaptureDraft;

struct InlineCaptureInputs {
    std::shared_ptr<CaptureDraft> draft;
    // The draft edits an existing entry (Cancel rather than Discard).
    bool editing = false;
    std::function<void()> keep;
    std::function<void()> discard;
};

class InlineCapture : public engine::ui::View<Gtk::Box> {
public:
    InlineCapture(engine::Ref ref, InlineCaptureInputs inputs);
    ~InlineCapture() override;

    const std::shared_ptr<CaptureDraft>& draft() const { return inputs_.draft; }

protected:
    void onMount() override;

private:
    struct Segment {
        int kind;
        Gtk::ToggleButton* button;
    };
    struct NumberField {
        Gtk::Box* column;
        Gtk::Entry* entry;
    };

    void build();
    void bind();
    NumberField addNumberField(Gtk::Box& row, const char* name, const char* caption, bool signedDecimal);
    void refresh();
    void chooseKind(int kind);
    void restyle(const vondi::AppThemeData& theme);

    InlineCaptureInputs inputs_;
    Gtk::Label* title_ = nullptr;
    Gtk::Box* segments_ = nullptr;
    std::vector<Segment> segmentButtons_;
    Gtk::Label* textCaption_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::ScrolledWindow* textScroll_ = nullptr;
    Gtk::TextView* text_ = nullptr;
    Gtk::Label* preview_ = nullptr;
    Gtk::Box* fieldsRow_ = nullptr;
    NumberField value_{};
    NumberField unit_{};
    NumberField reference_{};
    Gtk::Button* fieldsToggle_ = nullptr;
    Gtk::Button* discard_ = nullptr;
    Gtk::Button* save_ = nullptr;
    std::vector<Gtk::Label*> captions_;
    // Set while the composer writes a draft's value into its own field.
    bool syncing_ = false;
    std::vector<engine::Subscription> draftListeners_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
