#include "app/screens/assessments/widgets/edit_text_dialog.h"

#include "app/screens/assessments/widgets/line_items/line_item_dialog_parts.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/text.h"

#include <gtkmm.h>

#include <utility>

namespace quillory {

namespace {
constexpr int kMinimumLines = 15;
}

EditTextDialog::EditTextDialog(engine::Ref ref, EditTextDialogInputs inputs, std::function<void()> close, bool narrow)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12), inputs_(std::move(inputs)), close_(std::move(close)) {
    set_name("edit_text_dialog");
    auto* form = Gtk::manage(new Gtk::Overlay());
    field_ = Gtk::manage(new Gtk::TextView());
    field_->set_name("edit_text_field");
    field_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    field_->set_left_margin(12);
    field_->set_right_margin(12);
    field_->set_top_margin(12);
    field_->set_bottom_margin(12);
    field_->get_buffer()->set_text(inputs_.initialText);
    // At least the minimum lines high; it grows with its text and the frame scrolls.
    Pango::FontMetrics metrics = field_->get_pango_context()->get_metrics(field_->get_style_context()->get_font());
    const int lineHeight = (metrics.get_ascent() + metrics.get_descent()) / PANGO_SCALE;
    field_->set_size_request(-1, lineHeight * kMinimumLines + 24);
    auto* hint = Gtk::manage(new Gtk::Label("Enter text..."));
    hint->set_name("edit_text_hint");
    hint->set_halign(Gtk::ALIGN_START);
    hint->set_valign(Gtk::ALIGN_START);
    hint->set_margin_start(14);
    hint->set_margin_top(12);
    hint->set_sensitive(false);
    hint->set_no_show_all(true);
    hint->set_visible(inputs_.initialText.empty());
    field_->get_buffer()->signal_changed().connect(
        [this, hint] { hint->set_visible(field_->get_buffer()->size() == 0); });
    form->add(*field_);
    form->add_overlay(*hint);
    form->set_overlay_pass_through(*hint, true);
    auto* framed = Gtk::manage(new Gtk::Frame());
    framed->add(*form);
    if (narrow) framed->set_margin_start(16), framed->set_margin_end(16), framed->set_margin_top(16);

    const bool description = inputs_.title.find("Description") != std::string::npos;
    const char* glyph = description ? "description" : "notes";
    auto actions = dialog_parts::frame(*this, "edit_text", inputs_.title, glyph, *framed, "Save Changes", "", narrow);
    // The title row leads the frame, its icon just before the title: named by its glyph.
    if (auto* head = dynamic_cast<Gtk::Box*>(get_children().front())) {
        auto parts = head->get_children();
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (parts[i]->get_name() == "edit_text_title") parts[i - 1]->set_name(std::string("edit_text_icon_") + glyph);
        }
    }
    closeButton_ = actions.close;
    cancel_ = actions.cancel;
    save_ = actions.confirm;

    rewrite_ = Gtk::manage(new Gtk::Button());
    rewrite_->set_name("edit_text_rewrite");
    auto* rewriteBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    rewriteIcon_ = Gtk::manage(Glib::wrap(vondi::materialIcon("auto_awesome", 18)));
    rewriteSpinner_ = Gtk::manage(new Gtk::Spinner());
    rewriteSpinner_->set_name("edit_text_rewrite_spinner");
    rewriteSpinner_->set_size_request(16, 16);
    rewriteSpinner_->set_no_show_all(true);
    rewriteLabel_ = Gtk::manage(new Gtk::Label("Rewrite by AI"));
    rewriteLabel_->set_name("edit_text_rewrite_label");
    rewriteBox->pack_start(*rewriteIcon_, false, false);
    rewriteBox->pack_start(*rewriteSpinner_, false, false);
    rewriteBox->pack_start(*rewriteLabel_, false, false);
    rewrite_->add(*rewriteBox);
    // Between "Cancel" and "Save Changes".
    auto* row = static_cast<Gtk::ButtonBox*>(cancel_->get_parent());
    row->pack_start(*rewrite_, false, false);
    row->reorder_child(*rewrite_, 1);

    cancel_->signal_clicked().connect([this] { close_(); });
    if (closeButton_) closeButton_->signal_clicked().connect([this] { close_(); });
    save_->signal_clicked().connect([this] {
        if (rewriting_) return;
        auto onSave = inputs_.onSave;
        auto text = dialog_parts::viewText(*field_);
        auto close = close_;
        if (onSave) onSave(std::move(text));
        close();
    });
    rewrite_->signal_clicked().connect([this] { spawn(rewriteWithAI()); });
    refreshBusy();
}

void EditTextDialog::refreshBusy() {
    field_->set_sensitive(!rewriting_);
    cancel_->set_sensitive(!rewriting_);
    if (closeButton_) closeButton_->set_sensitive(!rewriting_);
    rewrite_->set_sensitive(!rewriting_);
    save_->set_sensitive(!rewriting_);
    rewriteLabel_->set_text(rewriting_ ? "Rewriting..." : "Rewrite by AI");
    rewriteIcon_->set_visible(!rewriting_);
    rewriteSpinner_->set_visible(rewriting_);
    if (rewriting_) rewriteSpinner_->start(); else rewriteSpinner_->stop();
}

engine::Future<void> EditTextDialog::rewriteWithAI() {
    if (rewriting_) co_return;
    const std::string text = dialog_parts::viewText(*field_);
    if (vondi::trimWhitespace(text).empty()) co_return;
    rewriting_ = true;
    refreshBusy();
    // The service logs its own failure; nothing is shown.
    auto result = co_await dialog_parts::rewriteText(ref(), text, std::nullopt);
    // Only reached while the dialog is open: its task scope ends with it.
    if (result) field_->get_buffer()->set_text(*result);
    rewriting_ = false;
    refreshBusy();
}

void EditTextDialog::show(Gtk::Widget& context, engine::Ref ref, EditTextDialogInputs inputs) {
    dialog_parts::openDialog(context, "edit_text", [&](std::function<void()> close, bool narrow) -> Gtk::Widget* {
        return Gtk::manage(new EditTextDialog(std::move(ref), std::move(inputs), std::move(close), narrow));
    });
}

}  // namespace quillory
