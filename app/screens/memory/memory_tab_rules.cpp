/*
 * Decides, from its arguments alone and without state between calls, who may edit, review or
 * choose a scope, which texts the tab and editor show, and how large the editor's margins are.
 */
#include "app/screens/memory/memory_tab_rules.h"

#include "vondi_common/models/user_role.h"

namespace quillory {

using vondi::MemoryScope;

const std::set<std::string> kHiddenMemoryNames = {"memory-fingerprints", "rate-calibration", "CALIBRATION_REPORT"};

bool isCompanyAdmin(const vondi::UserRole* role) {
    // A missing role object and a role without a value both count as not being an admin.
    if (!role || !role->role) return false;
    return *role->role == vondi::Role::owner || *role->role == vondi::Role::admin;
}

MemoryTabRights memoryTabRights(bool companyAdmin, const std::optional<vondi::MemoryAccess>& access,
                                MemoryScope inputScope, MemoryScope activeScope, bool scopeLocked) {
    MemoryTabRights rights;
    rights.companyAdmin = companyAdmin;
    rights.mayEdit = activeScope != MemoryScope::company || companyAdmin;
    rights.selectorShown = companyAdmin && !scopeLocked && inputScope != MemoryScope::assessment;
    // Without access the answer is no. A user with no active company may review; with one, it
    // takes a company admin.
    rights.mayReview = access && (!access->hasActiveCompany || access->isCompanyAdmin);
    return rights;
}

bool memoryEditorScopeChoosable(bool newMemory, bool companyAdmin, MemoryScope inputScope) {
    return newMemory && companyAdmin && inputScope != MemoryScope::assessment;
}

const char* memoryEditorTitle(bool existing, bool readOnly) {
    if (readOnly) return "View memory";
    return existing ? "Edit memory" : "Add memory";
}

const char* memoryReviewDoneText(bool accept) { return accept ? "Memory accepted." : "Memory rejected."; }

MemoryEditInsets memoryEditInsets(int width) {
    // The limits are exclusive: 599 gives 12 at the sides, 600 gives 16 and 900 gives 24.
    if (width < 600) return {12, 12};
    if (width < 900) return {16, 16};
    return {24, 16};
}

}  // namespace quillory
