// Arbitrary bytes as an assessment read as the edit form reads it, then its
// save body; and as metadata text through rows and back. A type or format
// error, never a crash; rows written back read again as the same map.
#include "app/widgets/shared/assessment_form.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/property.h"
#include "vondi_common/utils/percent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace quillory;
using vondi::Json;

void roundTripMetadata(const std::optional<std::string>& text) {
    const MetadataRowsResult rows = metadataRowsFromText(text);
    if (rows.rows.empty()) std::abort();
    const std::string saved = metadataText(rows.rows);
    const MetadataRowsResult again = metadataRowsFromText(saved);
    if (again.error && saved != "{}") std::abort();
    if (metadataText(again.rows) != saved) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzing::mustNotThrow("metadata", [&] { roundTripMetadata(text); });
    Json json;
    try {
        json = Json::parse(text);
    } catch (...) {
        return 0;
    }
    fuzzing::guarded("Assessment", [&] {
        auto assessment = vondi::Assessment::fromJson(json);
        if (!assessment) return;
        fuzzing::mustNotThrow("edit body", [&] {
            AssessmentFormValues values;
            values.name = assessment->name.value_or("");
            values.description = assessment->description.value_or("");
            values.weather = assessment->weather.value_or("");
            values.taxName = assessment->taxName.value_or("");
            values.taxRateText = vondi::formatPercent(assessment->taxRate);
            values.type = vondi::AssessmentType::fromString(assessment->category);
            if (assessment->dateInspected) values.dateInspected = *assessment->dateInspected;
            values.locale = {assessment->country, assessment->unitSystem, assessment->currency,
                             assessment->currencySymbol};
            PropertyFieldTexts fields;
            std::string id;
            std::optional<std::string> country;
            vondi::PropertyType type = vondi::PropertyType::residential;
            if (assessment->property) {
                fields = PropertyFieldTexts::of(*assessment->property);
                id = assessment->property->id;
                country = assessment->property->country;
                type = assessment->property->propertyType;
            }
            roundTripMetadata(assessment->metadata);
            const auto rows = metadataRowsFromText(assessment->metadata).rows;
            const auto property = propertyUpdatePayload(id, fields, fields.address, country, type);
            const Json body = assessmentEditBody(values, property, rows);
            const Json created = assessmentCreateBody(values);
            if (!body["metadata"].is_string() || created["status"] != "DRAFT") std::abort();
            (void)Json::parse(body.dump());
        });
    });
    return 0;
}
