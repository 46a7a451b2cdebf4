#include "app/screens/records/memory/memory_tab.h"

#include "app/screens/assessments/widgets/named_stand_in.h"

namespace quillory {

MemoryTab::MemoryTab(engine::Ref ref, MemoryTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), inputs_(std::move(inputs)) {
    fillNamedStandIn(*this, "MemoryTab", {{"scope", vondi::wireText(inputs_.scope)}, {"ownerId", inputs_.ownerId}});
}

}  // namespace quillory
