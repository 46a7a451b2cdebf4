#include "app/services/providers/measurement_update_batch_provider.h"

#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace quillory {

MeasurementBatchState MeasurementUpdateBatchNotifier::build(const std::string&) { return {}; }

void MeasurementUpdateBatchNotifier::stage(const MeasurementBatchChange& change) {
    if (change.kind == MeasurementBatchChangeKind::quantity) return;
    const auto inverse = measurementBatchChangeKey(change.kind == MeasurementBatchChangeKind::link
                                                       ? MeasurementBatchChangeKind::unlink
                                                       : MeasurementBatchChangeKind::link,
                                                   change.measurementId, change.lineItemId);
    const auto& staged = state().linkChanges;
    const bool cancels =
        std::any_of(staged.begin(), staged.end(), [&](const MeasurementBatchChange& c) { return c.key() == inverse; });
    const auto dropped = cancels ? inverse : change.key();
    std::vector<MeasurementBatchChange> next;
    next.reserve(staged.size() + 1);
    for (const auto& c : staged)
        if (c.key() != dropped) next.push_back(c);
    if (!cancels) next.push_back(change);
    setState(state().copyWith({.linkChanges = std::move(next)}));
}

void MeasurementUpdateBatchNotifier::withdraw(const std::string& key) { withdrawAll({key}); }

void MeasurementUpdateBatchNotifier::withdrawAll(const std::vector<std::string>& keys) {
    const std::set<std::string_view> gone(keys.begin(), keys.end());
    std::vector<MeasurementBatchChange> next;
    for (const auto& c : state().linkChanges)
        if (!gone.contains(c.key())) next.push_back(c);
    setState(state().copyWith({.linkChanges = std::move(next)}));
}

std::optional<MeasurementBatchChange> MeasurementUpdateBatchNotifier::find(MeasurementBatchChangeKind kind,
                                                                           const std::string& measurementId,
                                                                           const std::string& lineItemId) const {
    const auto key = measurementBatchChangeKey(kind, measurementId, lineItemId);
    for (const auto& c : state().linkChanges)
        if (c.key() == key) return c;
    return std::nullopt;
}

void MeasurementUpdateBatchNotifier::setQuantitySkipped(const std::string& lineItemId, bool skipped) {
    auto next = state().skippedQuantities;
    if (skipped) next.insert(lineItemId);
    else next.erase(lineItemId);
    setState(state().copyWith({.skippedQuantities = std::move(next)}));
}

void MeasurementUpdateBatchNotifier::discard(const std::vector<std::string>& lineItemIds) {
    auto skipped = state().skippedQuantities;
    skipped.insert(lineItemIds.begin(), lineItemIds.end());
    setState(state().copyWith({.linkChanges = std::vector<MeasurementBatchChange>(), .skippedQuantities = std::move(skipped)}));
}

const engine::NotifierFamily<MeasurementUpdateBatchNotifier> measurementUpdateBatchProvider =
    engine::notifierFamily<MeasurementUpdateBatchNotifier>("measurementUpdateBatchProvider").userScoped();

namespace {

// The measurements each line item backs, as lineItemBacksMeasurement decides,
// found from one pass over the list: a scan per line item would cost as much
// again as the comparison that follows it.
class BackedMeasurements {
public:
    explicit BackedMeasurements(const std::vector<AssessmentMeasurementListItem>& measurements)
        : measurements_(measurements) {
        for (std::size_t i = 0; i < measurements.size(); ++i) {
            byId_[measurements[i].id].push_back(i);
            for (const auto& lineItemId : measurements[i].lineItemIds) {
                auto& positions = listing_[lineItemId];
                if (positions.empty() || positions.back() != i) positions.push_back(i);
            }
        }
    }

    // In list order, each once.
    std::vector<const AssessmentMeasurementListItem*> of(const vondi::LineItem& item) const {
        std::vector<std::size_t> positions;
        if (const auto found = listing_.find(item.id); found != listing_.end()) positions = found->second;
        for (const auto& own : item.measurements)
            if (const auto found = byId_.find(own.id); found != byId_.end())
                positions.insert(positions.end(), found->second.begin(), found->second.end());
        if (!item.measurements.empty()) {
            std::sort(positions.begin(), positions.end());
            positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        }
        std::vector<const AssessmentMeasurementListItem*> out;
        out.reserve(positions.size());
        for (const auto i : positions) out.push_back(&measurements_[i]);
        return out;
    }

private:
    const std::vector<AssessmentMeasurementListItem>& measurements_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> byId_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> listing_;
};

}  // namespace

std::vector<MeasurementBatchChange> pendingQuantityChanges(
    const std::vector<AssessmentMeasurementListItem>& measurements, const std::vector<vondi::LineItemPtr>& lineItemTree,
    const std::set<std::string>& skipped) {
    const BackedMeasurements backedBy(measurements);
    std::vector<MeasurementBatchChange> out;
    // The cheap tests first: the comparison walks every measurement.
    for (const auto& item : flattenLineItems(lineItemTree)) {
        if (item->isLocked.value_or(false) || skipped.contains(item->id)) continue;
        const auto backed = backedBy.of(*item);
        if (backed.empty()) continue;
        const auto comparison = lineItemMeasurementComparison(item, measurements);
        if (!comparison.drift || comparison.unitMismatch()) continue;
        const auto results = measurementResults(backed);
        const AssessmentMeasurementListItem& shown = results.empty() ? *backed.front() : *results.front();
        out.push_back({.kind = MeasurementBatchChangeKind::quantity,
                       .measurementId = shown.id,
                       .lineItemId = item->id,
                       .measurementLabel = shown.label,
                       .lineItemName = item->name.value_or(item->id),
                       .currentQuantity = comparison.drift->quantity,
                       .measuredQuantity = comparison.drift->measured,
                       .unit = comparison.drift->unit});
    }
    return out;
}

namespace {

// The link rules' number (never through the locale or an integer), a space
// and the unit, trimmed so an empty unit leaves the bare number.
void appendFigure(std::string& out, double value, std::string_view unit) {
    std::string figure = formatQuantity(value);
    figure += ' ';
    figure += unit;
    out += vondi::trimWhitespace(figure);
}

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    out += text;
    out += '"';
}

}  // namespace

std::string describeMeasurementBatchForAgent(
    const std::vector<MeasurementBatchChange>& appliedLinkChanges,
    const std::unordered_map<std::string, std::vector<std::string>>& materialRowNames,
    const std::vector<MeasurementBatchChange>& quantityChanges) {
    std::string out =
        "Measurement update batch: apply every change below to the affected line items in one pass, then confirm "
        "each row by name.";
    if (!quantityChanges.empty()) {
        out += "\n\nQuantity updates (line item id in brackets):";
        std::size_t number = 0;
        for (const auto& change : quantityChanges) {
            out += '\n';
            out += std::to_string(++number);
            out += ". ";
            appendQuoted(out, change.lineItemName);
            out += " [";
            out += change.lineItemId;
            out += "]: ";
            if (change.currentQuantity) appendFigure(out, *change.currentQuantity, change.unit);
            else out += "no quantity";
            out += " -> ";
            appendFigure(out, change.measuredQuantity.value_or(0), change.unit);
            out += ", from measurement ";
            appendQuoted(out, change.measurementLabel);
            out += " [";
            out += change.measurementId;
            out += "].";
            const auto rows = materialRowNames.find(change.lineItemId);
            if (rows == materialRowNames.end() || rows->second.empty()) continue;
            out += "\n   Re-derive its material/product rows from the new quantity: ";
            for (std::size_t i = 0; i < rows->second.size(); ++i) {
                if (i > 0) out += ", ";
                appendQuoted(out, rows->second[i]);
            }
            out += '.';
        }
    }
    if (!appliedLinkChanges.empty()) {
        out += "\n\nLinks already applied with this batch:";
        for (const auto& change : appliedLinkChanges) {
            out += "\n- Measurement ";
            appendQuoted(out, change.measurementLabel);
            out += " [";
            out += change.measurementId;
            out += change.kind == MeasurementBatchChangeKind::unlink ? "] no longer backs " : "] now backs ";
            appendQuoted(out, change.lineItemName);
            out += " [";
            out += change.lineItemId;
            out += "].";
        }
    }
    return out;
}

}  // namespace quillory
