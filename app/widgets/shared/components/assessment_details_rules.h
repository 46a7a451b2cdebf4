#pragma once

// The rules of the assessment dialog's details panel: which properties the
// dropdown lists and which it shows as chosen, the year of an address's
// construction date, what an address pick writes into the property fields,
// the inspection date's text and its picker's days. Free of widgets, so they
// are checked (and fuzzed) without a display.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/date_picker_dialog.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
class Address;
}

namespace quillory {

// The loaded properties with a non-empty id, each id once, in order; the
// selected property first when it has an id and is not among them.
std::vector<vondi::PropertyPtr> propertyOptions(const std::vector<vondi::PropertyPtr>& loaded,
                                                const vondi::PropertyPtr& selected);

// The option with the selected property's id; null when none is selected or none matches.
vondi::PropertyPtr resolveSelectedProperty(const std::vector<vondi::PropertyPtr>& options,
                                           const vondi::PropertyPtr& selected);

// What the dropdown shows for a property: its name, or "Unnamed Property"
// when it has none or a blank one.
std::string propertyOptionLabel(const vondi::Property& property);

// "<name> Assessment", "Property Assessment" without a name (or a blank one).
std::string propertyAssessmentName(const vondi::Property& property);

// The first four-digit run beginning 19 or 20 that stands as a whole word;
// else the whole text as an integer that fits; else none (also for none and "").
std::optional<int> constructionYear(const std::optional<std::string>& constructionDate);
std::optional<int> constructionYear(std::string_view constructionDate);

// What picking an address (or clearing the search) writes; unset texts stay as they are.
struct AddressPickChange {
    std::optional<std::string> propertyCountry;  // the new value; none forgets it
    bool syncLocale = false;                     // an address was picked
    std::optional<std::string> roomHeightText;
    std::optional<std::string> yearBuiltText;
    std::optional<std::string> propertyNameText;
};

AddressPickChange addressPickChange(const std::optional<vondi::Address>& address, const std::string& propertyName);

// Month/day/year without leading zeros, in local time: "3/7/2025".
std::string inspectionDateText(const vondi::DateTime& date);

// From 730 days before now to 365 days after; it opens on dateInspected.
vondi::DatePickerRange inspectionDatePickerRange(const vondi::DateTime& dateInspected, const vondi::DateTime& now);

}  // namespace quillory
