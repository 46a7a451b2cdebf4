/*
 * Starts an agent run for an assessment and keeps the busy count and error text in the notifier's
 * state. A run checks for a signed-in user, raises the count, calls the agent service, and goes
 * through finish whether it succeeded or failed. Only then does it reload the trigger list or pass
 * the failure on.
 */
#include "app/services/providers/agent_operations_provider.h"

#include "app/services/providers/signed_in_user.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"

#include <exception>
#include <utility>

namespace quillory {

const engine::NotifierProvider<AgentOperationsController> agentOperationsProvider =
    engine::notifierProvider<AgentOperationsController>("agentOperationsProvider");

engine::Future<AssessmentRunDispatch> AgentOperationsController::runAssessmentInChat(
    std::string assessmentId, std::optional<vondi::ChatDeliverySelection> delivery, AgentRunRequest request) {
    // Keeps the controller alive while the coroutine waits on the service.
    auto self = shared_from_this();
    // Comes before the count is raised, so this early failure sets the error itself and does not
    // go through finish.
    if (!currentSignedInUser(ref())) {
        const std::string text = "User not authenticated";
        AgentOperationsState next = state();
        next.error = text;
        setState(std::move(next));
        throw vondi::StateError(text);
    }
    {
        AgentOperationsState next = state();
        // A count and not a flag, because runs may overlap: with two open, the first to end leaves
        // 1 and the state stays busy.
        ++next.runningOperations;
        next.error.reset();
        setState(std::move(next));
    }
    std::exception_ptr failure;
    AssessmentRunDispatch dispatch;
    try {
        std::shared_ptr<AgentService> service = co_await ref().read(agentServiceProvider.future());
        dispatch = co_await service->runAssessmentInChat(assessmentId, request.kind,
                                                         AssessmentRunOptions{.category = request.category,
                                                                              .customPrompt = request.customPrompt,
                                                                              .fileId = request.fileId,
                                                                              .delivery = delivery});
    } catch (...) {
        failure = std::current_exception();
    }
    // The state is settled before the failure goes on, so a caller that catches it no longer finds
    // this run counted.
    if (failure) {
        finish(vondi::errorText(failure));
        std::rethrow_exception(failure);
    }
    finish(std::nullopt);
    // The controller may have been disposed during the wait, and ref() is needed below.
    if (dispatch.isScheduled() && mounted()) {
        // The assessment's chat is keyed by its id; a list nobody shows has nothing to reload.
        if (ref().exists(vondi::goAgentTriggersControllerProvider(assessmentId))) {
            // Not waited for: the caller gets its dispatch without waiting for the list.
            engine::unawaited(ref().read(vondi::goAgentTriggersControllerProvider(assessmentId).notifier())->reload(true));
        }
    }
    co_return dispatch;
}

// Ends one run: lowers the count, never below zero, and sets or clears the error. Does nothing
// once the controller is unmounted.
void AgentOperationsController::finish(std::optional<std::string> error) {
    if (!mounted()) return;
    AgentOperationsState next = state();
    if (next.runningOperations > 0) --next.runningOperations;
    next.error = std::move(error);
    setState(std::move(next));
}

}  // namespace quillory
