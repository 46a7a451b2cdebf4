/*
 * Holds the decisions behind the inspection steps as functions that keep no state, so the views
 * only draw and forward. Suggestions arrive as loose JSON and are read through small accessors
 * that turn a missing or mistyped member into a plain default. Keys built from them link the
 * loaded suggestions, the saved sections and the set of ticked ones: addLoadedSelection() puts
 * keys in, and chosenSuggestions() looks them up. The finish functions turn a record into counts,
 * texts and row signatures.
 */
#include "app/screens/inspections/steps/step_rules.h"

#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/api/inspection_api.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/text.h"

#include <memory>

namespace quillory {

using vondi::Json;

namespace {

std::string trimmed(std::string_view text) { return std::string(vondi::trimWhitespace(text)); }
// The form in which titles are compared, so " Roof" and "roof" count as the same title.
std::string matchable(std::string_view text) { return vondi::lowerCaseForMatching(vondi::trimWhitespace(text)); }

// Null both for a value that is no object and for a missing name, so callers need one check.
const Json* member(const Json& object, std::string_view name) {
    return object.is_object() ? object.findMember(name) : nullptr;
}

}  // namespace

bool detailsChanged(const std::string& name, const std::string& briefing, const vondi::InspectionRecord& current) {
    return trimmed(name) != current.title || trimmed(briefing) != current.briefing;
}

std::string peoplePresentText(const std::vector<std::string>& people) {
    if (people.empty()) return "Only the inspector";
    std::string out;
    for (const std::string& person : people) {
        if (!out.empty()) out += ", ";
        out += person;
    }
    return out;
}

std::optional<std::string> suggestionTitle(const Json& suggestion) {
    const Json* title = member(suggestion, "title");
    if (!title || !title->is_string()) return std::nullopt;
    return title->get<std::string>();
}

bool suggestionSensitive(const Json& suggestion) {
    const Json* sensitive = member(suggestion, "sensitive");
    return sensitive && sensitive->is_boolean() && sensitive->get<bool>();
}

// Empty text counts as no id; otherwise such suggestions would all share the key "saved:".
std::optional<std::string> suggestionSavedId(const Json& suggestion) {
    const Json* id = member(suggestion, "savedSectionId");
    if (!id || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
    return id->get<std::string>();
}

std::vector<std::string> suggestionItems(const Json& suggestion) {
    std::vector<std::string> out;
    const Json* items = member(suggestion, "items");
    if (!items || !items->is_array()) return out;
    for (const Json& item : *items) {
        if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
}

// A saved id wins over the title, so renaming a saved section does not change its key. Without
// one, " Roof " gives "title:roof".
std::string suggestionKey(const Json& suggestion) {
    if (auto saved = suggestionSavedId(suggestion)) return "saved:" + *saved;
    return "title:" + matchable(suggestionTitle(suggestion).value_or(""));
}

std::string savedSectionKey(const SavedSection& section) { return "saved:" + section.id; }

bool suggestionOnRecord(const Json& suggestion, const vondi::InspectionRecord& record) {
    const std::optional<std::string> saved = suggestionSavedId(suggestion);
    const std::string title = matchable(suggestionTitle(suggestion).value_or(""));
    for (const vondi::RecordSection& section : record.sections) {
        // Deleted sections do not count, so a suggestion can be offered again after its section
        // was deleted.
        if (section.deletedAt) continue;
        // Tested only when the suggestion has an id; two absent ids would otherwise compare equal
        // and match any section without one.
        if (saved && section.savedSectionId == saved) return true;
        if (matchable(section.title) == title) return true;
    }
    return false;
}

std::vector<Json> briefingSuggestions(const std::vector<Json>& loaded, const vondi::InspectionRecord& record) {
    std::vector<Json> out;
    for (const Json& suggestion : loaded) {
        // Suggestions with a saved id are left out even when the record lacks them.
        if (suggestionSavedId(suggestion) || suggestionOnRecord(suggestion, record)) continue;
        out.push_back(suggestion);
    }
    return out;
}

std::vector<SavedSection> visibleSavedSections(const std::vector<SavedSection>& saved) {
    std::vector<SavedSection> out;
    for (const SavedSection& section : saved) {
        if (!section.removedAt) out.push_back(section);
    }
    return out;
}

std::vector<SavedSection> offeredSavedSections(const std::vector<SavedSection>& visible,
                                               const vondi::InspectionRecord& record) {
    std::vector<SavedSection> out;
    for (const SavedSection& section : visible) {
        bool carried = false;
        for (const vondi::RecordSection& active : record.sections) {
            // Compares ids only, so a section that merely shares the title does not hide the saved
            // one.
            if (!active.deletedAt && active.savedSectionId == section.id) carried = true;
        }
        if (!carried) out.push_back(section);
    }
    return out;
}

// Only ever inserts, so ticks already in the set survive another load.
void addLoadedSelection(std::set<std::string>& selected, const std::vector<Json>& loaded,
                        const std::vector<SavedSection>& saved) {
    for (const Json& suggestion : loaded) {
        const Json* ticked = member(suggestion, "selected");
        // Only a real false unticks; a missing "selected" or one of another type leaves the
        // suggestion ticked.
        if (ticked && ticked->is_boolean() && !ticked->get<bool>()) continue;
        selected.insert(suggestionKey(suggestion));
    }
    for (const SavedSection& section : saved) {
        if (section.alwaysSuggest) selected.insert(savedSectionKey(section));
    }
}

std::vector<Json> chosenSuggestions(const std::vector<Json>& loaded, const std::vector<SavedSection>& visible,
                                    const std::set<std::string>& selected) {
    std::vector<Json> out;
    std::set<std::string> suggested;
    for (const Json& suggestion : loaded) {
        const std::string key = suggestionKey(suggestion);
        // Noted so that a saved section with the same key is not added a second time. With
        // "saved:7" both suggested and visible, only the suggestion goes out.
        suggested.insert(key);
        if (selected.contains(key)) out.push_back(suggestion);
    }
    for (const SavedSection& section : visible) {
        const std::string key = savedSectionKey(section);
        if (section.removedAt || !selected.contains(key) || suggested.contains(key)) continue;
        // Shaped like a loaded suggestion, so suggestionSectionFields() can read either kind.
        out.push_back(Json::object({{"title", section.title}, {"sensitive", section.sensitive},
                                    {"savedSectionId", section.id}, {"items", Json::array()}}));
    }
    return out;
}

Json suggestionSectionFields(const Json& chosen) {
    const std::optional<std::string> saved = suggestionSavedId(chosen);
    Json fields = Json::object({{"title", suggestionTitle(chosen).value_or("")},
                                {"sensitive", suggestionSensitive(chosen)},
                                {"origin", saved ? "SAVED" : "SUGGESTED"}});
    // Present only for a saved origin, so "origin" and the id always agree.
    if (saved) fields["savedSectionId"] = *saved;
    return fields;
}

std::string sectionsAddedLabel(std::size_t count) {
    return count == 1 ? std::string("Section added") : std::to_string(count) + " sections added";
}

std::string savedSectionSubtitle(const SavedSection& section) {
    std::string out = std::to_string(section.useCount) + " uses";
    if (section.sensitive) out += " · sensitive";
    return out;
}

// Gathers all figures in one pass over the sections and one over the entries. An entry can be in
// both lists, for example an unfiled open suggestion with text.
FinishFigures finishFigures(const vondi::InspectionRecord& record) {
    FinishFigures figures;
    for (const vondi::RecordSection& section : record.sections) {
        if (!section.deletedAt) ++figures.sections;
    }
    for (const vondi::RecordEntry& entry : record.entries) {
        // Comes before the counting, so the photos, clips and audio of a deleted entry have no
        // effect.
        if (entry.deletedAt) continue;
        figures.photos += entry.images.size();
        figures.clips += entry.audio.size();
        if (entry.kind == vondi::EntryKind::reading || entry.kind == vondi::EntryKind::dimension) ++figures.readings;
        // An unfiled entry without photo, clip or text has nothing to file and is not listed as a
        // leftover.
        const bool holds = !entry.images.empty() || !entry.audio.empty() || (entry.text && !entry.text->empty());
        if (!entry.sectionId && holds) figures.leftovers.push_back(&entry);
        if (entry.suggested && entry.status == vondi::EntryStatus::open) figures.openSuggestions.push_back(&entry);
        if (entry.audioInFlight()) figures.audioInFlight = true;
    }
    return figures;
}

// Empty text is treated like none at each step, so the row always gets a visible label.
std::string finishEntryLabel(const vondi::RecordEntry& entry) {
    if (entry.label && !entry.label->empty()) return *entry.label;
    if (entry.text && !entry.text->empty()) return *entry.text;
    if (!entry.images.empty()) return "Photo";
    return "Voice observation";
}

std::string finishHeading(std::size_t sections) { return inspectionCount(sections, "section") + " ready"; }

std::string finishSummary(const FinishFigures& figures) {
    if (figures.leftovers.empty() && figures.openSuggestions.empty()) {
        return "Everything is filed. Sign off to lock the record.";
    }
    return "A few things to settle first, or sign off as it is.";
}

std::string notDoneTitle(std::size_t count) { return "Not done · " + inspectionCount(count, "suggestion"); }

// The limit itself belongs to the wide layout: 560 gives 4, 559 gives 2.
int finishTileColumns(int width) { return width >= 560 ? 4 : 2; }

// The update time makes the signature change even when an edit leaves the label as it was.
std::string finishRowSignature(const vondi::RecordEntry& entry) {
    return finishEntryLabel(entry) + '\x1f' + entry.updatedAt.value_or("");
}

}  // namespace quillory
