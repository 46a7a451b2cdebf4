#pragma once

// Sends a piece of text to the backend's rewrite endpoint and gives the
// rewritten text (the AI rewrite actions of the edit dialogs).

#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <chrono>
#include <functional>
#include <string>

namespace vondi {

class RewriteService {
public:
    using Progress = std::function<void(const std::string& status)>;
    static constexpr auto rewriteTimeout = std::chrono::seconds(60);

    // Bound to the calling screen's reference; the reference does not keep
    // the screen alive, and a call after the screen is gone fails.
    static engine::Future<RewriteService> withWidgetRef(engine::Ref ref);
    explicit RewriteService(engine::Ref ref);

    // A blank text comes back unchanged without a request. Failures are
    // logged and raised unchanged.
    engine::Future<std::string> rewriteText(std::string text, Progress progress);

private:
    engine::Ref ref_;
};

}  // namespace vondi
