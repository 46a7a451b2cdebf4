#pragma once

// How the next chat message of a session goes out: the user's choice (one
// message only), the adapter's default, whether file indexing still runs,
// and the delivery that applies. Families keyed by the session key.

#include "engine/state/state.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"

#include <optional>
#include <string>

namespace vondi {

// None until a screen sets a choice; a sender clears it after using it.
class ChatDeliverySelectionController : public engine::Notifier<std::optional<ChatDeliverySelection>, std::string> {
public:
    void select(ChatDeliverySelection selection) { setState(std::move(selection)); }
    void clear() { setState(std::nullopt); }

protected:
    std::optional<ChatDeliverySelection> build(const std::string&) override { return std::nullopt; }
};

// Kept alive.
extern const engine::NotifierFamily<ChatDeliverySelectionController> chatDeliverySelectionControllerProvider;
// The adapter's default delivery; immediate when the key has no adapter.
extern const engine::ProviderFamily<ChatDeliverySelection, std::string> chatDefaultDeliveryProvider;
// Whether the adapter says file indexing is still running; false without an adapter.
extern const engine::ProviderFamily<bool, std::string> chatFileIndexPendingProvider;
// The choice, else the default; waiting for file indexing that is not
// running is sending now.
extern const engine::ProviderFamily<ChatDeliverySelection, std::string> effectiveChatDeliveryProvider;

}  // namespace vondi
