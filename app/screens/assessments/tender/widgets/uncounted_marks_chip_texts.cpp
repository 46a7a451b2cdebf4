#include "app/screens/assessments/tender/widgets/uncounted_marks_chip_texts.h"

#include "app/models/record_read.h"

#include <vector>

namespace quillory {

std::string toString(UncountedMarkAction action) {
    switch (action) {
        case UncountedMarkAction::file: return "UncountedMarkAction.file";
        case UncountedMarkAction::approveOxasFiling: return "UncountedMarkAction.approveOxasFiling";
        case UncountedMarkAction::discardOxasFiling: return "UncountedMarkAction.discardOxasFiling";
    }
    return "UncountedMarkAction.file";
}

std::string uncountedMarkName(const UncountedMark& mark) { return mark.label.empty() ? mark.annotationId : mark.label; }

std::string uncountedMarkSubtitle(const UncountedMark& mark) {
    std::vector<std::string> parts;
    parts.push_back(mark.fileName + " p" + std::to_string(mark.page));
    if (mark.reading) parts.push_back(fixedText(mark.reading->value, 2) + " " + mark.reading->unit);
    if (auto reason = mark.reason()) {
        parts.emplace_back(reason->label());
    } else if (!mark.reasonText.empty()) {
        parts.push_back(mark.reasonText);
    }
    if (mark.stagedProposalId) parts.emplace_back("Oxa proposed a filing for review");
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += " · ";
        joined += part;
    }
    return joined;
}

}  // namespace quillory
