#include "vondi_common/widgets/chat/chat_adapter_widgets.h"

#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/widgets/daily_oxa.h"

#include <gtkmm/object.h>

namespace vondi {

void installDefaultChatAdapterWidgets() {
    ChatAdapterWidgetDefaults defaults;
    defaults.emptyStateMascot = [](const engine::Ref& ref) -> Gtk::Widget* {
        return Gtk::manage(new DailyOxaAvatar(ref, 48));
    };
    installChatAdapterWidgetDefaults(defaults);
}

}  // namespace vondi
