// Arbitrary text as the stored "ui_preferences" value: the bounded parse and
// both readers may reject it only with the records' failure kinds; whatever
// reads must write a text that reads back to an equal record.

#include "app/core/app_ui_preferences.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/theme/appearance/ui_preferences.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

template <typename Record>
void roundTrip(const char* what, const vondi::Json& object) {
    fuzzing::guarded(what, [&] {
        const Record record = Record::fromJson(object);
        const std::string text = record.toJson().dump();
        const std::optional<vondi::Json> again = vondi::parseStoredPreferences(text);
        if (!again || !(Record::fromJson(*again) == record)) {
            std::fprintf(stderr, "%s: written record reads back differently: %s\n", what, text.c_str());
            std::abort();
        }
        (void)record.hash();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<vondi::Json> object = vondi::parseStoredPreferences(text);
    if (!object) return 0;
    roundTrip<vondi::UIPreferencesBase>("UIPreferencesBase", *object);
    roundTrip<quillory::AppUIPreferences>("AppUIPreferences", *object);
    fuzzing::guarded("getActiveGradient", [&] {
        const quillory::AppUIPreferences record = quillory::AppUIPreferences::fromJson(*object);
        (void)quillory::getActiveGradient(record);
        (void)quillory::toString(record);
    });
    return 0;
}
