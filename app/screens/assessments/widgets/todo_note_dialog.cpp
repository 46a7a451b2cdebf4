/*
 * Asks the user for a required note in an overlay dialog and hands it back through a future. One
 * text buffer ties the parts together: the body edits it, its changed signal shows or hides the
 * hint and enables the confirm button, and the confirm click reads the note from it. Each way out
 * goes through the same complete callback, with the trimmed note on confirm and with nothing on
 * cancel or close. The caller therefore gets either no value or a note that isn't empty.
 */
#include "app/screens/assessments/widgets/todo_note_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

namespace {

constexpr int kLineHeight = 20;

// Both the confirm button's state and the returned note go through this, so the button is enabled
// for exactly the texts that can be returned.
std::string trimmed(Gtk::TextBuffer& buffer) {
    return std::string(vondi::trimWhitespace(buffer.get_text().raw()));
}

// The dialog's body: "About" when given, then the note field with its hint
// drawn over the empty field (the buffer itself stays empty) and its helper line.
class TodoNoteBody : public Gtk::Box {
public:
    TodoNoteBody(const std::string& about, const std::string& prompt, Glib::RefPtr<Gtk::TextBuffer> buffer)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {
        // Stays null when there is no about text, which is why the theme callback below checks it
        // before styling.
        Gtk::Label* aboutText = nullptr;
        if (!about.empty()) {
            aboutText = todoPlainLabel(about, "todo_note_about");
            pack_start(*Gtk::manage(new PaneField("About", 0, aboutText)), false, false);
        }
        view_ = Gtk::manage(new Gtk::TextView(buffer));
        view_->set_name("todo_note_field");
        view_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        // Tab moves the focus on to the buttons instead of typing a tab into the note.
        view_->set_accepts_tab(false);
        view_->set_left_margin(8);
        view_->set_right_margin(8);
        view_->set_top_margin(6);
        view_->set_bottom_margin(6);
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        // No sideways scrolling: the text wraps at the width of the field.
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        // The 12 matches the view's top and bottom margins of 6 each. The field starts at 3 * 20 +
        // 12 = 72 pixels, grows with the text up to 6 * 20 + 12 = 132, and scrolls from there on.
        scroller->set_min_content_height(3 * kLineHeight + 12);
        scroller->set_max_content_height(6 * kLineHeight + 12);
        // Without this the scroller would not ask for more height as the text grows, and the field
        // would not grow towards its maximum.
        scroller->set_propagate_natural_height(true);
        scroller->add(*view_);
        auto* frame = Gtk::manage(new vondi::DocBox());
        frame->set_name("todo_note_frame");
        frame->pack_start(*scroller, true, true);
        auto* overlay = Gtk::manage(new Gtk::Overlay());
        overlay->add(*frame);
        auto* hint = todoPlainLabel(prompt, "todo_note_hint");
        hint->set_valign(Gtk::ALIGN_START);
        hint->set_margin_start(10);
        hint->set_margin_top(7);
        overlay->add_overlay(*hint);
        // The hint lies on top of the text view; passing input through lets a click on it reach
        // the field and place the cursor.
        overlay->set_overlay_pass_through(*hint, true);
        // The buffer's own signal holds no reference to it.
        Gtk::TextBuffer* raw = buffer.get();
        // Counts raw characters, not trimmed ones. A single space hides the hint, while the
        // confirm button, which tests the trimmed text, stays disabled.
        buffer->signal_changed().connect([hint, raw] { hint->set_visible(raw->size() == 0); });
        auto* field = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        field->pack_start(*overlay, false, false);
        auto* helper = todoPlainLabel("Kept with the decision so others can see why.", "todo_note_helper");
        field->pack_start(*helper, false, false);
        pack_start(*Gtk::manage(new PaneField("Note (required)", 0, field)), false, false);
        follow_ = std::make_unique<vondi::DocThemeFollow>(
            *this, [aboutText, frame, hint, helper](const vondi::AppThemeData& theme) {
                const auto& scheme = theme.colorScheme;
                const auto& text = theme.textTheme;
                if (aboutText) vondi::setLabelTextStyle(*aboutText, text.bodyMedium, scheme.onSurface);
                frame->setLook({.border = scheme.outline, .borderWidth = 1, .radius = vondi::AppShape::xs});
                vondi::setLabelTextStyle(*hint, text.bodyMedium, scheme.onSurfaceVariant);
                vondi::setLabelTextStyle(*helper, text.bodySmall, scheme.onSurfaceVariant);
            });
    }

    Gtk::TextView& view() { return *view_; }

private:
    // Owned by the widget tree, not by this pointer; set in the constructor, so view() can be used
    // on any finished body.
    Gtk::TextView* view_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace

// A coroutine: the texts are taken by value so that its frame keeps them while the dialog is open.
// The context is only a reference, which the caller has to keep alive.
engine::Future<std::optional<std::string>> showTodoNoteDialog(Gtk::Widget& context, std::string typeLabel,
                                                              std::string about, std::string notePrompt,
                                                              char32_t typeIcon, std::string title,
                                                              PaneTone tone, std::string confirmLabel) {
    const Gtk::Widget* top = context.get_toplevel();
    // get_toplevel returns the topmost ancestor even when that isn't a window, so this checks for
    // a real one. Otherwise the height of the context widget stands in. Both sizes are read once,
    // before the dialog opens.
    const bool windowed = top && top->get_is_toplevel();
    const double width = BuildContextExtensions::screenWidth(context);
    const double height = windowed ? top->get_allocated_height() : context.get_allocated_height();
    // Created outside the builder so that the coroutine frame holds a reference until the dialog
    // has completed; the handlers below use plain pointers to it.
    auto buffer = Gtk::TextBuffer::create();
    // The builder captures by reference, which works because the locals and parameters live in the
    // suspended frame during the await.
    co_return co_await vondi::showOverlayDialog<std::string>(
        context,
        [&](std::function<void(std::optional<std::string>)> complete) -> Gtk::Widget* {
            auto* body = Gtk::manage(new TodoNoteBody(about, notePrompt, buffer));
            Gtk::TextView* view = &body->view();

            auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
            cancel->set_name("todo_note_cancel");
            cancel->get_style_context()->add_class("flat");
            cancel->signal_clicked().connect([complete] { complete(std::nullopt); });
            auto* confirm = Gtk::manage(new Gtk::Button(confirmLabel));
            confirm->set_name("todo_note_confirm");
            confirm->get_style_context()->add_class("suggested-action");
            // The buffer starts empty and has sent no changed signal yet, so the disabled state
            // has to be set by hand.
            confirm->set_sensitive(false);
            Gtk::TextBuffer* raw = buffer.get();
            buffer->signal_changed().connect([confirm, raw] { confirm->set_sensitive(!trimmed(*raw).empty()); });
            confirm->signal_clicked().connect([complete, raw] {
                std::string note = trimmed(*raw);
                // Checks again at the click, so an empty note is never passed on and can't be
                // confused with a cancel.
                if (!note.empty()) complete(std::move(note));
            });

            PaneDialogOptions options{.title = title,
                                      .body = body,
                                      .icon = typeIcon,
                                      .eyebrow = typeLabel,
                                      .tone = tone,
                                      .actions = {cancel, confirm},
                                      .maxWidth = 560,
                                      .scrollBody = true};
            auto* dialog = Gtk::manage(
                new PaneDialog(std::move(options), width, height, [complete] { complete(std::nullopt); }));
            dialog->set_name("todo_note_dialog");
            dialog->show_all();
            // The dialog isn't in the overlay yet at this point, so the focus is taken when the
            // view is mapped.
            view->signal_map().connect([view] { view->grab_focus(); });
            return dialog;
        },
        {.name = "todo_note_dialog_layer"});
}

}  // namespace quillory
