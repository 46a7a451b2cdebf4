// Who may edit, choose a scope and review in the memory tab, by company role,
// review access, the tab's scope and its lock; and the busy marks.
#include "app/screens/memory/memory_tab_rules.h"

#include "vondi_common/models/user_role.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using vondi::MemoryAccess;
using vondi::MemoryScope;

std::optional<vondi::Role> noRole() { return std::nullopt; }

// Each row runs one combination through the same three rule functions, without widgets or
// providers.
TEST(MemoryTabRules, RightsByRoleAccessScopeAndLock) {
    // Both flags false is a known answer, "no company", and grants review. The empty optional
    // below means the answer has not come yet and grants none. The two must not be merged.
    const std::optional<MemoryAccess> noCompany = MemoryAccess{false, false};
    const std::optional<MemoryAccess> member = MemoryAccess{true, false};
    const std::optional<MemoryAccess> admin = MemoryAccess{true, true};
    const std::optional<MemoryAccess> loading = std::nullopt;
    struct Case {
        const char* what;
        std::optional<vondi::Role> role;
        std::optional<MemoryAccess> access;
        // The tab's given scope and the scope now viewed may differ: the owner row starts on user
        // while viewing company.
        MemoryScope input;
        MemoryScope active;
        bool locked;
        bool mayEdit, selector, mayReview, newScopeChoice;
    };
    const Case cases[] = {
        {"member on the company scope reads only", vondi::Role::user, member, MemoryScope::company,
         MemoryScope::company, false, false, false, false, false},
        {"member on their own scope edits", vondi::Role::user, member, MemoryScope::user, MemoryScope::user, false,
         true, false, false, false},
        {"no company: may review", noRole(), noCompany, MemoryScope::user, MemoryScope::user, false, true, false,
         true, false},
        {"access still loading: no review", noRole(), loading, MemoryScope::user, MemoryScope::user, false, true,
         false, false, false},
        {"owner: selector, review, choice", vondi::Role::owner, admin, MemoryScope::user, MemoryScope::company, false,
         true, true, true, true},
        {"admin on an assessment: no selector, no choice", vondi::Role::admin, admin, MemoryScope::assessment,
         MemoryScope::assessment, false, true, false, true, false},
        {"member on an assessment edits", vondi::Role::viewer, member, MemoryScope::assessment,
         MemoryScope::assessment, false, true, false, false, false},
        {"locked calibration page, admin: no selector, both segments offered", vondi::Role::admin, admin,
         MemoryScope::company, MemoryScope::company, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vondi::UserRole role;
        role.role = c.role;
        // A row without a role passes null here. A role object whose role is unset is a separate
        // path, checked after the loop.
        const bool companyAdmin = isCompanyAdmin(c.role ? &role : nullptr);
        const MemoryTabRights rights = memoryTabRights(companyAdmin, c.access, c.input, c.active, c.locked);
        EXPECT_EQ(rights.mayEdit, c.mayEdit);
        EXPECT_EQ(rights.selectorShown, c.selector);
        EXPECT_EQ(rights.mayReview, c.mayReview);
        EXPECT_EQ(memoryEditorScopeChoosable(true, companyAdmin, c.input), c.newScopeChoice);
        // The same inputs with the first flag false: even an owner cannot move an existing memory.
        EXPECT_FALSE(memoryEditorScopeChoosable(false, companyAdmin, c.input)) << "an existing memory keeps its scope";
    }
    EXPECT_FALSE(isCompanyAdmin(nullptr));
    vondi::UserRole roleless;
    EXPECT_FALSE(isCompanyAdmin(&roleless));
}

TEST(MemoryTabRules, EditorTitlesInsetsAndBusyMarks) {
    // The read-only flag picks between the two titles of an existing memory; a new one is "Add
    // memory".
    EXPECT_STREQ(memoryEditorTitle(true, true), "View memory");
    EXPECT_STREQ(memoryEditorTitle(true, false), "Edit memory");
    EXPECT_STREQ(memoryEditorTitle(false, false), "Add memory");
    // Both sides of each width step: 599 gives 12, 600 gives 16, 899 still 16, and 900 gives 24
    // across while the vertical inset stays 16.
    for (auto [width, horizontal, vertical] : {std::tuple{599, 12, 12}, std::tuple{600, 16, 16},
                                               std::tuple{899, 16, 16}, std::tuple{900, 24, 16}}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(memoryEditInsets(width).horizontal, horizontal);
        EXPECT_EQ(memoryEditInsets(width).vertical, vertical);
    }
    // mark() reports whether the id was free. Ids do not affect each other, and unmark() makes the
    // id free for the next operation.
    MemoryBusyIds busy;
    EXPECT_TRUE(busy.mark("m1"));
    EXPECT_FALSE(busy.mark("m1")) << "a second operation on a busy memory is refused";
    EXPECT_TRUE(busy.mark("m2"));
    busy.unmark("m1");
    EXPECT_FALSE(busy.contains("m1"));
    EXPECT_TRUE(busy.mark("m1"));
}

}  // namespace
}  // namespace quillory
