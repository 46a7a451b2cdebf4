#pragma once

// The bearer token a viewer page (the CAD drawing, the 3D model) sends with
// its own requests: the viewer's web view may reach only its page's loopback
// origin and the REST base's, and the value is renewed five minutes before the
// token expires, or once when the viewer fails while it has expired. A new
// value reopens the page.

#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "app/widgets/viewer_host/viewer_origin_scope.h"
#include "vondi_common/api/http_client_wrapper.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class ViewerCredential : public std::enable_shared_from_this<ViewerCredential> {
public:
    // Gets "Bearer <token>" each time there is a new value.
    using HandOver = std::function<void(const std::string& authorization)>;

    // tokens: the signed-in client's token source; restBaseUrl: none for the configured one.
    ViewerCredential(vondi::TokenSource tokens, std::optional<std::string> restBaseUrl = std::nullopt);
    ~ViewerCredential();
    ViewerCredential(const ViewerCredential&) = delete;
    ViewerCredential& operator=(const ViewerCredential&) = delete;

    // Scopes view's web view (call it before the view has made one: before it
    // is shown, or while its page address is pending), reads the token and
    // hands its value over, then keeps it fresh. handOver gives the view its
    // new inputs; the new value reopens the page.
    engine::Future<void> attach(ViewerOriginScope& view, HandOver handOver);
    // The host's error callback calls this: renews once when the token has expired.
    void viewerFailed();

    const std::string& restOrigin() const { return restOrigin_; }
    const std::string& authorization() const { return authorization_; }

private:
    engine::Future<void> renew();
    void take(const std::string& token);

    vondi::TokenSource tokens_;
    std::string restOrigin_;
    HandOver handOver_;
    std::string token_;
    std::string authorization_;
    engine::Timer renewal_;
    bool renewedAfterError_ = false;
};

}  // namespace quillory
