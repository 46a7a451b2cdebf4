#pragma once

// What the memory tab and its editor allow, worked out from the user's
// company role and review access, and the set of memories with an operation
// running. No display needed.

#include "vondi_common/memory/memory.h"

#include <optional>
#include <set>
#include <string>

namespace vondi {
class UserRole;
}

namespace quillory {

// The names the memory list never shows: the agent's own bookkeeping.
extern const std::set<std::string> kHiddenMemoryNames;

// The signed-in user owns or administers the company; no role is no.
bool isCompanyAdmin(const vondi::UserRole* role);

struct MemoryTabRights {
    bool companyAdmin = false;
    bool mayEdit = true;
    bool selectorShown = false;
    bool mayReview = false;
};

// access is none while it loads or after it failed.
MemoryTabRights memoryTabRights(bool companyAdmin, const std::optional<vondi::MemoryAccess>& access,
                                vondi::MemoryScope inputScope, vondi::MemoryScope activeScope, bool scopeLocked);

// A new memory's scope may be chosen by a company admin, outside an
// assessment's tab; the lock does not matter.
bool memoryEditorScopeChoosable(bool newMemory, bool companyAdmin, vondi::MemoryScope inputScope);

// "View memory", "Edit memory" or "Add memory".
const char* memoryEditorTitle(bool existing, bool readOnly);
inline constexpr const char* kLinkedMemoryTitle = "Linked memory";

// The review decision's toast.
const char* memoryReviewDoneText(bool accept);
inline constexpr const char* kMemoryReviewConflictText =
    "This item changed since it was listed. The review queue was refreshed.";

// The editor's body: at most this wide, centred.
inline constexpr int kMemoryEditMaxWidth = 900;
struct MemoryEditInsets {
    int horizontal = 16;
    int vertical = 16;
};
MemoryEditInsets memoryEditInsets(int width);

// The memories with a review, reload, save or deletion running: one at a
// time per memory.
class MemoryBusyIds {
public:
    // False, and nothing changes, when uid is busy already.
    bool mark(const std::string& uid) { return ids_.insert(uid).second; }
    void unmark(const std::string& uid) { ids_.erase(uid); }
    bool contains(const std::string& uid) const { return ids_.contains(uid); }
    const std::set<std::string>& ids() const { return ids_; }

private:
    std::set<std::string> ids_;
};

}  // namespace quillory
