#pragma once

// The agent's memories of one scope, with the review queue above them: the
// user adds, reads, edits and deletes memories and accepts or rejects what
// waits for review, as the company role allows. An assessment's tab shows
// that assessment's memories; a locked tab follows the scope its owner gives.

#include "app/screens/memory/memory_tab_rules.h"
#include "engine/async/future.h"
#include "engine/state/async_value.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/memory/memory.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Label;
}

namespace vondi {
class MemoryReviewSection;
class MemoryTabView;
class SegmentedButton;
}  // namespace vondi

namespace quillory {

struct MemoryKey;

class MemoryTab : public engine::ui::View<Gtk::Box> {
public:
    MemoryTab(engine::Ref ref, vondi::MemoryScope initialScope, std::optional<std::string> assessmentId,
              bool scopeLocked);
    ~MemoryTab() override;

    // The owner's scope now; a locked tab shows it.
    void setInitialScope(vondi::MemoryScope scope);

    vondi::MemoryScope initialScope() const { return inputScope_; }
    const std::optional<std::string>& assessmentId() const { return assessmentId_; }
    bool scopeLocked() const { return scopeLocked_; }
    vondi::MemoryScope activeScope() const { return activeScope_; }
    const std::set<std::string>& busyIds() const { return busy_.ids(); }
    bool adding() const { return adding_; }
    MemoryTabRights rights() const;

protected:
    void onMount() override;

private:
    MemoryKey query() const;
    void listenMemories();
    void setActiveScope(vondi::MemoryScope scope);
    void rebuild();
    void refreshTitle(const MemoryTabRights& rights);
    engine::Future<void> reviewMemory(std::string uid, bool accept, vondi::MemoryReviewKind kind,
                                      std::optional<std::string> expectedUpdatedAt);
    engine::Future<void> openEditor(bool isAdmin, std::optional<vondi::Memory> memory, bool readOnly);
    engine::Future<std::optional<vondi::Memory>> loadLatest(vondi::Memory memory);
    engine::Future<void> deleteMemory(vondi::Memory memory);

    vondi::MemoryScope inputScope_;
    std::optional<std::string> assessmentId_;
    bool scopeLocked_;
    vondi::MemoryScope activeScope_;
    MemoryBusyIds busy_;
    bool adding_ = false;

    vondi::UserRolePtr role_;
    std::optional<vondi::MemoryAccess> access_;
    engine::AsyncValue<vondi::MemoryReviewQueue> queue_ = engine::AsyncValue<vondi::MemoryReviewQueue>::loading();
    engine::AsyncValue<std::vector<vondi::Memory>> memories_ =
        engine::AsyncValue<std::vector<vondi::Memory>>::loading();
    engine::ListenerHandle memoriesListener_;

    vondi::MemoryReviewSection* review_ = nullptr;
    vondi::MemoryTabView* list_ = nullptr;
    Gtk::Box* title_ = nullptr;
    Gtk::Label* titleText_ = nullptr;
    vondi::SegmentedButton* selector_ = nullptr;
};

}  // namespace quillory
