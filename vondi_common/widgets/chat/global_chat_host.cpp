#include "vondi_common/widgets/chat/global_chat_host.h"

#include "vondi_common/models/chat/chat_domain_adapter.h"

#include <glibmm/main.h>

#include <utility>

namespace vondi {

GlobalChatHost::GlobalChatHost(const engine::Ref& ref, std::function<bool()> tickersEnabled,
                               GlobalChatHostOptions options)
    : context_(ref.read(globalChatContextProvider.notifier())),
      tickersEnabled_(std::move(tickersEnabled)),
      options_(std::move(options)) {}

void GlobalChatHost::activate() { ++generation_; }

void GlobalChatHost::deactivate() {
    const std::optional<std::int64_t> lease = std::exchange(lease_, std::nullopt);
    ++generation_;
    if (!lease) return;
    std::weak_ptr<GlobalChatContext> context = context_;
    Glib::signal_idle().connect_once([context, lease] {
        if (auto live = context.lock()) live->release(*lease);
    });
}

void GlobalChatHost::withdraw() {
    const std::optional<std::int64_t> lease = std::exchange(lease_, std::nullopt);
    if (!lease) return;
    if (auto live = context_.lock()) live->release(*lease);
}

void GlobalChatHost::syncGlobalChat(std::shared_ptr<ChatDomainAdapter> adapter, bool hidden,
                                    std::optional<std::int64_t> generation) {
    if (generation && *generation != generation_) return;
    if (tickersEnabled_ && !tickersEnabled_()) {
        withdraw();
        return;
    }
    if (hidden || !adapter) {
        withdraw();
        return;
    }
    auto live = context_.lock();
    if (!live) return;
    std::string key = options_.sessionKeyFor ? options_.sessionKeyFor(*adapter) : adapter->sessionKey();
    lease_ = live->show(std::move(adapter), options_.mode, std::move(key), options_.hostedByShell);
}

void GlobalChatHost::hideGlobalChat(std::optional<std::int64_t> generation) {
    if (generation && *generation != generation_) return;
    if (tickersEnabled_ && !tickersEnabled_()) return;
    if (auto live = context_.lock()) live->hide();
}

}  // namespace vondi
