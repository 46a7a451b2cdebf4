// The selected subagent's live stream: read-only, one at a time, opened after
// the frame that selected it and closed when the selection, its task or the
// panel goes. Its events add the subagent's parts and status.

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/chat/go_agent_rest_service_provider.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/floating_chat_panel_subagent.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace vondi {

using chat_selector::SubagentSessionEntry;

void FloatingChatPanel::syncSubagentStream(const SubagentSessionEntry* entry) {
    std::optional<std::pair<std::string, std::string>> wanted;
    if (entry) wanted.emplace(entry->subagentSessionId, entry->runtime.backgroundTaskId);
    if (wanted == streamedSubagent_) return;
    closeSubagentStream();
    if (!entry) return;
    streamedSubagent_ = wanted;
    std::weak_ptr<bool> alive = alive_;
    subagentStreamHook_ = afterFrame([this, alive, wanted, chosen = *entry] {
        if (!alive.lock() || streamedSubagent_ != wanted) return;
        spawn(openSubagentStream(chosen));
    });
}

void FloatingChatPanel::closeSubagentStream() {
    streamedSubagent_.reset();
    subagentStreamHook_ = {};
    // The subscription goes before the client, so no event of it lands after.
    subagentStreamEvents_ = {};
    if (subagentStream_) std::exchange(subagentStream_, nullptr)->dispose();
}

engine::Future<void> FloatingChatPanel::openSubagentStream(SubagentSessionEntry entry) {
    const std::weak_ptr<bool> alive = alive_;
    const std::pair<std::string, std::string> ids{entry.subagentSessionId, entry.runtime.backgroundTaskId};
    const std::string generation = chat_subagent::subagentGenerationKey(entry.runtime);
    auto stillWanted = [this, alive, ids] { return alive.lock() && streamedSubagent_ == ids; };
    std::shared_ptr<GoAgentSseService> stream;
    try {
        auto restFuture = read(goAgentRestServiceProvider.future());
        auto httpFuture = read(httpClientProvider.future());
        std::shared_ptr<GoAgentRestService> rest = co_await std::move(restFuture);
        std::shared_ptr<HttpClientWrapper> http = co_await std::move(httpFuture);
        // A stream already open for this selection came from an earlier
        // opening that waited on the providers across a round trip back to it.
        if (!stillWanted() || subagentStream_) co_return;
        const std::optional<std::string> mainId =
            args_.sessionKey.empty() ? std::nullopt : read(goAgentSessionIdProvider(args_.sessionKey));
        if (!mainId) throw std::runtime_error("the session has no server id yet");
        // Built from the REST base, so the token goes to its origin only.
        const std::string url = rest->getStreamUrl(ids.first, *mainId, /*readonly=*/true);
        stream = std::make_shared<GoAgentSseService>(std::move(http));
        subagentStream_ = stream;
        subagentStreamEvents_ = stream->events().listen([this, alive, ids, generation](const GoAgentEvent& event) {
            if (!alive.lock() || streamedSubagent_ != ids) return;
            handleSubagentStreamEvent(ids.first, generation, event);
        });
        co_await stream->connect(url);
    } catch (...) {
        logWarning("Failed to open subagent stream for " + ids.first + ": " + errorText(std::current_exception()));
        // It stays closed until the selection or the task changes.
        if (stream && stillWanted() && subagentStream_ == stream) stream->disconnect();
    }
}

void FloatingChatPanel::handleSubagentStreamEvent(const std::string& subagentSessionId,
                                                  const std::string& generationKey, const GoAgentEvent& event) {
    bool changed = false;
    const Json* diff = event.type == GoAgentEventType::runtimeSnapshot ? event.payload.get()
                       : event.type == GoAgentEventType::stateChanged  ? event.stateDiff.get()
                                                                       : nullptr;
    if (diff) {
        auto it = subagentStatusByGeneration_.find(generationKey);
        const std::optional<AgentStatus> recorded =
            it == subagentStatusByGeneration_.end() ? std::nullopt : std::optional<AgentStatus>(it->second);
        if (const std::optional<AgentStatus> status = chat_subagent::subagentStatusFromDiff(*diff, recorded)) {
            subagentStatusByGeneration_.insert_or_assign(generationKey, *status);
            changed = true;
        }
    }
    if (event.part) {
        if (std::optional<Part> part =
                chat_subagent::subagentPartFromEvent(*event.part, event.timestamp, subagentSessionId)) {
            std::vector<Part>& stored = subagentStoredParts_[subagentSessionId];
            stored = chat_subagent::appendSubagentParts(stored, {std::move(*part)});
            changed = true;
        }
    }
    // Several events within one frame make one update after it.
    if (changed) scheduleNewestEndRefresh();
}

}  // namespace vondi
