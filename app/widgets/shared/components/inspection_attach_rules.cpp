#include "app/widgets/shared/components/inspection_attach_rules.h"

#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_providers.h"

#include <unordered_set>

namespace quillory {

namespace {

// The property of each chosen listed visit, in list order ("none" as no value).
template <typename Visit>
void forEachChosen(const std::vector<std::string>& chosen, const std::vector<InspectionSummary>& listed, Visit visit) {
    const std::unordered_set<std::string> ids(chosen.begin(), chosen.end());
    for (const InspectionSummary& summary : listed) {
        if (!ids.count(summary.id)) continue;
        visit(summary.property ? &summary.property->id : nullptr);
    }
}

}  // namespace

InspectionListFilter attachableInspections(const std::optional<std::string>& assessmentId) {
    return InspectionListFilter{assessmentId};
}

std::optional<std::string> sharedInspectionProperty(const std::vector<std::string>& chosen,
                                                    const std::vector<InspectionSummary>& listed) {
    bool any = false;
    bool mixed = false;
    const std::string* shared = nullptr;
    forEachChosen(chosen, listed, [&](const std::string* property) {
        if (!any) {
            any = true;
            shared = property;
            return;
        }
        const bool same = property && shared ? *property == *shared : property == shared;
        if (!same) mixed = true;
    });
    if (!any || mixed || !shared) return std::nullopt;
    return *shared;
}

std::string inspectionAttachSubtitle(const InspectionSummary& summary) {
    const bool signedOff = summary.status && *summary.status == vondi::InspectionStatus::signedOff;
    std::string text = signedOff ? "Signed off" : "In progress";
    auto add = [&text](const std::string& part) { text += " \u00b7 " + part; };
    if (summary.inspector && !summary.inspector->name.empty()) add(summary.inspector->name);
    if (summary.property && !summary.property->name.empty()) add(summary.property->name);
    add(std::to_string(summary.entryCount) + " observations");
    if (!summary.assessments.empty()) {
        std::string names;
        for (const vondi::InspectionRef& assessment : summary.assessments) {
            if (!names.empty()) names += ", ";
            names += assessment.name.empty() ? std::string("an assessment") : assessment.name;
        }
        add("Also on " + names);
    }
    return text;
}

bool chosenInspectionsOnDifferentProperties(const std::vector<std::string>& chosen,
                                            const std::vector<InspectionSummary>& listed) {
    const std::string* first = nullptr;
    bool different = false;
    forEachChosen(chosen, listed, [&](const std::string* property) {
        if (!property) return;
        if (!first) {
            first = property;
        } else if (*property != *first) {
            different = true;
        }
    });
    return different;
}

}  // namespace quillory
