#pragma once

// How the CAD and 3D viewer views drive their script page: a replaceable
// evaluator (the web view, or a recorder in tests) and one evaluation step
// that keeps the viewer's bearer token out of the log.

#include "engine/async/future.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace web_view {
class WebViewPlatform;
}

namespace quillory {

// The page controller of a viewer view: evaluates a script in its page.
class ViewerScriptEvaluator {
public:
    virtual ~ViewerScriptEvaluator() = default;
    // Fails when the page cannot run the script.
    virtual engine::Future<void> evaluate(std::string script) = 0;
};

// The evaluator of one web view of the web view client.
class WebViewScriptEvaluator : public ViewerScriptEvaluator {
public:
    WebViewScriptEvaluator(std::shared_ptr<web_view::WebViewPlatform> platform, int64_t viewId);
    engine::Future<void> evaluate(std::string script) override;

private:
    std::shared_ptr<web_view::WebViewPlatform> platform_;
    int64_t viewId_;
};

// text with every occurrence of the authorization value, and of the token it
// carries after "Bearer ", replaced by "[redacted]".
std::string redactAuthorization(std::string text, std::string_view authorization);

// Evaluates script in page; no page means the call is dropped. A failure is
// logged as viewName + ": failed to drive the viewer: " + the error with the
// authorization redacted, and gives false. The script itself is never logged.
engine::Future<bool> driveViewer(std::shared_ptr<ViewerScriptEvaluator> page, std::string script,
                                 std::string_view viewName, std::string authorization);

}  // namespace quillory
