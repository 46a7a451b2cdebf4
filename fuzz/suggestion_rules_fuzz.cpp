// Arbitrary suggestion replies through the suggestions step's rules: each
// reply's objects are keyed, tested against a visit, offered, ticked and
// chosen, and made into section fields and items. Nothing in a reply may
// crash them or let an exception out.
#include "app/screens/inspections/steps/step_rules.h"
#include "app/services/api/inspection_api.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>
#include <vector>

namespace {

using vondi::Json;

const vondi::InspectionRecord& visit() {
    static const vondi::InspectionRecord record = vondi::InspectionRecord::fromJson(Json::parse(R"({
        "id": "r1", "title": "Unit 4", "status": "IN_PROGRESS",
        "sections": [{"id": "s1", "title": " Kitchen ", "position": 0},
                     {"id": "s2", "title": "Yard", "position": 1, "savedSectionId": "ss-1"},
                     {"id": "s3", "title": "Loft", "position": 2, "deletedAt": "2026-01-05T11:00:00Z"}],
        "entries": []})"));
    return record;
}

std::vector<quillory::SavedSection> saved() {
    std::vector<quillory::SavedSection> out;
    out.push_back(quillory::SavedSection{.id = "ss-1", .title = "Yard"});
    out.push_back(quillory::SavedSection{.id = "ss-2", .title = "Shed", .sensitive = true, .alwaysSuggest = true});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json reply;
    try {
        reply = Json::parse(text);
    } catch (const std::exception&) {
        return 0;
    }
    try {
        std::vector<Json> loaded;
        if (reply.is_array()) {
            for (const Json& element : reply) loaded.push_back(element);
        } else {
            loaded.push_back(reply);
        }
        const std::vector<quillory::SavedSection> visible = quillory::visibleSavedSections(saved());
        std::set<std::string> selected;
        quillory::addLoadedSelection(selected, loaded, saved());
        // Every other key unticked, so both sides of the choice are taken.
        bool drop = size % 2 == 0;
        for (auto it = selected.begin(); it != selected.end();) {
            it = (drop = !drop) ? selected.erase(it) : std::next(it);
        }
        std::size_t offered = quillory::briefingSuggestions(loaded, visit()).size();
        offered += quillory::offeredSavedSections(visible, visit()).size();
        for (const Json& suggestion : loaded) {
            (void)quillory::suggestionOnRecord(suggestion, visit());
            (void)quillory::suggestionKey(suggestion);
        }
        for (const Json& chosen : quillory::chosenSuggestions(loaded, visible, selected)) {
            const Json fields = quillory::suggestionSectionFields(chosen);
            if (!fields.at("title").is_string() || !fields.at("sensitive").is_boolean()) std::abort();
            for (const std::string& item : quillory::suggestionItems(chosen)) offered += item.size() > 0 ? 1 : 0;
        }
        (void)offered;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exception escaped the suggestion rules: %s\n", e.what());
        std::abort();
    }
    return 0;
}
