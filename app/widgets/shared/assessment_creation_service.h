#pragma once

// The default settings of new assessments (rates, tax, currency, unit system)
// from the company account, the signed-in user and the backend's per-country
// defaults, with fixed New Zealand fallbacks.

#include "app/widgets/shared/validation_result.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <string>

namespace quillory {

class AssessmentCreationContext;

class AssessmentCreationService {
public:
    explicit AssessmentCreationService(engine::Ref ref) : ref_(std::move(ref)) {}

    // An object with exactly "labourRate", "materialRate", "marginRate",
    // "taxRate", "taxName", "currency", "currencySymbol" and "unitSystem", in
    // that order. Never fails: a part that cannot be loaded is logged and
    // falls back.
    engine::Future<vondi::Json> loadDefaultConfigs(std::string country);

    // The context's own errors (a flow without what it is created from);
    // never warnings, never fails.
    static engine::Future<ValidationResult> validateCreationContext(const AssessmentCreationContext& context);

    // The body of a new draft assessment: the context's title, category and
    // country, now as the inspection date, and the defaults with the fixed
    // fallbacks for whatever they lack.
    static vondi::Json prepareDefaultAssessmentData(const AssessmentCreationContext& context,
                                                    const vondi::Json& defaults);

private:
    engine::Ref ref_;
};

// Kept for the container's life.
extern const engine::Provider<std::shared_ptr<AssessmentCreationService>> assessmentCreationServiceProvider;

}  // namespace quillory
