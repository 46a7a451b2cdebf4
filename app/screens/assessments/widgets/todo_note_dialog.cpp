#include "app/screens/assessments/widgets/todo_note_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm.h>

namespace quillory {

namespace {

constexpr int kLineHeight = 20;

std::string trimmed(Gtk::TextBuffer& buffer) {
    return std::string(vondi::trimWhitespace(buffer.get_text().raw()));
}

// A placeholder drawn over the empty field: the buffer itself stays empty.
Gtk::Widget* noteField(Glib::RefPtr<Gtk::TextBuffer> buffer, const std::string& prompt, Gtk::TextView*& view) {
    view = Gtk::manage(new Gtk::TextView(buffer));
    view->set_name("todo_note_field");
    view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view->set_accepts_tab(false);
    view->set_left_margin(8);
    view->set_right_margin(8);
    view->set_top_margin(6);
    view->set_bottom_margin(6);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_min_content_height(3 * kLineHeight + 12);
    scroller->set_max_content_height(6 * kLineHeight + 12);
    scroller->set_propagate_natural_height(true);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    scroller->add(*view);
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    overlay->add(*scroller);
    auto* hint = todoPlainLabel(prompt, "todo_note_hint");
    hint->set_valign(Gtk::ALIGN_START);
    hint->set_margin_start(10);
    hint->set_margin_top(7);
    hint->get_style_context()->add_class("dim-label");
    overlay->add_overlay(*hint);
    overlay->set_overlay_pass_through(*hint, true);
    // The buffer's own signal holds no reference to it.
    Gtk::TextBuffer* raw = buffer.get();
    buffer->signal_changed().connect([hint, raw] { hint->set_visible(raw->size() == 0); });
    return overlay;
}

}  // namespace

engine::Future<std::optional<std::string>> showTodoNoteDialog(Gtk::Widget& context, std::string typeLabel,
                                                              std::string about, std::string notePrompt,
                                                              char32_t typeIcon, std::string title,
                                                              PaneTone tone, std::string confirmLabel) {
    const Gtk::Widget* top = context.get_toplevel();
    const bool windowed = top && top->get_is_toplevel();
    const double width = BuildContextExtensions::screenWidth(context);
    const double height = windowed ? top->get_allocated_height() : context.get_allocated_height();
    auto buffer = Gtk::TextBuffer::create();
    co_return co_await vondi::showOverlayDialog<std::string>(
        context,
        [&](std::function<void(std::optional<std::string>)> complete) -> Gtk::Widget* {
            auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
            if (!about.empty()) body->pack_start(*Gtk::manage(new PaneField("About", 0, todoPlainLabel(about, "todo_note_about"))), false, false);
            Gtk::TextView* view = nullptr;
            auto* field = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
            field->pack_start(*noteField(buffer, notePrompt, view), false, false);
            auto* helper = todoPlainLabel("Kept with the decision so others can see why.", "todo_note_helper");
            helper->get_style_context()->add_class("dim-label");
            field->pack_start(*helper, false, false);
            body->pack_start(*Gtk::manage(new PaneField("Note (required)", 0, field)), false, false);

            auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
            cancel->set_name("todo_note_cancel");
            cancel->get_style_context()->add_class("flat");
            cancel->signal_clicked().connect([complete] { complete(std::nullopt); });
            auto* confirm = Gtk::manage(new Gtk::Button(confirmLabel));
            confirm->set_name("todo_note_confirm");
            confirm->get_style_context()->add_class("suggested-action");
            confirm->set_sensitive(false);
            Gtk::TextBuffer* raw = buffer.get();
            buffer->signal_changed().connect([confirm, raw] { confirm->set_sensitive(!trimmed(*raw).empty()); });
            confirm->signal_clicked().connect([complete, raw] {
                std::string note = trimmed(*raw);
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
            view->signal_map().connect([view] { view->grab_focus(); });
            return dialog;
        },
        {.name = "todo_note_dialog_layer"});
}

}  // namespace quillory
