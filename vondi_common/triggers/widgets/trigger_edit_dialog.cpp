#include "vondi_common/triggers/widgets/trigger_edit_dialog.h"

#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <memory>

namespace vondi {

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

void acceptDigitsOnly(Gtk::Widget& widget) {
    auto* entry = dynamic_cast<Gtk::Entry*>(&widget);
    if (!entry) return;
    entry->set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    entry->signal_insert_text().connect(
        [entry](const Glib::ustring& text, int*) {
            for (gunichar c : text) {
                if (c < '0' || c > '9') {
                    g_signal_stop_emission_by_name(entry->gobj(), "insert-text");
                    return;
                }
            }
        },
        false);
}

engine::Future<std::optional<TriggerEditResult>> showTriggerEditDialog(Gtk::Widget& context, std::string initialText,
                                                                       TriggerTimingMode mode,
                                                                       std::optional<AgentTriggerDelay> initialDelay) {
    const AgentTriggerDelay seed = initialDelay.value_or(AgentTriggerDelay{1, AgentTriggerDelayUnit::minutes});
    return showOverlayDialog<TriggerEditResult>(
        context,
        [&](std::function<void(std::optional<TriggerEditResult>)> complete) -> Gtk::Widget* {
            auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
            card->set_name("trigger_edit_dialog");
            card->get_style_context()->add_class("dialog-card");
            card->property_margin() = 20;
            card->set_size_request(420, -1);
            card->set_halign(Gtk::ALIGN_CENTER);
            card->set_valign(Gtk::ALIGN_CENTER);
            auto* title = Gtk::manage(new Gtk::Label("Edit trigger"));
            title->set_xalign(0);
            title->get_style_context()->add_class("title");
            card->pack_start(*title, Gtk::PACK_SHRINK);
            auto* messageLabel = Gtk::manage(new Gtk::Label("Message"));
            messageLabel->set_xalign(0);
            card->pack_start(*messageLabel, Gtk::PACK_SHRINK);
            auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
            scroll->set_min_content_height(96);
            auto* text = Gtk::manage(new Gtk::TextView());
            text->set_name("trigger_edit_message");
            text->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
            text->get_buffer()->set_text(initialText);
            scroll->add(*text);
            card->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
            Gtk::Entry* value = nullptr;
            Gtk::ComboBoxText* unit = nullptr;
            if (mode == TriggerTimingMode::delay) {
                auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
                value = Gtk::manage(new Gtk::Entry());
                value->set_name("trigger_edit_delay_value");
                value->set_placeholder_text("Delay");
                acceptDigitsOnly(*value);
                value->set_text(std::to_string(seed.value));
                unit = Gtk::manage(new Gtk::ComboBoxText());
                unit->set_name("trigger_edit_delay_unit");
                for (AgentTriggerDelayUnit u : {AgentTriggerDelayUnit(AgentTriggerDelayUnit::seconds), AgentTriggerDelayUnit(AgentTriggerDelayUnit::minutes), AgentTriggerDelayUnit(AgentTriggerDelayUnit::hours)}) {
                    unit->append(std::string(u.wireValue()), std::string(u.label()));
                }
                unit->set_active_id(std::string(seed.unit.wireValue()));
                row->pack_start(*value, Gtk::PACK_EXPAND_WIDGET);
                row->pack_start(*unit, Gtk::PACK_SHRINK);
                card->pack_start(*row, Gtk::PACK_SHRINK);
            }
            auto* error = Gtk::manage(new Gtk::Label());
            error->set_name("trigger_edit_error");
            error->set_xalign(0);
            error->get_style_context()->add_class("error");
            error->set_no_show_all(true);
            card->pack_start(*error, Gtk::PACK_SHRINK);
            auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            buttons->set_halign(Gtk::ALIGN_END);
            auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
            cancel->set_name("trigger_edit_cancel");
            auto* save = Gtk::manage(new Gtk::Button("Save"));
            save->set_name("trigger_edit_save");
            save->get_style_context()->add_class("suggested-action");
            buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
            buttons->pack_start(*save, Gtk::PACK_SHRINK);
            card->pack_start(*buttons, Gtk::PACK_SHRINK);
            cancel->signal_clicked().connect([complete] { complete(std::nullopt); });
            save->signal_clicked().connect([complete, text, value, unit, error] {
                TriggerEditResult result;
                result.message = trimmed(text->get_buffer()->get_text().raw());
                if (value) {
                    const std::optional<std::int64_t> n = parseWholeNumber(value->get_text().raw());
                    if (!n || *n < 1) {
                        error->set_text("Enter a whole number of at least 1.");
                        error->show();
                        return;
                    }
                    const auto chosen = AgentTriggerDelayUnit::fromWire(unit->get_active_id().raw());
                    result.delay = AgentTriggerDelay{*n, chosen.value_or(AgentTriggerDelayUnit::minutes)};
                }
                complete(std::move(result));
            });
            card->show_all();
            return card;
        },
        {.barrierLabel = "Edit trigger", .name = "trigger_edit_overlay"});
}

}  // namespace vondi
