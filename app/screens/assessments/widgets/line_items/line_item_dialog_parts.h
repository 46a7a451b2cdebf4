#pragma once

// The pieces the add and edit line-item dialogs are both made of: labelled
// fields with an error line, the AI rewrite button, the two dialog frames
// (full screen below 768 px, a 600 px card from there) and their opening.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/line_item_type.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class Button;
class ComboBoxText;
class Entry;
class Label;
class TextView;
class Widget;
}

namespace quillory::dialog_parts {

using ErrorLabels = std::map<std::string, Gtk::Label*>;

// The nine estimating types, in the order the dialogs offer them.
const std::vector<vondi::LineItemType>& estimatingTypes();

struct LabelledEntry {
    Gtk::Box* box = nullptr;
    Gtk::Entry* entry = nullptr;
    Gtk::Label* caption = nullptr;
    Gtk::Label* prefix = nullptr;  // empty and hidden until given a text
};
// name names the entry; its error line is name + "_error", its caption name + "_label".
LabelledEntry labelledEntry(const std::string& name, const std::string& label, const std::string& hint,
                            const std::string& suffix, ErrorLabels& errors);

struct LabelledCombo {
    Gtk::Box* box = nullptr;
    Gtk::ComboBoxText* combo = nullptr;
};
LabelledCombo labelledCombo(const std::string& name, const std::string& label, ErrorLabels& errors);

struct RewriteField {
    Gtk::Box* box = nullptr;
    Gtk::Entry* entry = nullptr;    // a one-line field
    Gtk::TextView* view = nullptr;  // a field of several lines
    Gtk::Button* rewrite = nullptr; // named name + "_rewrite"
};
RewriteField rewriteRow(const std::string& name, const std::string& label, const std::string& hint,
                        ErrorLabels& errors);
// hint, when given, shows (named name + "_hint") while the text is empty.
RewriteField rewriteArea(const std::string& name, const std::string& label, const std::string& hint, int lines,
                         ErrorLabels& errors);

// The whole text of a text view.
std::string viewText(Gtk::TextView& view);

// Money in the primary colour and bold when emphasised, else plain.
void emphasize(Gtk::Label& label, bool emphasised);
// The tinted panel of a cost preview.
void tintPanel(Gtk::Widget& panel);

// The AI rewrite of text, or none when it failed; a failure is logged as
// failureLog followed by the error when failureLog is given, else dropped.
engine::Future<std::optional<std::string>> rewriteText(engine::Ref ref, std::string text,
                                                       std::optional<std::string> failureLog);
// Puts text into whichever of the two the field has.
void replaceText(Gtk::Entry* entry, Gtk::TextView* view, const std::string& text);

// Shows message under the field named name, or hides the line for none.
void showError(ErrorLabels& errors, const std::string& name, const std::optional<std::string>& message);
// A progress circle in place of the sparkle while its own rewrite runs; disabled while any does.
void setRewriting(Gtk::Button& button, bool own, bool busy);
// Selects the entry whose text is text; none selected when there is none.
void selectText(Gtk::ComboBoxText& combo, const std::string& text);

struct FrameButtons {
    Gtk::Button* close = nullptr;  // only in the full-screen form
    Gtk::Button* cancel = nullptr;
    Gtk::Button* confirm = nullptr;
    Gtk::Label* confirmLabel = nullptr;
};
// Fills into with the title, the scrolling form and the actions; names are prefix + "_close",
// "_cancel", "_confirm" and "_title".
FrameButtons frame(Gtk::Box& into, const std::string& prefix, const std::string& title, const std::string& titleIcon,
                   Gtk::Widget& form, const std::string& confirm, const std::string& confirmIcon, bool narrow);

// Whether a dialog opened from context takes the full-screen form.
bool narrowFor(const Gtk::Widget& context);
// Opens the built dialog over the nearest dialog layer above context, inside
// the currency scope found there now; build gets the function that closes it
// and whether to take the full-screen form.
void openDialog(Gtk::Widget& context, const std::string& name,
                const std::function<Gtk::Widget*(std::function<void()> close, bool narrow)>& build);

}  // namespace quillory::dialog_parts
