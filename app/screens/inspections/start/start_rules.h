#pragma once

// The rules of starting a site visit, free of widgets: the request the start
// view hands over, the briefing a transcript fills in, the status line of the
// briefing, the property drop-down's item text and the arguments of a new
// property made from the sheet's texts.

#include "app/screens/inspections/inspection_screen_state.h"
#include "app/services/providers/properties_providers.h"
#include "app/widgets/shared/assessment_form.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {
class Address;
class Property;
}  // namespace vondi

namespace quillory {

inline constexpr const char* kStartPersonInsured = "insured";
inline constexpr const char* kStartPersonTenant = "tenant";
inline constexpr const char* kStartPersonOther = "other";

// What the start view holds when a start button is pressed.
struct StartFields {
    std::string title;
    std::optional<std::string> propertyId;
    std::string briefing;
    std::vector<std::string> peoplePresent;
};

// Title and briefing trimmed; a visit for an assessment carries no title and no property.
InspectionStartRequest startRequest(const StartFields& fields, bool standalone,
                                    const std::optional<std::string>& briefingRecordingId, bool captureNow);

// Adds value at the end, or removes it when present: the order of switching on is kept.
std::vector<std::string> togglePerson(std::vector<std::string> people, const std::string& value);

// The briefing after a transcript notification, or none when nothing changes
// (no transcript, or the one written last). lastTranscript is updated.
std::optional<std::string> briefingWithTranscript(const std::string& briefing,
                                                  const std::optional<std::string>& transcript,
                                                  std::optional<std::string>& lastTranscript);

struct BriefingStatusInputs {
    bool waiting = false;
    bool transcribing = false;
    std::optional<std::string> message;
    std::optional<std::string> recordingId;
};

// The first line that applies, or none.
std::optional<std::string> briefingStatusLine(const BriefingStatusInputs& inputs);

// "Record briefing", or "Stop briefing (<n>s)" while recording.
std::string briefingMicLabel(bool recording, int durationSec);

// The drop-down's text of a property: its name, else its address, else "Unnamed property".
std::string startPropertyItemText(const vondi::Property& property);

inline constexpr const char* kNewPropertyNeedsNameOrAddress = "Enter a property name or address.";
inline constexpr const char* kNewPropertyNotReturned = "The new property was not returned. Please try again.";

// The sheet's texts after an address was picked (none: the search was cleared).
PropertyFieldTexts newPropertyTextsAfterPick(PropertyFieldTexts texts, const std::optional<vondi::Address>& address);

// What addProperty is called with; none when neither a name nor an address is given.
std::optional<NewProperty> newPropertyArguments(const PropertyFieldTexts& texts, vondi::PropertyType type,
                                                const std::optional<vondi::Address>& selected);

}  // namespace quillory
