#pragma once

// Runs the agent on an assessment inside an agent chat session: at once,
// after a delay, or once every file of the assessment has been indexed.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

struct AssessmentRunDispatch {
    std::string sessionId;
    std::optional<std::string> triggerId;

    bool isScheduled() const { return triggerId && !triggerId->empty(); }
    // "session_id" is a required text, "trigger_id" a text or none.
    static AssessmentRunDispatch fromJson(const vondi::Json& json);
};

struct AssessmentRunOptions {
    std::optional<std::string> category;
    std::optional<std::string> customPrompt;
    std::optional<std::string> fileId;
    std::optional<vondi::ChatDeliverySelection> delivery;
    // A fresh one is drawn when none is given.
    std::optional<std::string> requestId;
};

class AgentService {
public:
    explicit AgentService(std::shared_ptr<vondi::HttpClientWrapper> http);

    // A file-index run that the service answers 409 "already finished" is sent
    // again at once without its trigger, under the same request id. Every
    // failure is reported to the error handler, then rethrown.
    engine::Future<AssessmentRunDispatch> runAssessmentInChat(std::string assessmentId,
                                                              std::optional<std::string> kind,
                                                              AssessmentRunOptions options = {}) const;

    // The trigger of a delivery; none runs now.
    static std::optional<vondi::Json> runTriggerBody(const std::optional<vondi::ChatDeliverySelection>& delivery);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

// The state container's one AgentService, on its shared HTTP client. It
// watches that client, so a new client gives a new service.
extern const engine::FutureProvider<std::shared_ptr<AgentService>> agentServiceProvider;

}  // namespace quillory
