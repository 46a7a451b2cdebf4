#pragma once

#include "engine/async/task_scope.h"
#include "engine/ui/image_loader.h"

#include <gtkmm/image.h>

#include <memory>
#include <string>

namespace engine::ui {

// An image shown from a URL through a loader. Destroying the widget aborts
// its request and its decode result is dropped.
class NetworkImage : public Gtk::Image, public MemberTaskOwner {
public:
    NetworkImage(std::shared_ptr<ImageLoader> loader, std::string url);
    ~NetworkImage() override;

    // Done loading (shown, or failed: then it shows a missing-image icon).
    bool settled() const { return settled_; }
    const std::string& failure() const { return failure_; }

private:
    void adoptMemberTask(std::shared_ptr<::engine::detail::FutureStateBase> task) override { tasks_->own(std::move(task)); }
    Future<void> run(std::shared_ptr<ImageLoader> loader, std::string url);
    std::unique_ptr<TaskScope> tasks_;
    bool settled_ = false;
    std::string failure_;
};

}  // namespace engine::ui
