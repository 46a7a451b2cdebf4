/*
 * Works out what the section view and the room guide display, as plain values computed from the
 * record and a few flags. Nothing here changes the record or keeps state between calls, so equal
 * inputs give equal results. For the section, the chosen entries and the view's facts become an
 * ordered row plan, and each planned row gets a key. For the guide, answered steps are matched to
 * entries by label, the remaining indices form the pending list, and progress is computed from
 * that list.
 */
#include "app/screens/inspections/sections/section_view_rules.h"

#include "app/screens/inspections/sections/section_progress.h"
#include "vondi_common/utils/text.h"

#include <algorithm>

namespace quillory {

using vondi::EntryKind;
using vondi::InspectionRecord;
using vondi::RecordEntry;
using vondi::RecordSection;

namespace {

// Trims before lower-casing, so " Hallway " and "hallway" give the same key. Both sides of a label
// comparison must go through it.
std::string labelKey(std::string_view text) { return vondi::lowerCaseForMatching(vondi::trimWhitespace(text)); }

bool signedOff(const InspectionRecord& record) { return record.status == vondi::InspectionStatus::signedOff; }

}  // namespace

// Null covers two cases, no id given and an id the record does not know; callers that must tell
// them apart look at sectionId itself, as sectionHeaderTexts does.
const RecordSection* sectionViewSection(const InspectionRecord& record, const std::optional<std::string>& sectionId) {
    return sectionId ? record.sectionById(*sectionId) : nullptr;
}

bool sectionViewEditable(const InspectionRecord& record, const std::optional<std::string>& sectionId) {
    return !signedOff(record) && sectionViewSection(record, sectionId) != nullptr;
}

std::vector<RecordEntry> sectionViewEntries(const InspectionRecord& record, const std::optional<std::string>& sectionId,
                                            const std::optional<std::string>& focusEntryId) {
    std::vector<RecordEntry> out;
    for (const RecordEntry& entry : record.entries) {
        // With no sectionId, the comparison matches just the entries that have no section either,
        // which makes up the unfiled view.
        if (entry.deletedAt || entry.sectionId != sectionId) continue;
        if (focusEntryId && entry.id != *focusEntryId) continue;
        out.push_back(entry);
    }
    return out;
}

// An empty shownSensitiveId differs from any id, so a sensitive section starts out hidden while
// the insured is present. Choosing to show one section leaves other sensitive ones hidden.
bool sectionContentHidden(const InspectionRecord& record, const RecordSection* section,
                          const std::optional<std::string>& shownSensitiveId) {
    return record.insuredPresent && section && section->sensitive && shownSensitiveId != section->id;
}

std::string hiddenNotesTitle(std::size_t count) {
    return count == 1 ? "1 earlier note hidden" : std::to_string(count) + " earlier notes hidden";
}

SectionHeaderTexts sectionHeaderTexts(const InspectionRecord& record, const std::optional<std::string>& sectionId) {
    const SectionProgress progress = SectionProgress::of(record, sectionId);
    const RecordSection* section = sectionViewSection(record, sectionId);
    if (!sectionId) {
        return {.label = "TO SORT", .title = "Needs a section",
                .status = progress.observations > 0 ? "Tap Move to section on each one" : "Nothing waiting"};
    }
    SectionHeaderTexts out;
    const std::vector<RecordSection> active = record.activeSections();
    // The position is counted among active sections only: the third of four gives index 2 and the
    // label "SECTION 3 OF 4".
    auto at = std::find_if(active.begin(), active.end(), [&](const RecordSection& s) { return s.id == *sectionId; });
    // A section no longer active counts after the others.
    const std::size_t index = static_cast<std::size_t>(at - active.begin());
    out.label = "SECTION " + std::to_string(std::min(index, active.size()) + 1) + " OF " + std::to_string(active.size());
    out.title = section ? section->title : "";
    out.status = progress.observations == 0 ? "No observations yet" : progress.summary();
    out.sensitive = section && section->sensitive;
    return out;
}

SectionTools sectionTools(bool sectionShown, bool editable, std::size_t entryCount, bool focus, bool guideOpen) {
    return {.whatsMissing = sectionShown && editable && entryCount > 0 && !focus && !guideOpen, .showAll = focus};
}

// Previous and next are copies, so the result does not depend on the local list. With active
// sections A, B and C, B gets A and C, while C gets B and, unless the record is signed off,
// finish. A section that is not active gets neither neighbour, which leaves finish to the
// signed-off check alone.
SectionFlow sectionFlow(const InspectionRecord& record, const std::string& sectionId) {
    SectionFlow flow;
    const std::vector<RecordSection> active = record.activeSections();
    auto at = std::find_if(active.begin(), active.end(), [&](const RecordSection& s) { return s.id == sectionId; });
    if (at != active.end()) {
        if (at != active.begin()) flow.previous = *(at - 1);
        if (at + 1 != active.end()) flow.next = *(at + 1);
    }
    flow.finish = !flow.next && !signedOff(record);
    return flow;
}

// The order of the pushes is the order on screen. An unfocused section with two entries, no guide,
// no composer and nothing hidden gives header, tools, entry, entry (last), waiting, navigation.
std::vector<SectionRowPlan> sectionViewRows(const SectionViewFacts& facts, const std::vector<RecordEntry>& entries) {
    std::vector<SectionRowPlan> rows{{SectionRowKind::header}, {SectionRowKind::tools}};
    if (facts.guideOpen && facts.editable && !facts.focus) rows.push_back({SectionRowKind::guide});
    if (facts.composer) rows.push_back({SectionRowKind::composer});
    // One hidden row replaces all entry rows. With no entries there is nothing to hide, so the
    // loop adds nothing and the empty row below can still appear.
    if (facts.hidden && !entries.empty()) {
        rows.push_back({SectionRowKind::hidden});
    } else {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            rows.push_back({SectionRowKind::entry, entries[i].id, i + 1 == entries.size()});
        }
    }
    if (!facts.focus) rows.push_back({SectionRowKind::waiting});
    if (entries.empty() && !facts.composer) rows.push_back({SectionRowKind::empty});
    if (facts.sectionShown && !facts.focus) rows.push_back({SectionRowKind::navigation});
    return rows;
}

// Each kind other than entry occurs at most once in a plan, so its name is enough as a key;
// entries need their id to stay distinct.
std::string sectionRowKey(const SectionRowPlan& row) {
    switch (row.kind) {
        case SectionRowKind::header: return "header";
        case SectionRowKind::tools: return "tools";
        case SectionRowKind::guide: return "guide";
        case SectionRowKind::composer: return "composer";
        case SectionRowKind::hidden: return "hidden";
        case SectionRowKind::entry: return "entry:" + row.entryId;
        case SectionRowKind::waiting: return "waiting";
        case SectionRowKind::empty: return "empty";
        case SectionRowKind::navigation: return "navigation";
    }
    return "";
}

// An unrecognised kind falls back to note, so the mode, caption and icon chosen from it always
// have a kind to work with.
EntryKind RoomGapKind::entryKind(const RoomGap& gap) { return EntryKind::fromString(gap.kind).value_or(EntryKind::note); }

CaptureMode roomGapPreferredMode(const RoomGap& gap) { return preferredCaptureMode(RoomGapKind::entryKind(gap)); }

std::string entryKindWord(EntryKind kind) {
    switch (kind) {
        case EntryKind::photo: return "Photo";
        case EntryKind::reading: return "Reading";
        case EntryKind::dimension: return "Measure";
        case EntryKind::note: return "Note";
        case EntryKind::choice: return "Answer";
    }
    return "Note";
}

std::string roomGapCaption(const RoomGap& gap) {
    std::string out = entryKindWord(RoomGapKind::entryKind(gap));
    if (!gap.unit.empty()) out += " · " + gap.unit;
    return out;
}

const char* entryKindIcon(EntryKind kind) {
    switch (kind) {
        case EntryKind::photo: return "photo_camera";
        case EntryKind::reading: return "water_drop";
        case EntryKind::dimension: return "straighten";
        case EntryKind::note: return "notes";
        case EntryKind::choice: return "check_circle";
    }
    return "notes";
}

// The entry being recorded into is left out, so a step does not count as answered by its own
// unfinished recording. With no recordingEntryId the id test passes for every entry.
bool roomGapAnswered(const InspectionRecord& record, const std::string& sectionId, const RoomGap& gap,
                     const std::optional<std::string>& recordingEntryId) {
    const std::string wanted = labelKey(gap.label);
    return std::any_of(record.entries.begin(), record.entries.end(), [&](const RecordEntry& entry) {
        return !entry.deletedAt && entry.sectionId == sectionId && entry.status == vondi::EntryStatus::done &&
               entry.id != recordingEntryId && entry.label && labelKey(*entry.label) == wanted;
    });
}

// Returns positions in gaps rather than the gaps themselves. The skipped set uses the same
// positions, so it is only valid for the same list in the same order.
std::vector<std::size_t> pendingRoomGaps(const InspectionRecord& record, const std::string& sectionId,
                                         const std::vector<RoomGap>& gaps, const std::set<std::size_t>& skipped,
                                         const std::optional<std::string>& recordingEntryId) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        if (skipped.contains(i) || roomGapAnswered(record, sectionId, gaps[i], recordingEntryId)) continue;
        out.push_back(i);
    }
    return out;
}

// Skipped steps count as progress because they are not pending. With 5 gaps and pending {2, 4} the
// fraction is (5 - 2) / 5 = 0.6, current is 2 and the label "Step 3 of 5". Pending must not be
// longer than gapCount, or the unsigned subtraction wraps. Zero gaps give a full bar instead of a
// division by zero.
RoomGuideProgress roomGuideProgress(std::size_t gapCount, const std::vector<std::size_t>& pending,
                                    const std::set<std::size_t>& skipped) {
    RoomGuideProgress out;
    const std::string n = std::to_string(gapCount);
    out.fraction = gapCount == 0 ? 1.0 : static_cast<double>(gapCount - pending.size()) / static_cast<double>(gapCount);
    if (pending.empty()) {
        out.label = n + " of " + n + " steps";
        out.doneText = skipped.empty() ? "All done here." : "All done here, except the steps you skipped.";
    } else {
        out.current = pending.front();
        out.label = "Step " + std::to_string(pending.front() + 1) + " of " + n;
    }
    return out;
}

// A recording blocks every control except voice on the step whose label matches the entry being
// recorded, and busy blocks that one too. Recording without an entry id matches no step, so all of
// them are disabled.
RoomGapStepState roomGapStepState(const InspectionRecord& record, const RoomGap& gap, bool busy, bool recording,
                                  const std::optional<std::string>& recordingEntryId) {
    RoomGapStepState out;
    out.free = !busy && !recording;
    if (recording && recordingEntryId) {
        const RecordEntry* entry = record.entryById(*recordingEntryId);
        out.beingRecorded = entry && entry->label && labelKey(*entry->label) == labelKey(gap.label);
    }
    out.photoEnabled = out.free;
    out.voiceEnabled = out.beingRecorded ? !busy : out.free;
    out.typeEnabled = out.free;
    out.skipEnabled = out.free;
    return out;
}

}  // namespace quillory
