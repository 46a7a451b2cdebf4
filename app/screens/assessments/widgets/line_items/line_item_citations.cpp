#include "app/screens/assessments/widgets/line_items/line_item_citations.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_source_anchors.h"
#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/small_view_set.h"
#include "vondi_common/utils/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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

template <typename Optional>
std::string_view trimmedView(const Optional& text) {
    return text ? vondi::trimWhitespace(*text) : std::string_view();
}

// A value of at most six decimals below 10^9: the fewest decimals whose
// digits read back to it exactly, which are then its shortest digits.
bool writeFewDecimals(double value, std::string& out) {
    static constexpr double kTens[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e9)) return false;
    for (int places = 0; places <= 6; ++places) {
        const double digits = std::nearbyint(magnitude * kTens[places]);
        // Both exact, so the quotient is the nearest double to the decimal, as reading it gives.
        if (digits / kTens[places] != magnitude) continue;
        char buffer[24];
        char* end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(digits)).ptr;
        const auto length = static_cast<int>(end - buffer);
        if (value < 0) out += '-';
        if (places == 0) {
            out.append(buffer, end).append(".0");
        } else if (length > places) {
            out.append(buffer, end - places).append(".").append(end - places, end);
        } else {
            out.append("0.").append(static_cast<std::size_t>(places - length), '0').append(buffer, end);
        }
        return true;
    }
    return false;
}

// A double's default text: the shortest digits that read back, with ".0" on a whole value.
std::string defaultDoubleText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0) return "0.0";
    if (std::string text; writeFewDecimals(value, text)) return text;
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

std::string measuredValueText(std::optional<double> value, const std::string* unitText) {
    std::string text;
    if (value) {
        text = defaultDoubleText(*value);
        const std::string_view unit = trimmedView(unitText);
        if (!unit.empty()) text.append(" ").append(unit);
    }
    return text;
}

std::string prefixedText(std::string_view prefix, const std::string& valueText) {
    std::string text;
    text.reserve(prefix.size() + valueText.size());
    return text.append(prefix).append(valueText);
}

// The label of a measurement without one of its own.
std::string measuredLabel(std::optional<double> value, const std::string* unit) {
    return value ? prefixedText("Measurement ", measuredValueText(value, unit)) : std::string("Measurement");
}

// Fills a new citation in its place.
template <typename Place>
void fillMeasuredCitation(vondi::LineItemCitation& citation, const MeasuredParts& parts, Place place) {
    const std::string valueText = measuredValueText(parts.value, parts.unit);
    const auto prefixed = [&valueText](std::string_view prefix) { return prefixedText(prefix, valueText); };
    citation.id.reserve(12 + parts.annotationId.size());
    citation.id.append("measurement_").append(parts.annotationId);
    citation.type = "measurement";
    place(citation);
    citation.annotationId = std::string(parts.annotationId);
    if (!isBlank(parts.label)) {
        citation.label = *parts.label;
    } else {
        citation.label = parts.value ? prefixed("Measurement ") : std::string("Measurement");
    }
    if (parts.value) citation.excerpt = prefixed("Measured quantity: ");
}

}  // namespace

DisplayedCitations::DisplayedCitations(const vondi::LineItem& item) : stored_(item.citations) {
    std::size_t anchors = 0;
    for (const vondi::AssessmentMeasurement& measurement : item.measurements) anchors += measurement.sourceAnchors.size();
    measured_.reserve(anchors);
    // The annotation ids cited so far.
    vondi::SmallViewSet cited;
    for (const vondi::LineItemCitation& citation : item.citations) {
        if (citation.annotationId && !citation.annotationId->empty()) cited.insert(*citation.annotationId);
    }
    // Straight from the anchors, as their references would give them.
    vondi::forEachSourceAnchor(item, [&](const vondi::AssessmentMeasurement& measurement, const vondi::SourceAnchor& anchor) {
        const std::string_view annotationId = anchor.annotationId ? std::string_view(*anchor.annotationId) : anchor.id;
        if (annotationId.empty() || !cited.insert(annotationId)) return;
        measured_.push_back({&measurement, &anchor, annotationId});
    });
}

vondi::LineItemCitation DisplayedCitations::citation(std::size_t index) const {
    if (isStored(index)) return stored_[index];
    const Measured& made = measured_[index - stored_.size()];
    const MeasuredParts parts{made.annotationId, &made.measurement->label, made.measurement->value,
                              &made.measurement->unit};
    vondi::LineItemCitation citation;
    fillMeasuredCitation(citation, parts, [&anchor = *made.anchor](auto& filled) {
        filled.fileId = anchor.fileId;
        filled.pageId = anchor.pageId;
        filled.pageNumber = anchor.pageNumber;
        filled.imageId = anchor.imageId;
        filled.sourceAnchor = anchor;
    });
    return citation;
}

std::string DisplayedCitations::label(std::size_t index) const {
    if (isStored(index)) return labelForLineItemCitation(stored_[index]);
    const vondi::AssessmentMeasurement& measurement = *measured_[index - stored_.size()].measurement;
    // A measured citation's label is never blank, so it is shown trimmed.
    if (const std::string_view label = vondi::trimWhitespace(measurement.label); !label.empty()) return std::string(label);
    return measuredLabel(measurement.value, &measurement.unit);
}

std::vector<vondi::LineItemCitation> DisplayedCitations::all() const {
    std::vector<vondi::LineItemCitation> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back(citation(i));
    return out;
}

DisplayedCitations lineItemCitationsForDisplay(const vondi::LineItem& item) { return DisplayedCitations(item); }

vondi::LineItemCitation lineItemCitationFromMeasurementRef(const vondi::MeasurementRef& ref) {
    const MeasuredParts parts{ref.annotationId, ref.label ? &*ref.label : nullptr, ref.value,
                              ref.unit ? &*ref.unit : nullptr};
    vondi::LineItemCitation citation;
    fillMeasuredCitation(citation, parts, [&](auto& made) {
        made.fileId = ref.fileId;
        made.pageId = ref.pageId;
        made.pageNumber = ref.pageNumber;
        made.imageId = ref.imageId;
        made.sourceAnchor = ref.sourceAnchor;
    });
    return citation;
}

std::string labelForLineItemCitation(const vondi::LineItemCitation& citation) {
    if (const std::string_view label = trimmedView(citation.label); !label.empty()) return std::string(label);
    const std::string_view fileName = trimmedView(citation.fileName);
    if (const std::string_view view = trimmedView(citation.bimView); !view.empty()) {
        if (fileName.empty()) return std::string(view);
        std::string out;
        out.reserve(fileName.size() + 5 + view.size());
        return out.append(fileName).append(" — ").append(view);
    }
    if (!fileName.empty()) {
        if (!citation.pageNumber) return std::string(fileName);
        char page[24];
        char* end = std::to_chars(page, page + sizeof page, *citation.pageNumber).ptr;
        std::string out;
        out.reserve(fileName.size() + 3 + static_cast<std::size_t>(end - page));
        return out.append(fileName).append(" p.").append(page, end);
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
