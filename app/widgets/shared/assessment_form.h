#pragma once

// What the assessment dialog sends: the create and update bodies, the
// property object of an update, the locale keys and the report metadata rows.
// No widgets here, so the bodies can be checked and fuzzed on their own.

#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/property.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// One key and value of an assessment's report metadata.
struct MetadataFieldRow {
    std::string key;
    std::string value;
};

struct MetadataRowsResult {
    std::vector<MetadataFieldRow> rows;  // never empty: one blank row when there are none
    std::optional<std::string> error;    // why a non-empty text gave no entries: no JSON, or no object
};

// The entries of a metadata text that holds a JSON object, in its order, each
// value as its text form (empty for null). Anything else gives no entries
// and says why.
MetadataRowsResult metadataRowsFromText(const std::optional<std::string>& text);

// Keys trimmed, blank keys skipped, a later row of a key replacing the value
// in the first one's place; "{}" when nothing is left.
std::string metadataText(const std::vector<MetadataFieldRow>& rows);

// The eight property texts as the fields hold them.
struct PropertyFieldTexts {
    std::string name;
    std::string address;
    std::string owner;
    std::string squareMeter;
    std::string bedrooms;
    std::string bathrooms;
    std::string yearBuilt;
    std::string roomHeight;

    bool operator==(const PropertyFieldTexts&) const = default;

    // The record's values; room height "2.4" when it has none.
    static PropertyFieldTexts of(const vondi::Property& property);
};

std::optional<double> numberOfText(const std::string& text);
// The shortest text that reads back as value: 3.1 → "3.1".
std::string decimalText(double value);
std::optional<std::int64_t> integerOfText(const std::string& text);

struct LocaleChoice {
    std::optional<std::string> country;   // a country code
    std::optional<std::string> unitSystem;
    std::optional<std::string> currency;  // a currency code
    std::optional<std::string> currencySymbol;
};

// "country", "unitSystem", then "currency" with "currencySymbol" (the
// currency's own symbol when none is kept), each only when set.
void appendLocaleKeys(vondi::Json& body, const LocaleChoice& locale);

struct AssessmentFormValues {
    std::string name;
    vondi::AssessmentType type = vondi::AssessmentType::basicAssessment;
    vondi::DateTime dateInspected;
    std::string description;
    std::string weather;
    std::string taxName;
    std::string taxRateText;
    LocaleChoice locale;
    std::string clientId;  // empty when no client is chosen
    std::vector<std::string> priceListIds;
};

// "Rapid Assessment", "Damage & Maintenance Assessment", "Tender Assessment", "Project Management".
std::string defaultAssessmentName(vondi::AssessmentType type);

vondi::Json assessmentCreateBody(const AssessmentFormValues& values);

// The property of an update; none when there is no id and name, address and
// owner are blank. The five numbers go along when they parse, so nothing the
// user typed is dropped.
std::optional<vondi::Json> propertyUpdatePayload(const std::string& id, const PropertyFieldTexts& fields,
                                                 const std::string& address,
                                                 const std::optional<std::string>& country,
                                                 vondi::PropertyType type);

vondi::Json assessmentEditBody(const AssessmentFormValues& values, const std::optional<vondi::Json>& property,
                               const std::vector<MetadataFieldRow>& metadata);

}  // namespace quillory
