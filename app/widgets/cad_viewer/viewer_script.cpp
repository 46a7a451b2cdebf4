#include "app/widgets/cad_viewer/viewer_script.h"

#include "plugins/web_view/client/web_view.h"
#include "vondi_common/logging/app_logging_service.h"

#include <exception>
#include <utility>
#include <vector>

namespace quillory {

WebViewScriptEvaluator::WebViewScriptEvaluator(std::shared_ptr<web_view::WebViewPlatform> platform, int64_t viewId)
    : platform_(std::move(platform)), viewId_(viewId) {}

engine::Future<void> WebViewScriptEvaluator::evaluate(std::string script) {
    auto platform = platform_;
    co_await platform->evaluateJavascript(viewId_, std::move(script));
}

std::string redactAuthorization(std::string text, std::string_view authorization) {
    std::vector<std::string_view> secrets;
    if (!authorization.empty()) secrets.push_back(authorization);
    constexpr std::string_view kScheme = "Bearer ";
    if (authorization.size() > kScheme.size() && authorization.substr(0, kScheme.size()) == kScheme) {
        secrets.push_back(authorization.substr(kScheme.size()));
    }
    // The whole value first, so its token is not left behind the scheme word.
    for (std::string_view secret : secrets) {
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
            text.replace(at, secret.size(), "[redacted]");
            at += 10;
        }
    }
    return text;
}

engine::Future<bool> driveViewer(std::shared_ptr<ViewerScriptEvaluator> page, std::string script,
                                 std::string_view viewName, std::string authorization) {
    if (!page) co_return true;
    const std::string prefix = std::string(viewName) + ": failed to drive the viewer: ";
    std::string error;
    try {
        co_await page->evaluate(std::move(script));
        co_return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    vondi::logError(prefix + redactAuthorization(std::move(error), authorization));
    co_return false;
}

}  // namespace quillory
