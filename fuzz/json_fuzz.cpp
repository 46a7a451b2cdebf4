// Arbitrary text through the JSON reader; whatever reads must write and read
// back to the same value, and write the same text again.

#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using vondi::Json;

namespace {

void require(bool holds, const char* what, const std::string& text) {
    if (holds) return;
    std::fprintf(stderr, "%s: %s\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    return 0;
}
