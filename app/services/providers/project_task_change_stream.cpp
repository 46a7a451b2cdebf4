/*
 * Keeps one event stream open for the bound project and reports line item changes to the owner.
 * Each bind gets its own Binding, which the connecting coroutine shares, so work still pending for
 * an earlier project sees that it was dropped and stops.
 */
#include "app/services/providers/project_task_change_stream.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <utility>

namespace quillory {

// One bind: dropped as a whole when the project changes or the owner goes.
struct ProjectTaskChangeStream::Binding {
    std::string projectId;
    ChangeCallback onChange;
    std::shared_ptr<vondi::GoAgentSseService> client;
    engine::Subscription events;
    bool dropped = false;

    // The flag goes up first, so callbacks and a suspended connect see it. Moving the client out
    // keeps a repeated drop from disposing it twice.
    void drop() {
        dropped = true;
        events.cancel();
        if (auto held = std::move(client)) held->dispose();
    }
};

ProjectTaskChangeStream::ProjectTaskChangeStream() : connected_(engine::makeReadyFuture()) {}

ProjectTaskChangeStream::~ProjectTaskChangeStream() { dispose(); }

void ProjectTaskChangeStream::bind(std::optional<std::string> projectId, ClientGetter getClient,
                                   ChangeCallback onChange) {
    // With an unchanged id the new callback is ignored as well, and the first one stays in use.
    if (disposed_ || projectId == projectId_) return;
    drop();
    projectId_ = std::move(projectId);
    if (!projectId_) return;
    binding_ = std::make_shared<Binding>();
    binding_->projectId = *projectId_;
    binding_->onChange = std::move(onChange);
    connected_ = connect(binding_, std::move(getClient));
}

engine::Future<void> ProjectTaskChangeStream::connect(std::shared_ptr<Binding> binding, ClientGetter getClient) {
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await getClient();
        // The project may have changed while the HTTP client was awaited; going on would open a
        // stream that nobody closes.
        if (binding->dropped) co_return;
        binding->client = std::make_shared<vondi::GoAgentSseService>(http);
        // The binding owns this subscription, so a strong pointer in the listener could keep the
        // binding alive in a cycle.
        std::weak_ptr<Binding> weak = binding;
        binding->events = binding->client->events().listen([weak](const vondi::GoAgentEvent& event) {
            auto held = weak.lock();
            if (!held || held->dropped || !event.entityChange) return;
            const auto& change = *event.entityChange;
            // An event that names no assessment is one of the project this stream follows.
            const bool ofProject = change.assessmentId.empty() || change.assessmentId == held->projectId;
            if (ofProject && change.entityType == "line_item" && held->onChange) held->onChange(held->projectId);
        });
        // drop() empties binding->client, so this copy keeps the service alive while its connect
        // is pending.
        auto client = binding->client;
        co_await client->connect(vondi::GoAgentRestService(http).getAssessmentStreamUrl(binding->projectId));
    } catch (...) {
        failure = std::current_exception();
    }
    // Errors after a drop are not logged, since closing the stream can itself end the attempt.
    if (failure && !binding->dropped) {
        vondi::logWarning("Project task stream failed for " + binding->projectId + ": " + vondi::errorText(failure));
    }
}

void ProjectTaskChangeStream::drop() {
    // binding_ is emptied before the teardown, so a nested call finds nothing left to drop.
    if (auto binding = std::move(binding_)) binding->drop();
}

void ProjectTaskChangeStream::dispose() {
    if (disposed_) return;
    disposed_ = true;
    drop();
    projectId_.reset();
}

}  // namespace quillory
