/*
 * Works out what the site-visit screen shows from a state value and the inspection record,
 * touching no widgets and keeping nothing between calls. Functions that move the state return a
 * changed copy, and the caller decides when to put it in place. An arriving record goes through
 * inspectionOnRecord(), which settles the selection, while taps go through inspectionSelect() and
 * inspectionStepBack(). Titles, labels, widths and view keys are then derived from the result. Two
 * further helpers build the request body for starting a visit and compare two records field by
 * field.
 */
#include "app/screens/inspections/inspection_screen_state.h"

#include "vondi_common/models/inspection_record.h"

#include <algorithm>
#include <set>

namespace quillory {

using vondi::InspectionRecord;

// Adds a plain "s" for any count but one, so 0 gives "0 sections" and 1 gives "1 section". The
// noun must form its plural that way.
std::string inspectionCount(std::size_t count, std::string_view noun) {
    std::string text = std::to_string(count) + " " + std::string(noun);
    if (count != 1) text += "s";
    return text;
}

// Looks for the target assessment first and otherwise describes the record as a whole. With three
// assessments of which one is named, that name is used; with two named ones the result is "Shared
// by 2 assessments"; a single unnamed one gives nothing.
std::optional<std::string> inspectionJobLabel(const InspectionRecord& record,
                                              const std::optional<std::string>& targetAssessmentId) {
    if (targetAssessmentId) {
        for (const auto& assessment : record.assessments) {
            if (assessment.id != *targetAssessmentId) continue;
            // A target that is found but unnamed ends the search, so another assessment's name is
            // never shown in its place.
            if (assessment.name.empty()) return std::nullopt;
            return assessment.name;
        }
    }
    const vondi::InspectionRef* named = nullptr;
    int namedCount = 0;
    for (const auto& assessment : record.assessments) {
        if (assessment.name.empty()) continue;
        named = &assessment;
        ++namedCount;
    }
    // The pointer holds the last named assessment seen, which is the only one when the count is 1.
    if (namedCount == 1) return named->name;
    if (record.assessments.size() >= 2) return "Shared by " + std::to_string(record.assessments.size()) + " assessments";
    return std::nullopt;
}

std::string inspectionTitle(const InspectionScreenState& state, const InspectionRecord* record) {
    if (!record) return "Start site visit";
    switch (state.step) {
        case InspectionStep::suggestions: return "Suggested sections";
        case InspectionStep::working: return record->title.empty() ? "Site visit" : record->title;
        case InspectionStep::finish: return "Finish site visit";
        case InspectionStep::details: return "Site visit details";
    }
    return "Site visit";
}

// No section id is a valid choice and stands for the unsorted entries. The focus is dropped so
// that the section shows all its entries.
InspectionScreenState inspectionSelect(InspectionScreenState state, std::optional<std::string> sectionId) {
    state.selectedSectionId = std::move(sectionId);
    state.focusEntryId.reset();
    state.sectionOpened = true;
    // The composer closes; its draft stays with the draft store.
    state.composerKey.reset();
    state.editingEntryId.reset();
    return state;
}

// Settles the selection in a fixed order: follow the focused entry or a new section, drop a
// selection that no longer exists, fall back to a default, then close the composer if signed off.
// A null previous record marks the first load, the only time the focused entry steers the
// selection.
InspectionScreenState inspectionOnRecord(InspectionScreenState state, const InspectionRecord* previous,
                                         const InspectionRecord& next) {
    const std::vector<vondi::RecordSection> active = next.activeSections();
    if (!previous) {
        if (state.focusEntryId) {
            if (const vondi::RecordEntry* entry = next.entryById(*state.focusEntryId)) {
                state.selectedSectionId = entry->sectionId;
                state.sectionOpened = true;
            }
        }
    } else {
        std::set<std::string> known;
        // Deleted sections of the previous record count as known too, so restoring one does not
        // pull the selection to it.
        for (const auto& section : previous->sections) known.insert(section.id);
        const vondi::RecordSection* newest = nullptr;
        for (const auto& section : active) {
            // The last match wins: going from sections a and b to a, b, c and d selects d.
            if (!known.contains(section.id)) newest = &section;
        }
        if (newest) {
            state.selectedSectionId = newest->id;
            state.sectionOpened = true;
        }
    }
    if (state.selectedSectionId) {
        const vondi::RecordSection* section = next.sectionById(*state.selectedSectionId);
        if (!section || section->deletedAt) state.selectedSectionId.reset();
    }
    // An open composer blocks the default, so the selection does not jump to another section while
    // someone is writing.
    if (!state.selectedSectionId && !state.composerKey && !active.empty()) {
        const std::vector<vondi::RecordEntry> live = next.liveEntries();
        const bool allFiled = std::all_of(live.begin(), live.end(), [](const auto& entry) { return entry.sectionId.has_value(); });
        // Entries without a section keep the selection empty, which leaves the unsorted view in
        // front. A visit with no entries counts as all filed and gets its first active section.
        // That section is not marked opened, so a narrow screen still shows the list.
        if (allFiled) {
            state.selectedSectionId = active.front().id;
            state.sectionOpened = false;
        }
    }
    if (next.status == vondi::InspectionStatus::signedOff) state.composerKey.reset();
    return state;
}

// Returns the state one step back, or nothing when there is nowhere to go. Leaving another step
// keeps the opened flag, so the user returns to the section they came from. On a wide screen an
// open section is no step of its own, because the list is already beside it.
std::optional<InspectionScreenState> inspectionStepBack(const InspectionScreenState& state, bool hasRecord, int width) {
    if (!hasRecord) return std::nullopt;
    if (state.step != InspectionStep::working) {
        InspectionScreenState back = state;
        back.step = InspectionStep::working;
        return back;
    }
    if (state.sectionOpened && width < kInspectionSideBySideWidth) {
        InspectionScreenState back = state;
        back.sectionOpened = false;
        back.composerKey.reset();
        back.editingEntryId.reset();
        return back;
    }
    return std::nullopt;
}

bool inspectionPhoneList(const InspectionScreenState& state, int width) {
    return state.step == InspectionStep::working && !state.sectionOpened && width < kInspectionSideBySideWidth;
}

// Zero means that list and view do not fit side by side, and callers test for it.
int inspectionListColumnWidth(int width) {
    if (width < kInspectionSideBySideWidth) return 0;
    return width >= kInspectionWideListWidth ? 360 : 300;
}

std::string inspectionSectionViewKey(const InspectionScreenState& state) {
    return "section-view-" + state.selectedSectionId.value_or("unsorted");
}

// A focused entry that is not among the live ones outranks the session's error. Before the record
// has loaded its absence proves nothing, so only the session error can show.
std::optional<std::string> inspectionBannerText(const InspectionScreenState& state, const InspectionRecord* record,
                                                const std::optional<std::string>& sessionError) {
    if (state.focusEntryId && record) {
        const std::vector<vondi::RecordEntry> live = record->liveEntries();
        const bool present = std::any_of(live.begin(), live.end(), [&](const auto& entry) { return entry.id == *state.focusEntryId; });
        if (!present) return std::string(kInspectionFocusMissing);
    }
    return sessionError;
}

// Optional fields and an empty title are left out, while the briefing and the people are always
// sent. The list starts as an array, so no people gives an empty array.
vondi::Json inspectionStartBody(const std::string& startKey, const InspectionStartRequest& request) {
    vondi::Json body = vondi::Json::object();
    body["startKey"] = startKey;
    if (!request.title.empty()) body["title"] = request.title;
    if (request.propertyId) body["propertyId"] = *request.propertyId;
    body["briefing"] = request.briefing;
    vondi::Json people = vondi::Json::array();
    for (const std::string& person : request.peoplePresent) people.push_back(person);
    body["peoplePresent"] = std::move(people);
    if (request.briefingRecordingId) body["briefingRecordingId"] = *request.briefingRecordingId;
    return body;
}

}  // namespace quillory

namespace quillory {

// The sizes are compared first, which lets the loops below index both records with one counter.
// Order counts: the same entries in another order make the records differ.
bool inspectionSameRecord(const InspectionRecord& a, const InspectionRecord& b) {
    if (a.id != b.id || a.title != b.title || a.status != b.status || a.briefing != b.briefing ||
        a.insuredPresent != b.insuredPresent || a.peoplePresent != b.peoplePresent ||
        a.assessments.size() != b.assessments.size() || a.sections.size() != b.sections.size() ||
        a.entries.size() != b.entries.size() || a.finishedAt != b.finishedAt) {
        return false;
    }
    for (std::size_t i = 0; i < a.assessments.size(); ++i) {
        if (a.assessments[i].id != b.assessments[i].id || a.assessments[i].name != b.assessments[i].name) return false;
    }
    for (std::size_t i = 0; i < a.sections.size(); ++i) {
        const auto& x = a.sections[i];
        const auto& y = b.sections[i];
        if (x.id != y.id || x.title != y.title || x.position != y.position || x.deletedAt != y.deletedAt ||
            x.savedSectionId != y.savedSectionId || x.sensitive != y.sensitive) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& x = a.entries[i];
        const auto& y = b.entries[i];
        // Images and audio are compared by their number, and the in-flight check catches a
        // delivery state that changes while that number stays the same.
        if (x.id != y.id || x.sectionId != y.sectionId || x.updatedAt != y.updatedAt || x.deletedAt != y.deletedAt ||
            x.status != y.status || x.label != y.label || x.text != y.text || x.value != y.value ||
            x.audioPending != y.audioPending || x.images.size() != y.images.size() || x.audio.size() != y.audio.size() ||
            x.audioInFlight() != y.audioInFlight()) {
            return false;
        }
    }
    return true;
}

}  // namespace quillory
