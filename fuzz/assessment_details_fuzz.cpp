// Arbitrary JSON as a picked address, as a property list and as the typed
// property name (three parts split at NUL bytes) through the details panel's
// rules: a record may be refused as a record, but the rules never fail, the
// year read is a four-digit 19xx/20xx or the whole text, and the options hold
// each non-empty id once.
#include "app/widgets/shared/components/assessment_details_rules.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/address.h"
#include "vondi_common/models/property.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::Json;

std::optional<Json> parsed(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (...) {
        return std::nullopt;
    }
}

void checkYear(std::string_view text) {
    const std::optional<int> year = constructionYear(text);
    if (!year) return;
    // Either a run written as it stands in the text, or the whole text an integer.
    const std::string written = std::to_string(*year);
    if (written.size() == 4 && (written.starts_with("19") || written.starts_with("20")) &&
        text.find(written) != std::string_view::npos) {
        return;
    }
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty()) std::abort();
    for (char c : text) {
        if (c < '0' || c > '9') std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(3);
    std::size_t at = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && at < 2) {
            ++at;
        } else {
            parts[at].push_back(static_cast<char>(data[i]));
        }
    }
    fuzzing::mustNotThrow("year of raw text", [&] {
        for (const std::string& part : parts) checkYear(part);
    });

    std::optional<vondi::Address> address;
    if (auto json = parsed(parts[0])) {
        fuzzing::guarded("address", [&] { address = vondi::Address::fromJson(*json); });
    }
    fuzzing::mustNotThrow("address pick", [&] {
        const AddressPickChange change = addressPickChange(address, parts[2]);
        if (!address) {
            if (change.propertyCountry || change.syncLocale || change.roomHeightText != "2.4" || change.yearBuiltText != "")
                std::abort();
            return;
        }
        if (change.propertyCountry != address->country || !change.syncLocale) std::abort();
        if (change.roomHeightText && change.roomHeightText->empty()) std::abort();
        if (change.yearBuiltText != (constructionYear(address->constructionDate)
                                         ? std::optional(std::to_string(*constructionYear(address->constructionDate)))
                                         : std::nullopt)) {
            std::abort();
        }
        if (change.propertyNameText && !parts[2].empty()) std::abort();
    });

    std::vector<vondi::PropertyPtr> loaded;
    if (auto json = parsed(parts[1]); json && json->is_array()) {
        for (std::size_t i = 0; i < json->size(); ++i) {
            fuzzing::guarded("property", [&] { loaded.push_back(vondi::Property::fromJson(json->at(i))); });
        }
    }
    fuzzing::mustNotThrow("options", [&] {
        const vondi::PropertyPtr selected = loaded.empty() ? nullptr : loaded.back();
        for (const vondi::PropertyPtr& chosen : {vondi::PropertyPtr(), selected}) {
            const auto options = propertyOptions(loaded, chosen);
            std::set<std::string> ids;
            for (const auto& option : options) {
                if (!option || option->id.empty() || !ids.insert(option->id).second) std::abort();
                if (propertyOptionLabel(*option).empty()) std::abort();
            }
            const auto shown = resolveSelectedProperty(options, chosen);
            if (chosen && !chosen->id.empty() && shown == nullptr) std::abort();
            if (shown && shown->id != chosen->id) std::abort();
        }
    });
    return 0;
}
