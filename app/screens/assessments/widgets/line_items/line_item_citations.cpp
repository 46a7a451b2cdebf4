#include "app/screens/assessments/widgets/line_items/line_item_citations.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_source_anchors.h"
#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/small_view_set.h"
#include "vondi_common/utils/text.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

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
    if (value == 0) return "0.0";
    if (std::fabs(value) < 1e15) {
        // Below 10^15 the shortest digits in plain form are what to_chars
        // writes when it writes no exponent.
        char buffer[32];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        const std::string_view shortest(buffer, static_cast<std::size_t>(written.ptr - buffer));
        if (shortest.find('e') == std::string_view::npos) {
            std::string text(shortest);
            if (shortest.find('.') == std::string_view::npos) text += ".0";
            return text;
        }
    }
    std::string text = vondi::DecimalText::fromDouble(value)->plain();
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// What a measurement reference cites, from its parts as they lie.
struct MeasuredParts {
    std::string_view annotationId;
    // Null when there is none.
    const std::string* label;
    std::optional<double> value;
    const std::string* unit;
};

template <typename Place>
vondi::LineItemCitation measuredCitation(const MeasuredParts& parts, Place place) {
    std::string valueText;
    if (parts.value) {
        valueText = defaultDoubleText(*parts.value);
        const std::string unit = trimmedOf(parts.unit);
        if (!unit.empty()) valueText.append(" ").append(unit);
    }
    vondi::LineItemCitation citation;
    citation.id.reserve(12 + parts.annotationId.size());
    citation.id.append("measurement_").append(parts.annotationId);
    citation.type = "measurement";
    place(citation);
    citation.annotationId = std::string(parts.annotationId);
    if (!isBlank(parts.label)) {
        citation.label = *parts.label;
    } else {
        citation.label = parts.value ? "Measurement " + valueText : "Measurement";
    }
    if (parts.value) citation.excerpt = "Measured quantity: " + valueText;
    return citation;
}

}  // namespace

std::vector<vondi::LineItemCitation> lineItemCitationsForDisplay(const vondi::LineItem& item) {
    std::vector<vondi::LineItemCitation> citations;
    std::size_t anchors = 0;
    for (const vondi::AssessmentMeasurement& measurement : item.measurements) anchors += measurement.sourceAnchors.size();
    citations.reserve(item.citations.size() + anchors);
    citations.insert(citations.end(), item.citations.begin(), item.citations.end());
    // The annotation ids cited so far.
    vondi::SmallViewSet cited;
    for (const vondi::LineItemCitation& citation : item.citations) {
        if (citation.annotationId && !citation.annotationId->empty()) cited.insert(*citation.annotationId);
    }
    // Straight from the anchors, as their references would give them.
    vondi::forEachSourceAnchor(item, [&](const vondi::AssessmentMeasurement& measurement, const vondi::SourceAnchor& anchor) {
        const std::string_view annotationId = anchor.annotationId ? std::string_view(*anchor.annotationId) : anchor.id;
        if (annotationId.empty() || !cited.insert(annotationId)) return;
        const MeasuredParts parts{annotationId, &measurement.label, measurement.value, &measurement.unit};
        citations.push_back(measuredCitation(parts, [&](auto& citation) {
            citation.fileId = anchor.fileId;
            citation.pageId = anchor.pageId;
            citation.pageNumber = anchor.pageNumber;
            citation.imageId = anchor.imageId;
            citation.sourceAnchor = anchor;
        }));
    });
    return citations;
}

vondi::LineItemCitation lineItemCitationFromMeasurementRef(const vondi::MeasurementRef& ref) {
    const MeasuredParts parts{ref.annotationId, ref.label ? &*ref.label : nullptr, ref.value,
                              ref.unit ? &*ref.unit : nullptr};
    return measuredCitation(parts, [&](auto& citation) {
        citation.fileId = ref.fileId;
        citation.pageId = ref.pageId;
        citation.pageNumber = ref.pageNumber;
        citation.imageId = ref.imageId;
        citation.sourceAnchor = ref.sourceAnchor;
    });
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
