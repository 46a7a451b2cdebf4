#include "app/screens/assessments/widgets/run_detection_prompt_dialog.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr int kVisibleLines = 8;

std::string counterText(int length) {
    return std::to_string(length) + "/" + std::to_string(RunDetectionPromptDialog::kMaxLength);
}

// Characters, not bytes: the limit is on what the user typed. Cut once the
// insertion that went over has finished: the buffer is not to be changed
// from inside its own change.
void limitLength(Gtk::TextBuffer* raw) {
    if (raw->get_char_count() <= RunDetectionPromptDialog::kMaxLength) return;
    raw->reference();
    Glib::signal_idle().connect_once([buffer = Glib::RefPtr<Gtk::TextBuffer>(raw)] {
        if (buffer->get_char_count() <= RunDetectionPromptDialog::kMaxLength) return;
        buffer->erase(buffer->get_iter_at_offset(RunDetectionPromptDialog::kMaxLength), buffer->end());
    });
}

}  // namespace

engine::Future<std::optional<std::string>> RunDetectionPromptDialog::show(Gtk::Widget& context) {
    const auto& scheme = vondi::appThemeOf(context).colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    auto* title = Gtk::manage(new Gtk::Label("What would you like to do?"));
    title->set_name("detection-prompt-title");
    title->set_xalign(0);
    setLabelStyle(*title, 20, PANGO_WEIGHT_BOLD, scheme.onSurface);
    card->pack_start(*title, false, false);

    // The buffer goes with the dialog's widgets when it closes.
    auto* field = Gtk::manage(new Gtk::TextView());
    field->set_name("detection-prompt-field");
    field->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    field->set_left_margin(8);
    field->set_right_margin(8);
    field->set_top_margin(8);
    field->set_bottom_margin(8);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    scroller->set_size_request(600, -1);
    scroller->set_propagate_natural_height(true);
    const int lineHeight = field->create_pango_layout("Ag")->get_logical_extents().get_height() / PANGO_SCALE;
    scroller->set_min_content_height(lineHeight + 16);
    scroller->set_max_content_height(lineHeight * kVisibleLines + 16);
    scroller->add(*field);
    card->pack_start(*scroller, false, false);

    auto* counter = Gtk::manage(new Gtk::Label(counterText(0)));
    counter->set_name("detection-prompt-counter");
    counter->set_xalign(1);
    card->pack_start(*counter, false, false);
    auto buffer = field->get_buffer();
    buffer->signal_changed().connect([raw = buffer.get(), counter] {
        limitLength(raw);
        counter->set_text(counterText(std::min(raw->get_char_count(), kMaxLength)));
    });

    auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    actions->set_layout(Gtk::BUTTONBOX_END);
    actions->set_spacing(8);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("detection-prompt-cancel");
    auto* run = Gtk::manage(new Gtk::Button("Run"));
    run->set_name("detection-prompt-run");
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*run, false, false);
    card->pack_start(*actions, false, false);
    detail::styleDialogCard(context, *card, 16);

    auto result = openEntryDialog<std::string>(
        context, *card, {.name = "detection-prompt-dialog"}, [cancel, run, buffer](EntryClose<std::string> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            run->signal_clicked().connect([close, buffer] {
                close(std::string(vondi::trimWhitespace(std::string(buffer->get_text()))));
            });
        });
    field->grab_focus();
    return result;
}

}  // namespace quillory
