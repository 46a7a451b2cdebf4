/*
 * Turns the texts and flags of the start view and the new property sheet into requests, labels and
 * arguments. The functions keep no state of their own: they work on what they are given and return
 * new values, with lastTranscript as the one argument that is written to. The two paths to a
 * result are startRequest() for a visit, and newPropertyTextsAfterPick() followed by
 * newPropertyArguments() for a property.
 */
#include "app/screens/inspections/start/start_rules.h"

#include "app/widgets/shared/components/assessment_details_rules.h"
#include "vondi_common/models/address.h"
#include "vondi_common/models/property.h"
#include "vondi_common/utils/text.h"

#include <algorithm>

namespace quillory {

namespace {

// Separates "nothing entered" from a value: "  " gives none and " Ann " gives "Ann".
std::optional<std::string> given(std::string_view text) {
    const std::string_view kept = vondi::trimWhitespace(text);
    if (kept.empty()) return std::nullopt;
    return std::string(kept);
}

}  // namespace

InspectionStartRequest startRequest(const StartFields& fields, bool standalone,
                                    const std::optional<std::string>& briefingRecordingId, bool captureNow) {
    InspectionStartRequest request;
    // Without standalone both members keep their defaults, whatever the fields hold.
    if (standalone) {
        request.title = std::string(vondi::trimWhitespace(fields.title));
        request.propertyId = fields.propertyId;
    }
    request.briefing = std::string(vondi::trimWhitespace(fields.briefing));
    request.peoplePresent = fields.peoplePresent;
    request.briefingRecordingId = briefingRecordingId;
    request.captureNow = captureNow;
    return request;
}

// Works on its own copy, so the caller has to assign the result. From [insured, tenant], toggling
// insured gives [tenant], and toggling it again gives [tenant, insured].
std::vector<std::string> togglePerson(std::vector<std::string> people, const std::string& value) {
    const auto found = std::find(people.begin(), people.end(), value);
    if (found != people.end()) {
        people.erase(found);
    } else {
        people.push_back(value);
    }
    return people;
}

std::optional<std::string> briefingWithTranscript(const std::string& briefing,
                                                  const std::optional<std::string>& transcript,
                                                  std::optional<std::string>& lastTranscript) {
    // Notifications repeat while the transcript stays the same; without this comparison each of
    // them would append the text again. A missing transcript leaves lastTranscript as it was.
    if (!transcript || transcript == lastTranscript) return std::nullopt;
    lastTranscript = transcript;
    // Only the end is trimmed, so exactly one line break separates the parts: "Leak \n" and "Wet
    // wall" give "Leak\nWet wall". A blank briefing becomes the transcript alone, with no empty
    // first line.
    const std::string_view kept = vondi::trimTrailingWhitespace(briefing);
    if (kept.empty()) return *transcript;
    return std::string(kept) + "\n" + *transcript;
}

// The order is the priority: waiting for delivery hides a running transcription, and a message
// hides the plain note that a recording is kept.
std::optional<std::string> briefingStatusLine(const BriefingStatusInputs& inputs) {
    if (inputs.waiting) return "Briefing saved on this device. Waiting for delivery before linking it to the site visit.";
    if (inputs.transcribing) return "Briefing recording kept. Transcribing into the briefing\u2026";
    if (inputs.message) return inputs.message;
    if (inputs.recordingId) return "Briefing recording kept";
    return std::nullopt;
}

std::string briefingMicLabel(bool recording, int durationSec) {
    if (!recording) return "Record briefing";
    // A negative duration is shown as 0, so -1 gives "Stop briefing (0s)".
    return "Stop briefing (" + std::to_string(std::max(durationSec, 0)) + "s)";
}

std::string startPropertyItemText(const vondi::Property& property) {
    // A blank name or address names nothing: the row would be empty.
    if (property.name && !vondi::trimWhitespace(*property.name).empty()) return *property.name;
    if (property.address && !vondi::trimWhitespace(*property.address).empty()) return *property.address;
    return "Unnamed property";
}

PropertyFieldTexts newPropertyTextsAfterPick(PropertyFieldTexts texts, const std::optional<vondi::Address>& address) {
    // The rule also gets the name already in the form. Each part of its answer is optional, and an
    // absent part leaves that text as it was.
    const AddressPickChange change = addressPickChange(address, texts.name);
    if (change.roomHeightText) texts.roomHeight = *change.roomHeightText;
    if (change.yearBuiltText) texts.yearBuilt = *change.yearBuiltText;
    if (change.propertyNameText) texts.name = *change.propertyNameText;
    return texts;
}

std::optional<NewProperty> newPropertyArguments(const PropertyFieldTexts& texts, vondi::PropertyType type,
                                                const std::optional<vondi::Address>& selected) {
    const std::optional<std::string> name = given(texts.name);
    const std::optional<std::string> address = given(texts.address);
    // Only the two texts count here: a picked address does not make up for both being blank.
    if (!name && !address) return std::nullopt;
    NewProperty property;
    // The record always sends an address: "" when only a name is given.
    if (selected && selected->fullAddress) {
        // The pick's full address takes precedence over the address text, which is used only when
        // there is no pick or the pick has no full address.
        property.address = *selected->fullAddress;
    } else {
        property.address = address.value_or("");
    }
    // Only a pick knows the country; for a typed address the member keeps its default.
    if (selected) property.country = selected->country;
    property.name = name;
    property.owner = given(texts.owner);
    property.propertyType = type;
    // Room height and area are parsed as numbers that may have a fraction, like the sheet's
    // initial "2.4"; year and room counts go through the integer parser.
    property.roomHeight = numberOfText(texts.roomHeight);
    property.yearBuilt = integerOfText(texts.yearBuilt);
    property.squareMeter = numberOfText(texts.squareMeter);
    property.bedrooms = integerOfText(texts.bedrooms);
    property.bathrooms = integerOfText(texts.bathrooms);
    return property;
}

}  // namespace quillory
