/*
 * Chooses between metric and imperial and derives line-item units from that choice. An explicit
 * system name wins over the country, and the country over the fallbacks, the first answer ending
 * the search.
 */
#include "vondi_common/utils/units.h"

#include "vondi_common/utils/text.h"

namespace vondi {

std::optional<std::string> unitSystemForCountry(const std::optional<std::string>& country) {
    if (!country) return std::nullopt;
    const std::string_view trimmed = trimWhitespace(*country);
    if (trimmed.empty()) return std::nullopt;
    const std::string code = upperCaseForMatching(trimmed);
    // Any text that is not blank decides: an unknown code such as "XX" gives "metric", so
    // resolveUnitSystem asks no fallback country after it.
    return code == "US" || code == "LR" || code == "MM" ? "imperial" : "metric";
}

std::optional<std::string> resolveUnitSystem(const std::optional<std::string>& country,
                                             const std::optional<std::string>& unitSystem,
                                             const std::vector<std::optional<std::string>>& fallbackCountries) {
    if (unitSystem) {
        const std::string name = lowerAscii(trimWhitespace(*unitSystem));
        // Any other name, a blank one included, is ignored and the countries decide.
        if (name == "imperial" || name == "metric") return name;
    }
    if (auto fromCountry = unitSystemForCountry(country)) return fromCountry;
    for (const auto& fallback : fallbackCountries) {
        if (auto decided = unitSystemForCountry(fallback)) return decided;
    }
    return std::nullopt;
}

bool isImperialUnitSystemName(const std::optional<std::string>& name) {
    return name && equalsIgnoringAsciiCase(*name, "imperial");
}

std::string defaultLineItemUnitForType(const std::optional<std::string>& type) {
    const std::string name = upperCaseForMatching(type.value_or(""));
    if (name == "LABOUR") return "hours";
    if (name == "OVERHEAD") return "%";
    return "each";
}

// The lists are built once and live until the process ends, so the returned reference stays valid.
// No system, or any name other than imperial, gets the metric list.
const std::vector<std::string>& lineItemUnitOptionsForSystem(const std::optional<std::string>& system) {
    static const std::vector<std::string> imperial{"each", "ft",    "sqft", "in",  "yd", "cuft", "lb",
                                                   "gal",  "hours", "section", "sum", "%",  "no"};
    static const std::vector<std::string> metric{"each",  "m",       "m2",  "lm", "m3", "kg", "L",
                                                 "hours", "section", "sum", "%",  "no"};
    return isImperialUnitSystemName(system) ? imperial : metric;
}

}  // namespace vondi
