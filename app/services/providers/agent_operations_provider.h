#pragma once

// Agent runs started from the assessment screens: one controller that marks
// a run busy, needs a signed-in user and keeps the last failure's text.

#include "app/services/api/agent_service.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"

#include <optional>
#include <string>

namespace quillory {

struct AgentOperationsState {
    // Runs started and not yet answered.
    int runningOperations = 0;
    std::optional<std::string> error;

    bool isBusy() const { return runningOperations > 0; }
};

// What a run asks for besides the assessment and its delivery.
struct AgentRunRequest {
    std::optional<std::string> category{};
    std::optional<std::string> customPrompt{};
    std::optional<std::string> fileId{};
    std::optional<std::string> kind{};
};

class AgentOperationsController : public engine::Notifier<AgentOperationsState> {
public:
    // Posts the run ("/go-api/assessment/<id>/run") with the delivery's
    // trigger. Fails with StateError "User not authenticated" when nobody is
    // signed in. A scheduled run reloads the assessment's trigger list. A
    // failure's text stays in the state, and the failure passes on.
    engine::Future<AssessmentRunDispatch> runAssessmentInChat(std::string assessmentId,
                                                              std::optional<vondi::ChatDeliverySelection> delivery,
                                                              AgentRunRequest request = {});

protected:
    AgentOperationsState build() override { return {}; }

private:
    void finish(std::optional<std::string> error);
};

// Kept for the container's life.
extern const engine::NotifierProvider<AgentOperationsController> agentOperationsProvider;

}  // namespace quillory
