#pragma once

// What the agent wants a person to confirm: memories in review, merge
// proposals and inferred claims, each with Accept and Reject. The host records
// the decisions and reloads the queue.

#include "engine/async/future.h"
#include "engine/state/async_value.h"
#include "engine/ui/view.h"
#include "vondi_common/memory/memory.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Expander;
class ProgressBar;
class ScrolledWindow;
}  // namespace Gtk

namespace engine::ui {
class VirtualList;
}

namespace vondi {

struct MemoryReviewRow;

struct MemoryReviewSectionParams {
    engine::AsyncValue<MemoryReviewQueue> queue = engine::AsyncValue<MemoryReviewQueue>::loading();
    std::function<engine::Future<void>(const std::string& uid, bool accept, MemoryReviewKind kind,
                                       std::optional<std::string> expectedUpdatedAt)>
        onReview;
    std::function<void()> onRetry;
    bool canReview = false;
    std::set<std::string> busyIds;
};

class MemoryReviewSection : public engine::ui::View<Gtk::Box> {
public:
    MemoryReviewSection(engine::Ref ref, MemoryReviewSectionParams params);
    ~MemoryReviewSection() override;

    void setParams(MemoryReviewSectionParams params);
    // The list of rows while the section is open; null while closed.
    engine::ui::VirtualList* rowList() const { return list_; }

private:
    void refresh();
    void openChanged();
    void setListRows();
    Gtk::Widget* buildRow(std::size_t index);

    MemoryReviewSectionParams params_;
    std::vector<MemoryReviewRow> rows_;
    Gtk::ProgressBar* loadingBar_ = nullptr;
    Gtk::Widget* errorRow_ = nullptr;
    Gtk::Expander* expander_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
};

}  // namespace vondi
