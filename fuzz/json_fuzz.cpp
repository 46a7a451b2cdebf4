// Arbitrary text through the JSON reader; whatever reads must write and read
// back to the same value, and write the same text again. A list read element
// by element gives the same elements. A check with limits accepts exactly
// what a parse with them reads, and counts the objects of a list alike.

#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using vondi::Json;

using fuzzing::require;

namespace {

void checkAgreesWithParse(std::string_view input) {
    vondi::JsonLimits limits;
    limits.maxDepth = 20;
    limits.maxKeys = 5;
    std::optional<Json> parsed;
    try {
        parsed = Json::parse(input, limits);
    } catch (const Json::parse_error&) {
    }
    std::optional<Json::CheckedText> checked;
    try {
        checked = Json::check(input, limits);
    } catch (const Json::parse_error&) {
    }
    require(parsed.has_value() == checked.has_value(), "a check and a parse disagree", std::string(input));
    if (!parsed) return;
    require(parsed->is_array() == (checked->type == Json::value_t::array), "a check saw another kind", std::string(input));
    std::size_t objects = 0;
    if (parsed->is_array()) {
        for (const Json& element : *parsed) objects += element.is_object() ? 1 : 0;
    }
    require(objects == checked->objectElements, "a check counted other objects", std::string(input));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkAgreesWithParse(std::string_view(reinterpret_cast<const char*>(data), size));
    Json value;
    try {
        value = Json::parse(data, data + size);
    } catch (const Json::parse_error&) {
        return 0;
    }
    // Parsed text is valid UTF-8, so the strict writer never fails.
    const std::string text = value.dump();
    const Json again = Json::parse(text);
    require(again == value, "written text reads back to another value", text);
    require(again.dump() == text, "written twice, the text differs", text);
    const Json indented = Json::parse(value.dump(2));
    require(indented == value, "indented text reads back to another value", text);
    if (value.is_array()) {
        // Read element by element, taking some whole and copying others: the
        // blocks reused from one element to the next must not show through.
        std::vector<Json> seen;
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        Json::forEachElement(input, vondi::JsonLimits{}, [&](Json& element) {
            if (seen.size() % 2) {
                seen.push_back(std::move(element));
            } else {
                seen.push_back(element);
            }
        });
        require(Json(std::move(seen)) == value, "read element by element, the list differs", text);
    }
    return 0;
}
