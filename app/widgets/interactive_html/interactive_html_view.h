#pragma once

// A whole HTML document in its own web view: scripts and network off, every
// navigation decided here. Jumps inside the document stay; a user's click on
// a web link opens outside; anything else is refused and no window is made.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace web_view {
class WebViewPlatform;
}

namespace quillory {

class InteractiveHtmlView : public engine::ui::View<Gtk::Box> {
public:
    // The document is sanitised before it is shown.
    InteractiveHtmlView(engine::Ref ref, std::string document);
    ~InteractiveHtmlView() override;

    const std::string& page() const { return page_; }

private:
    void onMount() override;
    engine::Future<void> createWebView();
    engine::Future<void> decide(int64_t requestId, std::string url, bool userGesture);

    std::string page_;
    std::shared_ptr<web_view::WebViewPlatform> platform_;
    std::optional<int64_t> viewId_;
    engine::Subscription events_;
};

}  // namespace quillory
