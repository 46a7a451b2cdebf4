/*
 * Derives what a row shows from its item's data: the processing state to display, and the tooltip
 * naming the measurements behind its quantity. Neither function keeps state.
 */
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_rows.h"

#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

#include <array>
#include <charconv>

namespace quillory {

namespace {

bool isWorking(const vondi::ProcessingStatus& status) {
    return status == vondi::ProcessingStatus::queued || status == vondi::ProcessingStatus::inProgress ||
           status == vondi::ProcessingStatus::inPreProcessing || status == vondi::ProcessingStatus::indexing;
}

// The shortest text that reads back as the same number: 12.5, 3, 1e+300.
std::string numberText(double value) {
    // The shortest form of a double takes at most 24 characters, so 64 leaves ample room.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc()) return {};
    return std::string(buffer.data(), end);
}

}  // namespace

std::optional<vondi::ProcessingStatus> _statusForLineItem(
    const vondi::LineItem& item, const std::map<std::string, vondi::ProcessingStatus>& imageStatuses) {
    // A status outside the four working ones is not returned; the photo is asked next, so a
    // settled item can still show its photo as queued.
    if (item.status && isWorking(*item.status)) return item.status;
    if (item.assessmentImage && !item.assessmentImage->id.empty()) {
        const auto at = imageStatuses.find(item.assessmentImage->id);
        if (at != imageStatuses.end() && isWorking(at->second)) return at->second;
    }
    return std::nullopt;
}

std::string lineItemMeasuredSourcesTooltip(const std::vector<vondi::MeasurementRef>& sources) {
    std::string text;
    for (const vondi::MeasurementRef& source : sources) {
        // Comparing addresses finds the first element, so line breaks stand between entries and
        // not at either end.
        if (&source != &sources.front()) text += '\n';
        text += source.label && !source.label->empty() ? *source.label : source.annotationId;
        // Label "Wall", value 12.5 and unit "m" give "Wall - 12.5 m".
        if (source.value) text += " - " + numberText(*source.value) + " " + source.unit.value_or("");
    }
    return text;
}

}  // namespace quillory
