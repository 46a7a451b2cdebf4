#pragma once

// How far a site visit's sections have come: the counts of one section (or of
// the entries that need a section) and which sections have been started.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
struct InspectionRecord;
struct RecordEntry;
struct RecordSection;
}  // namespace vondi

namespace quillory {

struct SectionProgress {
    int observations = 0;
    int photos = 0;
    int toDo = 0;

    // Live entries of that section; none: those with no section.
    static SectionProgress of(const vondi::InspectionRecord& record, const std::optional<std::string>& sectionId);
    // "Not started", or "<n> observation(s) · <n> photo(s) · <n> to do" with the empty parts left out.
    std::string summary() const;
    bool operator==(const SectionProgress&) const = default;
};

// The progress of every section with a live entry, by section id, in one pass.
std::map<std::string, SectionProgress> progressBySection(const vondi::InspectionRecord& record);

// Active sections holding a live entry.
std::vector<vondi::RecordSection> startedSections(const vondi::InspectionRecord& record);

}  // namespace quillory
