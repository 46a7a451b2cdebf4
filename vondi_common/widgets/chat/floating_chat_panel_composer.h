#pragma once

// The chat panel's composer widgets and their state, held by the panel. The
// composer's model (text, guards, history position) is the truth; the text
// buffer shows it.

#include "engine/async/future.h"
#include "engine/async/abort.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/ref.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"
#include "vondi_common/models/chat/agent_slash_command_entry.h"
#include "vondi_common/services/chat/inline_completion.h"
#include "vondi_common/services/chat/slash_commands.h"
#include "vondi_common/widgets/chat/floating_chat_panel_ghost.h"
#include "vondi_common/widgets/chat/floating_chat_panel_history.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

namespace engine::ui {
class VirtualList;
}  // namespace engine::ui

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
// The message trigger manager by default; an empty opener restores it.
void installChatTriggerManagerOpener(ChatTriggerManagerOpener opener);

// The completion shown as ghost text after the caret.
struct ChatActiveCompletion {
    std::string prefix;
    std::string suffix;
    std::string ghostText;
    std::int64_t completionLength = 0;
    Json features = Json::object();
    bool fromCache = false;
    std::int64_t latencyMs = 0;
    std::int64_t acceptedLength = 0;
    ChatActiveCompletion movedTo(const CaretSplit& split, std::string ghost) const {
        ChatActiveCompletion next = *this;
        next.prefix = split.before;
        next.suffix = split.after;
        next.ghostText = std::move(ghost);
        return next;
    }
};

// One completion telemetry event; lengths in characters of the texts given.
struct CompletionTelemetry {
    Json features = Json::object();
    InlineCompletionOutcome outcome = InlineCompletionOutcome::shown;
    std::string prefix;
    std::string suffix;
    std::int64_t completionLength = 0;
    std::int64_t acceptedLength = 0;
    bool fromCache = false;
    std::int64_t latencyMs = 0;
    std::optional<InlineCompletionGateReason> reason;
};

// The slash suggestion list: rows keyed by what they insert, kept and relabelled as the matches change.
struct ChatSlashListUi {
    Gtk::ScrolledWindow* scroller = nullptr;
    // A catalogue can hold hundreds of commands: only rows in view are built.
    engine::ui::VirtualList* list = nullptr;
    std::vector<AgentSlashCommandEntry> catalogue;
    std::vector<SlashAutocompleteMatch> matches;
    int selection = 0;
    bool visible = false;
    // The scroll animation to the highlight.
    double scrollFrom = 0;
    double scrollTo = 0;
    engine::Duration scrollStartedAt{0};
    std::shared_ptr<int> scrollTicker;
    engine::Subscription scrollHook;
    engine::ListenerHandle catalogueListener;
};

struct ChatCompletionUi {
    std::optional<ChatActiveCompletion> active;
    // The ghost as the buffer shows it.
    std::unique_ptr<ChatGhostBuffer> ghost;
    std::unique_ptr<engine::Timer> debounce;
    std::int64_t requestId = 0;
    std::unique_ptr<engine::AbortController> abort;
    InlineCompletionCache cache;
    std::string suggestionContext;
    std::optional<std::string> contextKey;
    std::optional<CaretSplit> lastAcceptedSplit;
    InlineCompletionGate gate;
    std::optional<engine::Duration> lastSuppressionReportAt;
    std::int64_t suppressionsRepresented = 0;
    std::string openingSuggestion;
    engine::ListenerHandle openingListener;
    std::string openingListenKey;
    Gtk::Widget* tabChip = nullptr;
    engine::Subscription contextHook;
};

// The input row's width under which the composer uses its menu layout.
inline constexpr double kComposerNarrowWidth = 420;

struct ChatComposerUi {
    Gtk::Box* readonly = nullptr;
    Gtk::Box* planStrip = nullptr;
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
    // What the hint and its key cap last showed.
    std::string hintRevision;
    const void* chipsAdapter = nullptr;
    bool narrow = false;
    bool speechEnabled = false;
    bool hasInputText = false;
    bool isSettingInputText = false;
    bool isUpdatingGhostText = false;
    // A whole-text write in progress: its intermediate changes are not the user's.
    bool quietTextChange = false;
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
    ChatSlashListUi slash;
    ChatCompletionUi completion;
};

}  // namespace vondi
