#include "app/screens/assessments/widgets/line_items/line_item_citations.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/text.h"

#include <cmath>
#include <functional>
#include <optional>
#include <unordered_set>

namespace quillory {

namespace {

template <typename Optional>
std::string trimmedOf(const Optional& text) {
    return text ? std::string(vondi::trimWhitespace(*text)) : std::string();
}

template <typename Optional>
bool isBlank(const Optional& text) {
    return !text || vondi::trimWhitespace(*text).empty();
}

// A double's default text: the shortest digits that read back, with ".0" on a whole value.
std::string defaultDoubleText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    std::string text = vondi::DecimalText::fromDouble(value)->plain();
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::vector<vondi::LineItemCitation> lineItemCitationsForDisplay(const vondi::LineItem& item) {
    std::vector<vondi::LineItemCitation> citations = item.citations;
    std::unordered_set<std::string> annotations;
    for (const auto& citation : citations) {
        if (citation.annotationId && !citation.annotationId->empty()) annotations.insert(*citation.annotationId);
    }
    for (const vondi::MeasurementRef& ref : item.sourceMeasurementRefs()) {
        if (ref.annotationId.empty() || !annotations.insert(ref.annotationId).second) continue;
        citations.push_back(lineItemCitationFromMeasurementRef(ref));
    }
    return citations;
}

vondi::LineItemCitation lineItemCitationFromMeasurementRef(const vondi::MeasurementRef& ref) {
    std::optional<std::string> valueText;
    if (ref.value) {
        valueText = defaultDoubleText(*ref.value);
        const std::string unit = trimmedOf(ref.unit);
        if (!unit.empty()) *valueText += " " + unit;
    }
    vondi::LineItemCitation citation("measurement_" + ref.annotationId);
    citation.type = "measurement";
    citation.fileId = ref.fileId;
    citation.pageId = ref.pageId;
    citation.pageNumber = ref.pageNumber;
    citation.imageId = ref.imageId;
    citation.annotationId = ref.annotationId;
    citation.sourceAnchor = ref.sourceAnchor;
    citation.label = !isBlank(ref.label) ? *ref.label : (valueText ? "Measurement " + *valueText : "Measurement");
    if (valueText) citation.excerpt = "Measured quantity: " + *valueText;
    return citation;
}

std::string labelForLineItemCitation(const vondi::LineItemCitation& citation) {
    if (std::string label = trimmedOf(citation.label); !label.empty()) return label;
    const std::string fileName = trimmedOf(citation.fileName);
    if (std::string view = trimmedOf(citation.bimView); !view.empty()) {
        return fileName.empty() ? view : fileName + " — " + view;
    }
    if (!fileName.empty()) {
        return citation.pageNumber ? fileName + " p." + std::to_string(*citation.pageNumber) : fileName;
    }
    if (citation.pageNumber) return "Page " + std::to_string(*citation.pageNumber);
    if (citation.bimPageId && !citation.bimPageId->empty()) return "BIM view";
    if (citation.sourceUrl && !citation.sourceUrl->empty()) return "Source";
    if (citation.imageId && !citation.imageId->empty()) return "Photo";
    return "Citation";
}

std::string_view iconForLineItemCitation(const vondi::LineItemCitation& citation) {
    const std::string type = citation.type.value_or("");
    if (type == "measurement") return "straighten";
    if (type == "web_url" || type == "user_rate") return "link";
    if (type == "assessment_image") return "image";
    if (type == "bim_page") return "apartment";
    return "description";
}

std::vector<std::string> detailPartsForLineItemCitation(const vondi::LineItemCitation& citation,
                                                        const std::string& label) {
    std::vector<std::string> parts;
    if (std::string fileName = trimmedOf(citation.fileName); !fileName.empty() && fileName != label) {
        parts.push_back(fileName);
    }
    if (citation.pageNumber && label.find("p.") == std::string::npos) {
        parts.push_back("Page " + std::to_string(*citation.pageNumber));
    }
    if (std::string view = trimmedOf(citation.bimView); !view.empty() && label.find(view) == std::string::npos) {
        parts.push_back("BIM view " + view);
    }
    if (std::string excerpt = trimmedOf(citation.excerpt); !excerpt.empty()) parts.push_back(excerpt);
    return parts;
}

std::string tooltipForLineItemCitation(const vondi::LineItemCitation& citation, const std::string& label) {
    std::string text = label;
    for (const std::string& part : detailPartsForLineItemCitation(citation, label)) text += "\n" + part;
    return text;
}

std::string keyForLineItemCitation(const vondi::LineItemCitation& citation) {
    if (!citation.id.empty()) return "line_item_citation_" + citation.id;
    std::optional<std::string> target;
    auto take = [&target](const auto& candidate) {
        if (!target && !isBlank(candidate)) target = std::string(*candidate);
    };
    take(citation.fileId);
    take(citation.pageId);
    take(citation.bimPageId);
    take(citation.imageId);
    take(citation.annotationId);
    if (!target && citation.sourceUrl) target = trimmedOf(citation.sourceUrl);
    if (!target) target = labelForLineItemCitation(citation);
    return "line_item_citation_" + citation.type.value_or("source") + "_" +
           std::to_string(std::hash<std::string>{}(*target)) + "_" +
           std::to_string(citation.pageNumber.value_or(0));
}

}  // namespace quillory
