#pragma once

// The chat panel's composer widgets and their state, held by the panel. The
// composer's model (text, guards, history position) is the truth; the text
// buffer shows it.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"
#include "vondi_common/services/chat/inline_completion.h"
#include "vondi_common/widgets/chat/floating_chat_panel_history.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

typedef struct _GdkPixbuf GdkPixbuf;

namespace Gtk {
class Box;
class Button;
class FlowBox;
class Label;
class Overlay;
class ScrolledWindow;
class TextView;
class Widget;
}  // namespace Gtk

namespace vondi {

// What the message trigger manager is given and gives back: the delivery the
// user chose, or none when it was closed without one.
struct ChatTriggerManagerRequest {
    ChatDeliverySelection effectiveDelivery;
    bool questionPending = false;
    std::string sessionKey;
};
using ChatTriggerManagerOpener = std::function<engine::Future<std::optional<ChatDeliverySelection>>(
    Gtk::Widget& context, ChatTriggerManagerRequest request)>;
// Until the manager is installed, it opens nothing and returns none.
void installChatTriggerManagerOpener(ChatTriggerManagerOpener opener);

// The input row's width under which the composer uses its menu layout.
inline constexpr double kComposerNarrowWidth = 420;

struct ChatComposerUi {
    Gtk::Box* readonly = nullptr;
    Gtk::Box* aboveInput = nullptr;
    Gtk::Box* bar = nullptr;
    Gtk::FlowBox* contextChips = nullptr;
    Gtk::FlowBox* attachmentChips = nullptr;
    Gtk::Box* deliveryRow = nullptr;
    Gtk::Box* drafts = nullptr;
    Gtk::Box* compactionRow = nullptr;
    Gtk::Box* inputRow = nullptr;
    Gtk::Box* leading = nullptr;
    Gtk::Box* inputSlot = nullptr;
    Gtk::Box* actions = nullptr;
    Gtk::Overlay* textArea = nullptr;
    Gtk::ScrolledWindow* textScroller = nullptr;
    Gtk::TextView* textView = nullptr;
    Gtk::Label* hint = nullptr;
    Gtk::Widget* speechInput = nullptr;
    Gtk::Widget* menuButton = nullptr;

    std::string revision;
    const void* chipsAdapter = nullptr;
    bool narrow = false;
    bool speechEnabled = false;
    bool hasInputText = false;
    bool isSettingInputText = false;
    bool isUpdatingGhostText = false;
    // An input method is composing: its keys (Enter, arrows, Escape) are its own.
    bool preediting = false;
    std::string lastInputText;
    chat_composer::MessageHistoryNavigation history;
    TypingRateTracker typingRate;
    std::set<unsigned> heldKeys;
    std::int64_t compactionRequestId = 0;
    std::map<std::string, std::shared_ptr<GdkPixbuf>> thumbnails;
    std::set<std::string> thumbnailsDecoding;
    engine::Subscription menu;
    engine::Subscription layoutHook;
};

}  // namespace vondi
