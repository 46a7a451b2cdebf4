// Arbitrary bytes as event, property and address JSON through their readers,
// then the three creation contexts, their country, their checks and the new
// assessment's body; and as an address search reply. A type or format error,
// never a crash.
#include "app/widgets/shared/assessment_creation_context.h"
#include "app/widgets/shared/assessment_creation_service.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/address.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using quillory::AssessmentCreationContext;
using quillory::AssessmentCreationService;
using vondi::Json;

void exercise(const AssessmentCreationContext& context, const Json& defaults) {
    const std::string country = context.country();
    auto checked = AssessmentCreationService::validateCreationContext(context);
    if (!checked.isDone() || !checked.value().warnings.empty()) std::abort();
    if (checked.value().isValid != checked.value().errors.empty()) std::abort();
    const Json body = AssessmentCreationService::prepareDefaultAssessmentData(context, defaults);
    if (body.size() != 15 || body["status"] != "DRAFT" || body["country"] != country) std::abort();
    (void)body.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Json json;
    try {
        json = Json::parse(text);
    } catch (...) {
        return 0;
    }
    // The input is also the defaults map: its values are used as they come.
    fuzzing::guarded("Event", [&] {
        auto event = vondi::Event::fromJson(json);
        exercise(AssessmentCreationContext::forEvent(event, "DAMAGEASSESSMENT"), json);
        exercise(AssessmentCreationContext::forEvent(event, "DAMAGEASSESSMENT").withUserCountry("AU"), json);
    });
    fuzzing::guarded("Property", [&] {
        auto property = vondi::Property::fromJson(json);
        exercise(AssessmentCreationContext::forProperty(property), json);
        const auto name = property->name.value_or("");
        exercise(AssessmentCreationContext::standalone({.defaultTitle = name, .userCountry = property->country}), json);
    });
    fuzzing::guarded("Address", [&] {
        auto address = vondi::Address::fromJson(json);
        (void)address.toJson().dump();
        exercise(AssessmentCreationContext::standalone({.defaultTitle = address.fullAddress,
                                                        .defaultCategory = address.constructionDate,
                                                        .userCountry = address.country}),
                 json);
    });
    fuzzing::guarded("address search reply", [&] {
        for (const auto& address : vondi::Address::listFromSearchReply(json)) (void)address.toJson().dump();
    });
    return 0;
}
