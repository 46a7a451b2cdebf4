#pragma once

// What the section view and the room guide show, without widgets: whether
// the view is editable, which entries show and whether they are hidden, the
// header texts, the tools, the rows top to bottom, the walk to the previous
// and next section, and the guide's answered and pending steps.

#include "app/screens/inspections/capture/entry_capture_actions.h"
#include "app/services/api/inspection_api.h"
#include "vondi_common/models/inspection_record.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory {

// The view's section (none: the entries that need a section); none when it is not in the record.
const vondi::RecordSection* sectionViewSection(const vondi::InspectionRecord& record,
                                               const std::optional<std::string>& sectionId);
// Not signed off and a section shown; the unfiled view never is.
bool sectionViewEditable(const vondi::InspectionRecord& record, const std::optional<std::string>& sectionId);
// The live entries of the section (none: without a section), in record order; with a focus only that one.
std::vector<vondi::RecordEntry> sectionViewEntries(const vondi::InspectionRecord& record,
                                                   const std::optional<std::string>& sectionId,
                                                   const std::optional<std::string>& focusEntryId = std::nullopt);
// The insured is present, the section sensitive, and its observations not chosen to show.
bool sectionContentHidden(const vondi::InspectionRecord& record, const vondi::RecordSection* section,
                          const std::optional<std::string>& shownSensitiveId);
// "1 earlier note hidden", "<n> earlier notes hidden".
std::string hiddenNotesTitle(std::size_t count);

struct SectionHeaderTexts {
    std::string label;
    std::string title;
    std::string status;
    bool sensitive = false;
    bool operator==(const SectionHeaderTexts&) const = default;
};
SectionHeaderTexts sectionHeaderTexts(const vondi::InspectionRecord& record,
                                      const std::optional<std::string>& sectionId);

struct SectionTools {
    bool whatsMissing = false;
    bool showAll = false;
    bool operator==(const SectionTools&) const = default;
};
SectionTools sectionTools(bool sectionShown, bool editable, std::size_t entryCount, bool focus, bool guideOpen);

struct SectionFlow {
    std::optional<vondi::RecordSection> previous;
    std::optional<vondi::RecordSection> next;
    // "Review and finish" in place of a next section.
    bool finish = false;
    bool empty() const { return !previous && !next && !finish; }
};
SectionFlow sectionFlow(const vondi::InspectionRecord& record, const std::string& sectionId);

// The view's rows, top to bottom; entries are keyed by their id.
enum class SectionRowKind { header, tools, guide, composer, hidden, entry, waiting, empty, navigation };
struct SectionRowPlan {
    SectionRowKind kind;
    // The entry's id, for an entry row.
    std::string entryId{};
    bool last = false;
    bool operator==(const SectionRowPlan&) const = default;
};
struct SectionViewFacts {
    bool sectionShown = false;
    bool editable = false;
    bool focus = false;
    bool guideOpen = false;
    bool composer = false;
    bool hidden = false;
};
std::vector<SectionRowPlan> sectionViewRows(const SectionViewFacts& facts, const std::vector<vondi::RecordEntry>& entries);
// The list key of a row: "entry:<id>" for an entry, else the row's kind.
std::string sectionRowKey(const SectionRowPlan& row);

// The guide's side.
struct RoomGapKind {
    // The entry kind named by the gap's kind (exact upper-case name), else a note.
    static vondi::EntryKind entryKind(const RoomGap& gap);
};
CaptureMode roomGapPreferredMode(const RoomGap& gap);
// "Photo", "Reading", "Measure", "Note", "Answer".
std::string entryKindWord(vondi::EntryKind kind);
// The kind word, then " · <unit>" when there is one.
std::string roomGapCaption(const RoomGap& gap);
const char* entryKindIcon(vondi::EntryKind kind);

// A done live entry of the section, not the one being recorded into, with the gap's label (trimmed, any case).
bool roomGapAnswered(const vondi::InspectionRecord& record, const std::string& sectionId, const RoomGap& gap,
                     const std::optional<std::string>& recordingEntryId);
// The indices neither skipped nor answered, in order.
std::vector<std::size_t> pendingRoomGaps(const vondi::InspectionRecord& record, const std::string& sectionId,
                                         const std::vector<RoomGap>& gaps, const std::set<std::size_t>& skipped,
                                         const std::optional<std::string>& recordingEntryId);

struct RoomGuideProgress {
    // "Step <k> of <n>", or "<n> of <n> steps" with nothing pending.
    std::string label;
    double fraction = 0;
    // With nothing pending: "All done here." or "All done here, except the steps you skipped."
    std::optional<std::string> doneText;
    // The current step's index with something pending.
    std::optional<std::size_t> current;
};
RoomGuideProgress roomGuideProgress(std::size_t gapCount, const std::vector<std::size_t>& pending,
                                    const std::set<std::size_t>& skipped);

struct RoomGapStepState {
    bool free = false;
    bool beingRecorded = false;
    bool photoEnabled = false;
    bool voiceEnabled = false;
    bool typeEnabled = false;
    bool skipEnabled = false;
    bool operator==(const RoomGapStepState&) const = default;
};
RoomGapStepState roomGapStepState(const vondi::InspectionRecord& record, const RoomGap& gap, bool busy,
                                  bool recording, const std::optional<std::string>& recordingEntryId);

}  // namespace quillory
