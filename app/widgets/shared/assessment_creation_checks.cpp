// The parts of the creation service that need no container: the context's
// checks and the new assessment's body.
#include "app/widgets/shared/assessment_creation_context.h"
#include "app/widgets/shared/assessment_creation_service.h"

#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/units.h"

#include <string>
#include <utility>
#include <vector>

namespace quillory {

engine::Future<ValidationResult> AssessmentCreationService::validateCreationContext(
    const AssessmentCreationContext& context) {
    std::vector<std::string> errors;
    switch (context.creationType()) {
        case AssessmentCreationType::property:
            if (!context.property()) errors.emplace_back("Property is required for property-based assessment");
            break;
        case AssessmentCreationType::event:
            if (!context.event()) {
                errors.emplace_back("Event is required for event-based assessment");
            } else if (!context.event()->property) {
                errors.emplace_back("Event must have an associated property");
            }
            break;
        case AssessmentCreationType::standalone:
            break;
    }
    ValidationResult result;
    result.isValid = errors.empty();
    result.errors = std::move(errors);
    return engine::makeReadyFuture(std::move(result));
}

namespace {

// The defaults' value under key; a missing or null one falls back.
vondi::Json defaultOr(const vondi::Json& defaults, const char* key, vondi::Json fallback) {
    if (defaults.is_object()) {
        if (const vondi::Json* value = defaults.findMember(key); value && !value->is_null()) return *value;
    }
    return fallback;
}

}  // namespace

vondi::Json AssessmentCreationService::prepareDefaultAssessmentData(const AssessmentCreationContext& context,
                                                                    const vondi::Json& defaults) {
    const std::string country = context.country();
    vondi::Json body = vondi::Json::object();
    body["name"] = context.defaultTitle();
    body["description"] = nullptr;
    body["category"] = context.defaultCategory();
    body["dateInspected"] = *vondi::SkeletonModel::formatDateTime(vondi::DateTime::now());
    body["weather"] = nullptr;
    body["currency"] = defaultOr(defaults, "currency", "NZD");
    body["currencySymbol"] = defaultOr(defaults, "currencySymbol", "$");
    body["country"] = country;
    body["unitSystem"] = defaultOr(defaults, "unitSystem", vondi::unitSystemForCountry(country).value_or("metric"));
    body["taxName"] = defaultOr(defaults, "taxName", "TAX");
    body["status"] = "DRAFT";
    body["labourRate"] = defaultOr(defaults, "labourRate", 50.0);
    body["materialRate"] = defaultOr(defaults, "materialRate", 100.0);
    body["marginRate"] = defaultOr(defaults, "marginRate", 1.3);
    body["taxRate"] = defaultOr(defaults, "taxRate", 0.15);
    return body;
}

}  // namespace quillory
