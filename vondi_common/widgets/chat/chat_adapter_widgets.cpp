/*
 * Supplies the chat adapter with its default widgets and notices. installDefaultChatAdapterWidgets
 * fills a ChatAdapterWidgetDefaults with two widget factories and a notice function and hands it
 * over in one call. A notice looks for a toast layer above its context first, then for a snack bar
 * host; with neither above it, the message is dropped silently.
 */
#include "vondi_common/widgets/chat/chat_adapter_widgets.h"

#include "engine/ui/toast_layer.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/widgets/chat/speech_input_button.h"
#include "vondi_common/widgets/daily_oxa.h"

#include <gtkmm/object.h>
#include <gtkmm/widget.h>

#include <chrono>

namespace vondi {

namespace {

const char* toastClassOf(ChatNotifyLevel level) {
    switch (level) {
        case ChatNotifyLevel::success: return "toast-success";
        case ChatNotifyLevel::warning: return "toast-warning";
        case ChatNotifyLevel::error: return "toast-error";
        // Info leaves the switch and shares the final return, which also covers a value outside
        // the enum.
        case ChatNotifyLevel::info: break;
    }
    return "toast-info";
}

// The shell's toasts: 3 s (errors 5 s); a snack bar where no toast layer is above.
void showNotice(Gtk::Widget& context, ChatNotifyLevel level, const std::string& message) {
    const auto duration = level == ChatNotifyLevel::error ? std::chrono::seconds(5) : std::chrono::seconds(3);
    if (auto* layer = engine::ui::ToastLayer::of(context)) {
        engine::ui::Toast toast;
        toast.text = message;
        toast.duration = duration;
        toast.errorStyle = level == ChatNotifyLevel::error;
        // The level is captured by value, so the callback stays valid after showNotice has
        // returned.
        toast.decorate = [level](Gtk::Widget& widget) { widget.get_style_context()->add_class(toastClassOf(level)); };
        layer->show(std::move(toast));
        return;
    }
    if (auto* host = SnackBarHost::of(context)) {
        SnackBarRequest request;
        request.text = message;
        request.errorStyle = level == ChatNotifyLevel::error;
        request.duration = duration;
        request.persistent = false;
        request.actionLabel.clear();
        host->showSnackBar(request);
    }
}

}  // namespace

void installDefaultChatAdapterWidgets() {
    ChatAdapterWidgetDefaults defaults;
    defaults.emptyStateMascot = [](const engine::Ref& ref) -> Gtk::Widget* {
        // Managed, so the container that takes the avatar owns it; a caller must add it to one.
        return Gtk::manage(new DailyOxaAvatar(ref, 48));
    };
    defaults.speechInput = [](const engine::Ref& ref, bool enabled, ChatSpeechTextCallback onText) -> Gtk::Widget* {
        // The callback arrives by value and is moved on into the button.
        return Gtk::manage(new SpeechInputButton(ref, enabled, std::move(onText)));
    };
    defaults.notice = showNotice;
    installChatAdapterWidgetDefaults(defaults);
}

}  // namespace vondi
