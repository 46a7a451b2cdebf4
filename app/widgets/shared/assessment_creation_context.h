#pragma once

// What a new assessment is created from: nothing, a claim event or a
// property, with the title and category it starts with.

#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

enum class AssessmentCreationType { property, event, standalone };

class AssessmentCreationContext {
public:
    struct StandaloneOptions {
        std::optional<std::string> defaultTitle;
        std::optional<std::string> defaultCategory;
        std::vector<std::string> inspectionRecordIds;
        std::optional<std::string> userCountry;
    };

    // "New Assessment" and "BASICASSESSMENT" unless given.
    static AssessmentCreationContext standalone(StandaloneOptions options = {});
    // "<address> Assessment - <event name>" on the event's property; event may be null.
    static AssessmentCreationContext forEvent(vondi::EventPtr event, std::string category);
    // "<property name> Assessment"; property may be null.
    static AssessmentCreationContext forProperty(vondi::PropertyPtr property);

    AssessmentCreationType creationType() const { return creationType_; }
    const vondi::PropertyPtr& property() const { return property_; }
    const vondi::EventPtr& event() const { return event_; }
    const std::string& defaultTitle() const { return defaultTitle_; }
    const std::string& defaultCategory() const { return defaultCategory_; }
    const std::optional<std::string>& userCountry() const { return userCountry_; }
    const std::vector<std::string>& inspectionRecordIds() const { return inspectionRecordIds_; }

    // The property's country (the event's property in the event flow), else
    // the user's, else "NZ". An empty code is a code.
    std::string country() const;

    // The one copy there is: the same context for another signed-in account.
    AssessmentCreationContext withUserCountry(std::optional<std::string> userCountry) const;

private:
    AssessmentCreationContext(AssessmentCreationType type, vondi::PropertyPtr property, vondi::EventPtr event,
                              std::string defaultTitle, std::string defaultCategory,
                              std::optional<std::string> userCountry, std::vector<std::string> inspectionRecordIds);

    AssessmentCreationType creationType_;
    vondi::PropertyPtr property_;
    vondi::EventPtr event_;
    std::string defaultTitle_;
    std::string defaultCategory_;
    std::optional<std::string> userCountry_;
    std::vector<std::string> inspectionRecordIds_;
};

}  // namespace quillory
