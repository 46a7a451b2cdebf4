#pragma once

// The section operations of one site visit, each a record action run under
// the session's perform (nothing while busy, a failure becomes the session's
// error) and followed by an undo offer. Made afresh for each use; owns nothing.

#include "app/services/inspection/inspection_controller.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Ref;
}

namespace vondi {
struct RecordEntry;
struct RecordSection;
}  // namespace vondi

namespace quillory {

// Whether deleting the entry's section would take something captured away from it.
bool holdsEvidence(const vondi::RecordEntry& entry);
// Whether a live entry of the section holds evidence.
bool sectionHoldsEvidence(const vondi::InspectionRecord& record, const std::string& sectionId);

class InspectionSectionOps {
public:
    InspectionSectionOps(const engine::Ref& ref, InspectionTarget target);
    explicit InspectionSectionOps(std::shared_ptr<InspectionController> controller);

    // The new section, or none when refused or failed.
    engine::Future<std::optional<vondi::RecordSection>> add(std::string title);
    // Nothing for an empty or unchanged title (trimmed).
    engine::Future<bool> rename(vondi::RecordSection section, std::string title);
    engine::Future<bool> del(vondi::RecordSection section);
    engine::Future<bool> merge(vondi::RecordSection section, vondi::RecordSection target);
    engine::Future<bool> duplicate(vondi::RecordSection section);
    engine::Future<bool> moveTo(vondi::RecordSection section, std::int64_t position);
    // To the position of the active section at its index + by; nothing past either end.
    engine::Future<bool> move(vondi::RecordSection section, int by);
    // A drag from index from to final index to (the removal already counted).
    engine::Future<bool> drop(int from, int to);
    engine::Future<bool> setSensitive(vondi::RecordSection section, bool sensitive);

private:
    std::shared_ptr<InspectionController> controller_;
};

}  // namespace quillory
