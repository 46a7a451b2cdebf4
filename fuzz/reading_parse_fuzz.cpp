// Arbitrary bytes as a typed reading: the parse never fails, every number it
// gives is finite, and what it gives writes back as valid UTF-8 without
// "inf" or "nan".
#include "app/screens/inspections/capture/parsed_reading.h"

#include <glib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool holds, const char* what, const std::string& input) {
    if (holds) return;
    std::fprintf(stderr, "%s for input of %zu bytes\n", what, input.size());
    std::abort();
}

bool validUtf8(const std::string& text) { return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const quillory::ParsedReading parsed = quillory::ParsedReading::parse(input);
    check(!parsed.value || std::isfinite(*parsed.value), "a value that is not finite", input);
    check(!parsed.referenceValue || std::isfinite(*parsed.referenceValue), "a reference that is not finite", input);
    check(parsed.text.has_value(), "no text", input);
    check(validUtf8(*parsed.text) && (!parsed.unit || validUtf8(*parsed.unit)), "broken UTF-8 out", input);
    check(!parsed.unit || (!parsed.unit->empty() && g_utf8_strlen(parsed.unit->data(), -1) <= 6), "a unit of the wrong length", input);
    const std::string written =
        quillory::ParsedReading::format(parsed.value, parsed.unit, parsed.referenceValue, parsed.text);
    check(validUtf8(written), "broken UTF-8 written", input);
    // Written back and read again, the numbers stay what they were.
    const quillory::ParsedReading again = quillory::ParsedReading::parse(written);
    if (parsed.value) check(again.value == parsed.value, "the value does not read back", input);
    return 0;
}
