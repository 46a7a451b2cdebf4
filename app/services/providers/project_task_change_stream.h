#pragma once

// Follows one project's agent event stream on behalf of its owner and calls
// back when a line item (a task) of that project changes.

#include "engine/async/future.h"
#include "engine/async/subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class GoAgentSseService;
class HttpClientWrapper;
}  // namespace vondi

namespace quillory {

class ProjectTaskChangeStream {
public:
    using ClientGetter = std::function<engine::Future<std::shared_ptr<vondi::HttpClientWrapper>>()>;
    using ChangeCallback = std::function<void(const std::string& projectId)>;

    ProjectTaskChangeStream();
    ~ProjectTaskChangeStream();
    ProjectTaskChangeStream(const ProjectTaskChangeStream&) = delete;
    ProjectTaskChangeStream& operator=(const ProjectTaskChangeStream&) = delete;

    // Follows projectId's stream (none stops following). A call with the
    // current id, or after dispose, does nothing. Connection failures are
    // logged as warnings, never raised.
    void bind(std::optional<std::string> projectId, ClientGetter getClient, ChangeCallback onChange);
    void dispose();

    const std::optional<std::string>& projectId() const { return projectId_; }
    // Completes when the current bind's connection attempt has ended.
    const engine::Future<void>& connected() const { return connected_; }

private:
    struct Binding;
    engine::Future<void> connect(std::shared_ptr<Binding> binding, ClientGetter getClient);
    void drop();

    std::optional<std::string> projectId_;
    std::shared_ptr<Binding> binding_;
    engine::Future<void> connected_;
    bool disposed_ = false;
};

}  // namespace quillory
