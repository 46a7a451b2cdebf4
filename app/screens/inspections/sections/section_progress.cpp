/*
 * Derives a visit's section counts and its started sections from the record's entries, leaving
 * deleted entries out. Nothing is cached: a call walks the entries again and returns fresh values.
 */
#include "app/screens/inspections/sections/section_progress.h"

#include "vondi_common/models/inspection_record.h"

#include <set>

namespace quillory {

namespace {

std::string counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

SectionProgress SectionProgress::of(const vondi::InspectionRecord& record, const std::optional<std::string>& sectionId) {
    SectionProgress out;
    for (const auto& entry : record.entries) {
        // The optionals are compared whole, so an empty sectionId matches the entries that have no
        // section.
        if (entry.deletedAt || entry.sectionId != sectionId) continue;
        ++out.observations;
        out.photos += static_cast<int>(entry.images.size());
        if (entry.status == vondi::EntryStatus::open) ++out.toDo;
    }
    return out;
}

std::map<std::string, SectionProgress> progressBySection(const vondi::InspectionRecord& record) {
    std::map<std::string, SectionProgress> out;
    for (const auto& entry : record.entries) {
        if (entry.deletedAt || !entry.sectionId) continue;
        // The first live entry of a section creates its counts at zero. A section without one gets
        // no key, so a missing key means no progress.
        SectionProgress& progress = out[*entry.sectionId];
        ++progress.observations;
        progress.photos += static_cast<int>(entry.images.size());
        if (entry.status == vondi::EntryStatus::open) ++progress.toDo;
    }
    return out;
}

std::string SectionProgress::summary() const {
    // Photos and to-dos come from counted entries, so no observations means none of those either.
    // With 3, 1 and 0 the text is "3 observations · 1 photo".
    if (observations == 0) return "Not started";
    std::string out = counted(observations, "observation", "observations");
    if (photos > 0) out += " · " + counted(photos, "photo", "photos");
    if (toDo > 0) out += " · " + std::to_string(toDo) + " to do";
    return out;
}

std::vector<vondi::RecordSection> startedSections(const vondi::InspectionRecord& record) {
    std::set<std::string> filed;
    for (const auto& entry : record.entries) {
        if (!entry.deletedAt && entry.sectionId) filed.insert(*entry.sectionId);
    }
    std::vector<vondi::RecordSection> out;
    // Walking the sections, not the id set, keeps the record's own order.
    for (const auto& section : record.sections) {
        if (!section.deletedAt && filed.contains(section.id)) out.push_back(section);
    }
    return out;
}

}  // namespace quillory
