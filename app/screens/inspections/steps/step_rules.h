#pragma once

// The rules of the details, suggestions and finish steps, apart from their
// widgets: what counts as a change, how a suggestion is keyed and whether the
// visit already has it, what is offered and chosen, and the finish figures.

#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {
struct InspectionRecord;
struct RecordEntry;
}  // namespace vondi

namespace quillory {

struct SavedSection;

// Details: the trimmed name or briefing differs from the record as it is now.
bool detailsChanged(const std::string& name, const std::string& briefing, const vondi::InspectionRecord& current);
// The people present joined with ", ", or "Only the inspector".
std::string peoplePresentText(const std::vector<std::string>& people);

// A suggestion's members as they come: a title that is not text is none, "sensitive"
// only when true, a saved section id only when it is non-empty text.
std::optional<std::string> suggestionTitle(const vondi::Json& suggestion);
bool suggestionSensitive(const vondi::Json& suggestion);
std::optional<std::string> suggestionSavedId(const vondi::Json& suggestion);
// The texts of "items"; anything else in it, or an "items" that is no list, gives none.
std::vector<std::string> suggestionItems(const vondi::Json& suggestion);

// "saved:<id>" with a saved section id, else "title:" and the trimmed lower-cased title.
std::string suggestionKey(const vondi::Json& suggestion);
std::string savedSectionKey(const SavedSection& section);
// An active section carries its saved id, or has its title (trimmed, lower-cased).
bool suggestionOnRecord(const vondi::Json& suggestion, const vondi::InspectionRecord& record);

// The loaded suggestions without a saved id that the record does not have yet.
std::vector<vondi::Json> briefingSuggestions(const std::vector<vondi::Json>& loaded,
                                             const vondi::InspectionRecord& record);
// The saved sections not removed.
std::vector<SavedSection> visibleSavedSections(const std::vector<SavedSection>& saved);
// The visible ones no active section carries.
std::vector<SavedSection> offeredSavedSections(const std::vector<SavedSection>& visible,
                                               const vondi::InspectionRecord& record);
// Adds what a load ticks: suggestions not "selected": false, saved sections always suggested.
void addLoadedSelection(std::set<std::string>& selected, const std::vector<vondi::Json>& loaded,
                        const std::vector<SavedSection>& saved);
// What "Use these" adds, in order: the ticked suggestions, then the ticked visible
// saved sections no suggestion stands for, as suggestions of their own.
std::vector<vondi::Json> chosenSuggestions(const std::vector<vondi::Json>& loaded,
                                           const std::vector<SavedSection>& visible,
                                           const std::set<std::string>& selected);
// The "add_section" fields of a chosen suggestion.
vondi::Json suggestionSectionFields(const vondi::Json& chosen);
// "Section added", "<n> sections added".
std::string sectionsAddedLabel(std::size_t count);
// "<n> uses", with " · sensitive" for a sensitive one.
std::string savedSectionSubtitle(const SavedSection& section);

// Finish: what the visit holds and what is left to settle.
struct FinishFigures {
    std::size_t sections = 0;
    std::size_t photos = 0;
    std::size_t clips = 0;
    std::size_t readings = 0;
    // Live unfiled entries with a photo, a clip or text, in entry order.
    std::vector<const vondi::RecordEntry*> leftovers;
    // Live suggested entries still open, in entry order.
    std::vector<const vondi::RecordEntry*> openSuggestions;
    bool audioInFlight = false;
};
// Points into record, which must outlive the figures.
FinishFigures finishFigures(const vondi::InspectionRecord& record);
// The label, else the text, else "Photo" with a photo, else "Voice observation".
std::string finishEntryLabel(const vondi::RecordEntry& entry);
// "<n> sections ready".
std::string finishHeading(std::size_t sections);
std::string finishSummary(const FinishFigures& figures);
// "Not done · 1 suggestion".
std::string notDoneTitle(std::size_t count);
// Four tiles a row from 560 wide, else two.
int finishTileColumns(int width);
// What a row of the finish list shows of an entry, so a row is built again only when it changed.
std::string finishRowSignature(const vondi::RecordEntry& entry);


}  // namespace quillory
