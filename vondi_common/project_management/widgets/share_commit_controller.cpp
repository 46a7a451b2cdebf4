#include "vondi_common/project_management/widgets/share_commit_controller.h"

#include "engine/ui/scoped_value.h"

namespace vondi {

namespace {

const engine::ui::ScopeKey<std::shared_ptr<ShareCommitController>> shareCommitScopeKey("shareCommitScope");

}  // namespace

void ShareCommitController::unregisterCommit(const CommitHandler& handler) {
    if (commitHandler_ == handler) commitHandler_.reset();
}

void ShareCommitController::unregisterReload(const ReloadHandler& handler) {
    if (reloadHandler_ == handler) reloadHandler_.reset();
}

// The coroutines hold the handler, so clearing it meanwhile does not end the call.
engine::Future<bool> ShareCommitController::commit() {
    const CommitHandler handler = commitHandler_;
    if (!handler || !*handler) co_return true;
    co_return co_await (*handler)();
}

engine::Future<void> ShareCommitController::reload() {
    const ReloadHandler handler = reloadHandler_;
    if (!handler || !*handler) co_return;
    co_await (*handler)();
}

void ShareCommitScope::provide(Gtk::Widget& widget, std::shared_ptr<ShareCommitController> controller) {
    engine::ui::provideScoped(widget, shareCommitScopeKey, std::move(controller));
}

std::shared_ptr<ShareCommitController> ShareCommitScope::maybeOf(const Gtk::Widget& widget) {
    const auto* found = engine::ui::lookupScoped(widget, shareCommitScopeKey);
    return found ? *found : nullptr;
}

}  // namespace vondi
