#include "app/widgets/shared/assessment_creation_context.h"

#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"

#include <utility>

namespace quillory {

AssessmentCreationContext::AssessmentCreationContext(AssessmentCreationType type, vondi::PropertyPtr property,
                                                     vondi::EventPtr event, std::string defaultTitle,
                                                     std::string defaultCategory,
                                                     std::optional<std::string> userCountry,
                                                     std::vector<std::string> inspectionRecordIds)
    : creationType_(type),
      property_(std::move(property)),
      event_(std::move(event)),
      defaultTitle_(std::move(defaultTitle)),
      defaultCategory_(std::move(defaultCategory)),
      userCountry_(std::move(userCountry)),
      inspectionRecordIds_(std::move(inspectionRecordIds)) {}

AssessmentCreationContext AssessmentCreationContext::standalone(StandaloneOptions options) {
    return AssessmentCreationContext(AssessmentCreationType::standalone, nullptr, nullptr,
                                     options.defaultTitle.value_or("New Assessment"),
                                     options.defaultCategory.value_or("BASICASSESSMENT"),
                                     std::move(options.userCountry), std::move(options.inspectionRecordIds));
}

AssessmentCreationContext AssessmentCreationContext::forEvent(vondi::EventPtr event, std::string category) {
    vondi::PropertyPtr property = event ? event->property : nullptr;
    const std::string address = property && property->address ? *property->address : std::string("Property");
    const std::string eventName = event && event->name ? *event->name : std::string("Event");
    std::string title = address + " Assessment - " + eventName;
    return AssessmentCreationContext(AssessmentCreationType::event, std::move(property), std::move(event),
                                     std::move(title), std::move(category), std::nullopt, {});
}

AssessmentCreationContext AssessmentCreationContext::forProperty(vondi::PropertyPtr property) {
    std::string title = (property && property->name ? *property->name : std::string("Property")) + " Assessment";
    return AssessmentCreationContext(AssessmentCreationType::property, std::move(property), nullptr,
                                     std::move(title), "BASICASSESSMENT", std::nullopt, {});
}

std::string AssessmentCreationContext::country() const {
    std::optional<std::string> found;
    switch (creationType_) {
        case AssessmentCreationType::standalone:
            break;
        case AssessmentCreationType::event:
            if (event_ && event_->property) found = event_->property->country;
            break;
        case AssessmentCreationType::property:
            if (property_) found = property_->country;
            break;
    }
    if (!found) found = userCountry_;
    return found.value_or("NZ");
}

AssessmentCreationContext AssessmentCreationContext::withUserCountry(std::optional<std::string> userCountry) const {
    AssessmentCreationContext copy = *this;
    copy.userCountry_ = std::move(userCountry);
    return copy;
}

}  // namespace quillory
