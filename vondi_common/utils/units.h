#pragma once

// Unit systems ("metric" or "imperial") decided from countries and names, and
// the units line items offer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// "imperial" for US, LR and MM (trimmed, any case), "metric" for any other
// country, none for none or blank.
std::optional<std::string> unitSystemForCountry(const std::optional<std::string>& country);

// The unit system itself when it names one, else the country's, else the
// first usable fallback country's; none when nothing decides.
std::optional<std::string> resolveUnitSystem(const std::optional<std::string>& country,
                                             const std::optional<std::string>& unitSystem,
                                             const std::vector<std::optional<std::string>>& fallbackCountries = {});

// Whether the name, lower-cased but not trimmed, is "imperial".
bool isImperialUnitSystemName(const std::optional<std::string>& name);

// "hours" for LABOUR, "%" for OVERHEAD (any case), "each" otherwise.
std::string defaultLineItemUnitForType(const std::optional<std::string>& type);

// The units the line-item dialogs offer for a unit system.
const std::vector<std::string>& lineItemUnitOptionsForSystem(const std::optional<std::string>& system);

}  // namespace vondi
