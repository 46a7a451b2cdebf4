#include "app/screens/records/memory/memory_tab.h"

#include "app/screens/assessments/widgets/named_stand_in.h"

namespace quillory {

namespace {

std::string scopeName(vondi::MemoryScope scope) {
    switch (scope) {
        case vondi::MemoryScope::user: return "user";
        case vondi::MemoryScope::company: return "company";
        case vondi::MemoryScope::assessment: return "assessment";
        case vondi::MemoryScope::board: return "board";
    }
    return "assessment";
}

}  // namespace

MemoryTab::MemoryTab(engine::Ref ref, MemoryTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), inputs_(std::move(inputs)) {
    fillNamedStandIn(*this, "MemoryTab", {{"scope", scopeName(inputs_.scope)}, {"ownerId", inputs_.ownerId}});
}

}  // namespace quillory
