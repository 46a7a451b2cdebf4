#pragma once

// What the assessment dialog shows for each type, and how its locale and tax
// fields are filled from the company, the user and the country's defaults.
// Free of widgets, so the rules are checked without a display.

#include "vondi_common/models/assessment_type.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {
class DefaultConfigs;
class User;
}  // namespace vondi

namespace quillory {

struct AssessmentTypeIntroduction {
    const char* icon;  // a Material icon name
    const char* title;
    const char* summary;
    std::vector<const char*> bullets;
};

// The panel under the type cards, one per type (project management has no card
// but keeps its panel for the assessments that have it).
const AssessmentTypeIntroduction& assessmentTypeIntroduction(vondi::AssessmentType type);

// The types offered as cards, in order.
const std::vector<vondi::AssessmentType>& assessmentTypeCards();
const char* assessmentTypeCardLabel(vondi::AssessmentType type);
const char* assessmentTypeIcon(vondi::AssessmentType type);

// The first value not empty after trimming, trimmed; none otherwise.
std::optional<std::string> firstNonEmpty(const std::vector<std::optional<std::string>>& values);

// The tax and locale values of one source: the company, the user or the
// country's record.
struct TaxDefaultsSource {
    std::optional<std::string> country;
    std::optional<std::string> taxName;
    std::optional<double> taxRate;
    std::optional<std::string> currency;
    std::optional<std::string> currencySymbol;
    std::optional<std::string> unitSystem;
};

TaxDefaultsSource taxDefaultsSourceOf(const vondi::User& account);
TaxDefaultsSource taxDefaultsSourceOf(const vondi::DefaultConfigs& record);

// The country whose defaults are read: the property's, else the company's,
// the user's or the context user's, else the context's, else "NZ"; a country
// the user chose wins over all of them.
std::string taxDefaultsLookupCountry(const std::optional<std::string>& propertyCountry,
                                     const std::optional<TaxDefaultsSource>& company,
                                     const std::optional<TaxDefaultsSource>& user,
                                     const std::optional<std::string>& contextUserCountry,
                                     const std::string& contextCountry, bool countryTouched,
                                     const std::optional<std::string>& selectedCountry);

struct MergedTaxDefaults {
    std::string taxName;
    double taxRate = 0.15;
    std::string currency;
    std::string currencySymbol;
    std::string unitSystem;
};

// Company first, then the user, then the country's record, then the constants.
MergedTaxDefaults mergeTaxDefaults(const std::optional<TaxDefaultsSource>& company,
                                   const std::optional<TaxDefaultsSource>& user,
                                   const std::optional<TaxDefaultsSource>& record, const std::string& lookupCountry);

struct TaxDefaultsTouched {
    bool country = false;
    bool unitSystem = false;
    bool currency = false;
    bool tax = false;
};

// What a load writes: the hints always; the fields only when creating, and
// none the user has changed. Unset members are left as they are.
struct TaxDefaultsChange {
    std::string defaultTaxName;
    double defaultTaxRate = 0.15;
    std::optional<std::string> country;  // a code as Country::fromString gives it
    std::optional<std::string> unitSystem;
    std::optional<std::string> taxNameText;
    std::optional<std::string> taxRateText;
    std::optional<std::string> currency;
    std::optional<std::string> currencySymbol;
};

TaxDefaultsChange taxDefaultsChange(const MergedTaxDefaults& merged, const std::string& lookupCountry,
                                    const TaxDefaultsTouched& touched, bool editing);

}  // namespace quillory
