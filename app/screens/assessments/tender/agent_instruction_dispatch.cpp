#include "app/screens/assessments/tender/agent_instruction_dispatch.h"

#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/providers/run_delivery_provider.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr int kFewestLines = 3;
constexpr int kMostLines = 8;

std::string counterText(int count) {
    return std::to_string(count) + "/" + std::to_string(AgentInstructionDialog::kMaxCharacters);
}

bool blank(const std::string& text) { return vondi::trimWhitespace(text).empty(); }

// Cuts an insertion to the room left before it lands, so the buffer never
// holds more than the limit, whether typed or pasted.
void limitInsertion(GtkTextBuffer* buffer, GtkTextIter* where, const gchar* text, gint length, gpointer) {
    const glong room = AgentInstructionDialog::kMaxCharacters - gtk_text_buffer_get_char_count(buffer);
    const gsize bytes = length < 0 ? strlen(text) : gsize(length);
    const glong inserted = g_utf8_strlen(text, gssize(bytes));
    if (inserted <= room) return;
    g_signal_stop_emission_by_name(buffer, "insert-text");
    if (room <= 0) return;
    const gchar* end = g_utf8_offset_to_pointer(text, room);
    g_signal_handlers_block_matched(buffer, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, (gpointer)limitInsertion, nullptr);
    gtk_text_buffer_insert(buffer, where, text, gint(end - text));
    g_signal_handlers_unblock_matched(buffer, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, (gpointer)limitInsertion, nullptr);
}

}  // namespace

engine::Future<std::optional<std::string>> AgentInstructionDialog::show(Gtk::Widget& context) {
    const auto& theme = vondi::appThemeOf(context);
    const auto& scheme = theme.colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    card->set_name("agent_instruction_dialog_card");
    card->set_size_request(600, -1);
    auto* title = Gtk::manage(new Gtk::Label("Tell the agent what to do"));
    title->set_name("agent_instruction_title");
    title->set_xalign(0);
    title->set_margin_bottom(16);
    vondi::setLabelTextStyle(*title, theme.textTheme.headlineSmall, scheme.onSurface);
    card->pack_start(*title, false, false);
    auto* note = Gtk::manage(new Gtk::Label(
        "Indexing continues in the background and does not delay this instruction. If you selected a Message "
        "Trigger in chat, that selection still applies."));
    note->set_name("agent_instruction_note");
    note->set_xalign(0);
    note->set_line_wrap(true);
    note->set_max_width_chars(80);
    note->set_margin_bottom(12);
    vondi::setLabelTextStyle(*note, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
    card->pack_start(*note, false, false);

    // The buffer goes with the dialog's widgets when it closes.
    auto* field = Gtk::manage(new Gtk::TextView());
    field->set_name("agent_instruction_field");
    field->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    field->set_accepts_tab(false);
    for (auto set : {&Gtk::TextView::set_left_margin, &Gtk::TextView::set_right_margin,
                     &Gtk::TextView::set_top_margin, &Gtk::TextView::set_bottom_margin})
        (field->*set)(8);
    auto* hint = Gtk::manage(new Gtk::Label("e.g. price only the concrete package for now"));
    hint->set_name("agent_instruction_hint");
    hint->set_xalign(0);
    hint->set_valign(Gtk::ALIGN_START);
    hint->set_margin_start(10);
    hint->set_margin_top(8);
    vondi::setLabelTextStyle(*hint, theme.textTheme.bodyMedium, scheme.onSurfaceVariant);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    scroller->set_propagate_natural_height(true);
    const int lineHeight = field->create_pango_layout("Ag")->get_logical_extents().get_height() / PANGO_SCALE;
    scroller->set_min_content_height(lineHeight * kFewestLines + 16);
    scroller->set_max_content_height(lineHeight * kMostLines + 16);
    scroller->add(*field);
    // The hint lies over the empty field and goes with its first character.
    auto* fieldOverlay = Gtk::manage(new Gtk::Overlay());
    fieldOverlay->add(*scroller);
    fieldOverlay->add_overlay(*hint);
    fieldOverlay->set_overlay_pass_through(*hint, true);
    card->pack_start(*fieldOverlay, false, false);

    auto* counter = Gtk::manage(new Gtk::Label(counterText(0)));
    counter->set_name("agent_instruction_counter");
    counter->set_xalign(1);
    counter->set_margin_top(4);
    vondi::setLabelTextStyle(*counter, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
    card->pack_start(*counter, false, false);

    auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    actions->set_layout(Gtk::BUTTONBOX_END);
    actions->set_spacing(8);
    actions->set_margin_top(16);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("agent_instruction_cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    auto* send = Gtk::manage(new Gtk::Button("Send"));
    send->set_name("agent_instruction_send");
    send->get_style_context()->add_class("suggested-action");
    send->set_sensitive(false);
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*send, false, false);
    card->pack_start(*actions, false, false);

    auto buffer = field->get_buffer();
    g_signal_connect(buffer->gobj(), "insert-text", G_CALLBACK(limitInsertion), nullptr);
    buffer->signal_changed().connect([raw = buffer.get(), counter, send, hint] {
        const std::string text = raw->get_text();
        counter->set_text(counterText(raw->get_char_count()));
        hint->set_visible(text.empty());
        // Only a flip of the flag changes the button.
        const bool canSend = !blank(text);
        if (send->get_sensitive() != canSend) send->set_sensitive(canSend);
    });
    detail::styleDialogCard(context, *card, 16);

    auto result = openEntryDialog<std::string>(
        context, *card, {.name = "agent_instruction_dialog"}, [cancel, send, buffer](EntryClose<std::string> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            send->signal_clicked().connect([close, buffer] {
                const std::string text(vondi::trimWhitespace(std::string(buffer->get_text())));
                if (!text.empty()) close(text);
            });
        });
    field->grab_focus();
    return result;
}

bool agentInstructionConditionAlreadyMet(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const vondi::ApiException& e) {
        return e.status() == 409;
    } catch (const vondi::ApiError& e) {
        return e.code() == "HTTP_409";
    } catch (...) {
        return false;
    }
}

engine::Future<vondi::ChatDeliverySelection> dispatchAgentInstruction(engine::Ref ref, std::string assessmentId,
                                                                     std::string text) {
    const vondi::ChatDeliverySelection delivery =
        co_await ref.read(assessmentRunDeliveryProvider(assessmentId).future());
    auto session = ref.read(vondi::goAgentSessionControllerProvider(assessmentId).notifier());
    if (!session->state().session) co_await session->initSession();

    vondi::ChatDeliverySelection used = delivery;
    if (std::holds_alternative<vondi::ChatDeliveryImmediate>(delivery)) {
        co_await session->sendMessage(text);
    } else {
        const auto request =
            std::holds_alternative<vondi::ChatDeliveryDelay>(delivery)
                ? vondi::AgentTriggerCreateRequest::delayed(std::get<vondi::ChatDeliveryDelay>(delivery).delay,
                                                            session->buildOutgoingMessage(text))
                : vondi::AgentTriggerCreateRequest::assessmentFileIndexFinished(session->buildOutgoingMessage(text));
        // Held while the trigger is made: the list is dropped when nobody watches it.
        engine::ListenerHandle keep = ref.listen(vondi::goAgentTriggersControllerProvider(assessmentId), [](const auto&) {});
        auto triggers = ref.read(vondi::goAgentTriggersControllerProvider(assessmentId).notifier());
        std::exception_ptr failure;
        try {
            co_await triggers->create(request);
        } catch (...) {
            failure = std::current_exception();
        }
        keep.close();
        if (failure) {
            if (!std::holds_alternative<vondi::ChatDeliveryFileIndex>(delivery) ||
                !agentInstructionConditionAlreadyMet(failure))
                std::rethrow_exception(failure);
            // The text is the user's: only the assessment goes into the log.
            vondi::logInfo("Agent instruction: file indexing already finished, sending now",
                           vondi::Json::object({{"assessmentId", assessmentId}}));
            co_await session->sendMessage(text);
            used = vondi::ChatDeliveryImmediate{};
        }
    }
    ref.read(vondi::chatDeliverySelectionControllerProvider(assessmentId).notifier())->clear();
    co_return used;
}

}  // namespace quillory
