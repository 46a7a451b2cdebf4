#pragma once

// What the share dialog's "Done" and e-mail steps ask of the views inside it:
// commit the people still pending, reload the members. Views register their
// callbacks on the nearest controller and clear only their own.

#include "engine/async/future.h"

#include <functional>
#include <memory>

namespace Gtk {
class Widget;
}

namespace vondi {

class ShareCommitController : public std::enable_shared_from_this<ShareCommitController> {
public:
    // Handlers are held by pointer so an owner clears only the one it set.
    using CommitHandler = std::shared_ptr<const std::function<engine::Future<bool>()>>;
    using ReloadHandler = std::shared_ptr<const std::function<engine::Future<void>()>>;

    void setCommitHandler(CommitHandler handler) { commitHandler_ = std::move(handler); }
    void unregisterCommit(const CommitHandler& handler);
    void setReloadHandler(ReloadHandler handler) { reloadHandler_ = std::move(handler); }
    void unregisterReload(const ReloadHandler& handler);

    const CommitHandler& commitHandler() const { return commitHandler_; }
    const ReloadHandler& reloadHandler() const { return reloadHandler_; }

    // True at once without a commit handler, else the handler's answer.
    engine::Future<bool> commit();
    // Awaits the reload handler when one is set.
    engine::Future<void> reload();

private:
    CommitHandler commitHandler_;
    ReloadHandler reloadHandler_;
};

// The controller provided to a subtree: the share dialog provides it around its body.
struct ShareCommitScope {
    static void provide(Gtk::Widget& widget, std::shared_ptr<ShareCommitController> controller);
    // The nearest controller at or above widget, or null.
    static std::shared_ptr<ShareCommitController> maybeOf(const Gtk::Widget& widget);
};

}  // namespace vondi
