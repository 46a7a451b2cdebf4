#pragma once

// The site-visit screen's own state and the rules over it, without widgets:
// which step shows, which section is selected, what the app bar says, and how
// a new session moves the selection.

#include "vondi_common/utils/json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
struct InspectionRecord;
}

namespace quillory {

enum class InspectionStep { suggestions, working, finish, details };

// From this window width the section list and the section view stand side by side.
inline constexpr int kInspectionSideBySideWidth = 720;
// From this width the list column is wider.
inline constexpr int kInspectionWideListWidth = 1100;
inline constexpr int kInspectionReadableMaxWidth = 640;

struct InspectionScreenState {
    InspectionStep step = InspectionStep::working;
    // None: the entries that need a section.
    std::optional<std::string> selectedSectionId;
    bool sectionOpened = false;
    std::optional<std::string> focusEntryId;
    // Sent with every start from this screen, so a retried start makes no second visit.
    std::string startKey;
    bool initialised = false;
    bool chatHidePending = false;
    // The open composer and the entry it edits (the capture composer fills them).
    std::optional<std::string> composerKey;
    std::optional<std::string> editingEntryId;
};

// What the screen's route completes with once a visit generated an assessment.
struct InspectionRouteResult {
    std::string assessmentId;
    std::string sessionId;
    bool operator==(const InspectionRouteResult&) const = default;
};

// What the start view hands over.
struct InspectionStartRequest {
    std::string title;
    std::optional<std::string> propertyId;
    std::string briefing;
    std::vector<std::string> peoplePresent;
    std::optional<std::string> briefingRecordingId;
    bool captureNow = false;
};

// "1 photo", "2 photos", "0 sections".
std::string inspectionCount(std::size_t count, std::string_view noun);

// The job the visit belongs to, from its assessments; none asks for the caller's label.
std::optional<std::string> inspectionJobLabel(const vondi::InspectionRecord& record,
                                              const std::optional<std::string>& targetAssessmentId);

std::string inspectionTitle(const InspectionScreenState& state, const vondi::InspectionRecord* record);

// Selects a section (none: the entries that need one) and opens it.
InspectionScreenState inspectionSelect(InspectionScreenState state, std::optional<std::string> sectionId);

// The selection after the session's record changed from previous (none: the first record) to next.
InspectionScreenState inspectionOnRecord(InspectionScreenState state, const vondi::InspectionRecord* previous,
                                         const vondi::InspectionRecord& next);

// The state one step back, or none when there is no step back.
std::optional<InspectionScreenState> inspectionStepBack(const InspectionScreenState& state, bool hasRecord, int width);

// The section list alone on a narrow window.
bool inspectionPhoneList(const InspectionScreenState& state, int width);
// The list column's width beside the section view; 0 when they do not stand side by side.
int inspectionListColumnWidth(int width);
// "section-view-<id>", or "section-view-unsorted" for the entries that need a section.
std::string inspectionSectionViewKey(const InspectionScreenState& state);

inline constexpr const char* kInspectionFocusMissing = "The linked observation is not available in this site visit.";
// The error banner's text: the missing focus entry wins over the session's error.
std::optional<std::string> inspectionBannerText(const InspectionScreenState& state,
                                                const vondi::InspectionRecord* record,
                                                const std::optional<std::string>& sessionError);

// The body of a start: what is given, and the screen's start key.
vondi::Json inspectionStartBody(const std::string& startKey, const InspectionStartRequest& request);

}  // namespace quillory

namespace quillory {

// Whether two replies show the same visit, as far as the steps draw it: a
// session change that keeps it leaves the step's widgets alone.
bool inspectionSameRecord(const vondi::InspectionRecord& a, const vondi::InspectionRecord& b);

}  // namespace quillory
