#include "vondi_common/providers/chat/chat_delivery_providers.h"

#include "vondi_common/providers/chat/chat_adapter_registry.h"

namespace vondi {

const engine::NotifierFamily<ChatDeliverySelectionController> chatDeliverySelectionControllerProvider =
    engine::notifierFamily<ChatDeliverySelectionController>("chatDeliverySelectionControllerProvider");

const engine::ProviderFamily<ChatDeliverySelection, std::string> chatDefaultDeliveryProvider =
    engine::providerFamily<std::string>("chatDefaultDeliveryProvider",
                                        [](engine::Ref& ref, const std::string& key) -> ChatDeliverySelection {
                                            auto adapter = ref.watch(chatAdapterRegistryProvider)->maybeAdapterFor(key);
                                            if (!adapter) return ChatDeliveryImmediate{};
                                            return adapter->defaultDelivery(ref);
                                        })
        .autoDispose();

const engine::ProviderFamily<bool, std::string> chatFileIndexPendingProvider =
    engine::providerFamily<std::string>("chatFileIndexPendingProvider",
                                        [](engine::Ref& ref, const std::string& key) {
                                            auto adapter = ref.watch(chatAdapterRegistryProvider)->maybeAdapterFor(key);
                                            return adapter ? adapter->eventTriggerPending(ref) : false;
                                        })
        .autoDispose();

const engine::ProviderFamily<ChatDeliverySelection, std::string> effectiveChatDeliveryProvider =
    engine::providerFamily<std::string>(
        "effectiveChatDeliveryProvider",
        [](engine::Ref& ref, const std::string& key) -> ChatDeliverySelection {
            auto choice = ref.watch(chatDeliverySelectionControllerProvider(key));
            ChatDeliverySelection delivery = choice ? *choice : ref.watch(chatDefaultDeliveryProvider(key));
            const bool pending = ref.watch(chatFileIndexPendingProvider(key));
            if (std::holds_alternative<ChatDeliveryFileIndex>(delivery) && !pending) return ChatDeliveryImmediate{};
            return delivery;
        })
        .autoDispose();

}  // namespace vondi
