#pragma once

// The two segments "My Memory" and "Company Memory" of the tab's title and
// the editor of a new memory.

#include "vondi_common/memory/memory.h"

#include <functional>

namespace vondi {
class SegmentedButton;
}

namespace quillory {

// Managed; named name, its segments "memory-scope-user" and "memory-scope-company".
vondi::SegmentedButton* memoryScopeSelector(vondi::MemoryScope selected, std::function<void(vondi::MemoryScope)> onChosen,
                                            const char* name);
// Shows scope as chosen without calling back.
void showMemoryScope(vondi::SegmentedButton& selector, vondi::MemoryScope scope);

}  // namespace quillory
