#pragma once

// Edits one long text of a record, with an AI rewrite. It stores nothing:
// the final text goes to onSave and the host saves it.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace Gtk {
class Button;
class Label;
class Spinner;
class TextView;
}

namespace quillory {

struct EditTextDialogInputs {
    std::string title;
    std::string initialText;
    std::function<void(std::string)> onSave;
};

class EditTextDialog : public engine::ui::View<Gtk::Box> {
public:
    EditTextDialog(engine::Ref ref, EditTextDialogInputs inputs, std::function<void()> close, bool narrow = false);

    // Full screen below 768 px, else a card with the field 600 px wide.
    static void show(Gtk::Widget& context, engine::Ref ref, EditTextDialogInputs inputs);

    bool isRewriting() const { return rewriting_; }

private:
    engine::Future<void> rewriteWithAI();
    void refreshBusy();

    EditTextDialogInputs inputs_;
    std::function<void()> close_;
    bool rewriting_ = false;
    Gtk::TextView* field_ = nullptr;
    Gtk::Button* closeButton_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* rewrite_ = nullptr;
    Gtk::Label* rewriteLabel_ = nullptr;
    Gtk::Widget* rewriteIcon_ = nullptr;
    Gtk::Spinner* rewriteSpinner_ = nullptr;
    Gtk::Button* save_ = nullptr;
};

}  // namespace quillory
