/*
 * Turns a segment into a JSON map and back, and makes altered copies of it. toMap writes the same
 * four keys that fromMap reads, and fromMap checks the kind of a value before it converts it.
 */
#include "vondi_common/speech/transcript_segment.h"

#include <stdexcept>

namespace vondi {

Json TranscriptSegment::toMap() const {
    return Json::object({{"text", text}, {"speaker", speaker}, {"startTime", startTime}, {"isPartial", isPartial}});
}

TranscriptSegment TranscriptSegment::fromMap(const Json& map) {
    if (!map.is_object()) throw std::invalid_argument("TranscriptSegment: not a map");
    // A missing key is checked as a null value, so it fails with the same message as a value of
    // the wrong kind.
    const auto field = [&](const char* key, bool (Json::*is)() const noexcept, const char* kind) -> const Json& {
        const Json& value = map.contains(key) ? map[key] : Json();
        if (!(value.*is)()) throw std::invalid_argument(std::string("TranscriptSegment: \"") + key + "\" is not " + kind);
        // Refers into the caller's map, since the checked value above ends with this call.
        return map[key];
    };
    TranscriptSegment segment;
    segment.text = field("text", &Json::is_string, "a text").get<std::string>();
    segment.speaker = field("speaker", &Json::is_string, "a text").get<std::string>();
    segment.startTime = field("startTime", &Json::is_number, "a number").get<double>();
    // An explicit null counts as missing and leaves the default.
    if (map.contains("isPartial") && !map["isPartial"].is_null()) {
        segment.isPartial = field("isPartial", &Json::is_boolean, "a boolean").get<bool>();
    }
    return segment;
}

// An empty string is a given value and replaces the old one; only nullopt keeps it.
TranscriptSegment TranscriptSegment::copyWith(std::optional<std::string> newText, std::optional<std::string> newSpeaker,
                                              std::optional<double> newStartTime, std::optional<bool> newIsPartial) const {
    return {newText ? std::move(*newText) : text, newSpeaker ? std::move(*newSpeaker) : speaker,
            newStartTime.value_or(startTime), newIsPartial.value_or(isPartial)};
}

}  // namespace vondi
