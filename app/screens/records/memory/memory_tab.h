#pragma once

// The agent memories of one scope: a placeholder showing its inputs until the
// memory tab is built here.

#include "engine/ui/view.h"
#include "vondi_common/memory/memory.h"

#include <gtkmm/box.h>

#include <string>

namespace quillory {

struct MemoryTabInputs {
    vondi::MemoryScope scope = vondi::MemoryScope::assessment;
    std::string ownerId;
    bool showHeader = true;
    bool showScopeFilter = false;
    bool compact = false;
};

class MemoryTab : public engine::ui::View<Gtk::Box> {
public:
    MemoryTab(engine::Ref ref, MemoryTabInputs inputs);

    const MemoryTabInputs& inputs() const { return inputs_; }

private:
    MemoryTabInputs inputs_;
};

}  // namespace quillory
