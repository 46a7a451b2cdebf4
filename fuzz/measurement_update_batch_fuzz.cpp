// Bytes as a run of stage, withdraw, skip, discard and find calls on one
// assessment's batch with small ids; then as a line-item tree and
// measurements for the pending quantity updates, and as arbitrary labels,
// names, units and doubles for the agent's text.
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/measurement_update_batch_provider.h"
#include "engine/state/state.h"
#include "vondi_common/models/line_item.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

using namespace quillory;
using Kind = MeasurementBatchChangeKind;

namespace {

std::string smallId(FuzzedDataProvider& input, const char* prefix) {
    return prefix + std::to_string(input.ConsumeIntegralInRange<int>(0, 3));
}

Kind kindOf(FuzzedDataProvider& input) { return static_cast<Kind>(input.ConsumeIntegralInRange<int>(0, 2)); }

// Any bit pattern: NaN, infinities, subnormals and -0 included.
double anyDouble(FuzzedDataProvider& input) {
    const auto bytes = input.ConsumeBytes<std::uint8_t>(sizeof(double));
    double out = 0;
    if (!bytes.empty()) std::memcpy(&out, bytes.data(), bytes.size());
    return out;
}

std::optional<double> maybeDouble(FuzzedDataProvider& input) {
    if (!input.ConsumeBool()) return std::nullopt;
    return anyDouble(input);
}

MeasurementBatchChange anyChange(FuzzedDataProvider& input, Kind kind) {
    MeasurementBatchChange c;
    c.kind = kind;
    c.measurementId = input.ConsumeRandomLengthString(12);
    c.lineItemId = input.ConsumeRandomLengthString(12);
    c.measurementLabel = input.ConsumeRandomLengthString(24);
    c.lineItemName = input.ConsumeRandomLengthString(24);
    c.currentQuantity = maybeDouble(input);
    c.measuredQuantity = maybeDouble(input);
    c.unit = input.ConsumeRandomLengthString(8);
    return c;
}

void runOperations(FuzzedDataProvider& input) {
    engine::ProviderContainer container;
    container.setUserScope("fuzz");
    const auto notifier = container.read(measurementUpdateBatchProvider("a").notifier());
    const int steps = input.ConsumeIntegralInRange<int>(0, 48);
    for (int step = 0; step < steps && input.remaining_bytes() > 0; ++step) {
        switch (input.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: {
            MeasurementBatchChange c{.kind = kindOf(input),
                                     .measurementId = smallId(input, "m"),
                                     .lineItemId = smallId(input, "l"),
                                     .measurementLabel = input.ConsumeRandomLengthString(8)};
            notifier->stage(c);
            break;
        }
        case 1:
            notifier->withdraw(measurementBatchChangeKey(kindOf(input), smallId(input, "m"), smallId(input, "l")));
            break;
        case 2: {
            std::vector<std::string> keys;
            const int n = input.ConsumeIntegralInRange<int>(0, 4);
            for (int i = 0; i < n; ++i)
                keys.push_back(input.ConsumeBool()
                                   ? measurementBatchChangeKey(kindOf(input), smallId(input, "m"), smallId(input, "l"))
                                   : input.ConsumeRandomLengthString(16));
            notifier->withdrawAll(keys);
            break;
        }
        case 3: notifier->setQuantitySkipped(smallId(input, "l"), input.ConsumeBool()); break;
        case 4: {
            std::vector<std::string> ids;
            const int n = input.ConsumeIntegralInRange<int>(0, 3);
            for (int i = 0; i < n; ++i) ids.push_back(smallId(input, "l"));
            notifier->discard(ids);
            break;
        }
        default: {
            const auto kind = kindOf(input);
            const auto m = smallId(input, "m");
            const auto l = smallId(input, "l");
            const auto found = notifier->find(kind, m, l);
            if (found && found->key() != measurementBatchChangeKey(kind, m, l)) std::abort();
            break;
        }
        }
        std::set<std::string> keys;
        for (const auto& c : container.read(measurementUpdateBatchProvider("a")).linkChanges) {
            if (c.kind == Kind::quantity) std::abort();
            if (!keys.insert(c.key()).second) std::abort();
        }
    }
    container.dispose();
}

// The same rule walked plainly, a scan of every measurement per line item.
std::vector<std::string> pendingByScan(const std::vector<AssessmentMeasurementListItem>& measurements,
                                       const std::vector<vondi::LineItemPtr>& tree,
                                       const std::set<std::string>& skipped) {
    std::vector<std::string> out;
    for (const auto& item : flattenLineItems(tree)) {
        std::vector<const AssessmentMeasurementListItem*> backed;
        for (const auto& m : measurements)
            if (lineItemBacksMeasurement(*item, m)) backed.push_back(&m);
        if (backed.empty()) continue;
        const auto comparison = lineItemMeasurementComparison(item, measurements);
        if (!comparison.drift || comparison.unitMismatch()) continue;
        if (item->isLocked.value_or(false) || skipped.contains(item->id)) continue;
        const auto results = measurementResults(backed);
        out.push_back((results.empty() ? backed.front() : results.front())->id + ":" + item->id);
    }
    return out;
}

void runPending(FuzzedDataProvider& input) {
    static constexpr const char* units[] = {"m", "mm", "m2", "each", "bags", "", " M² "};
    std::vector<AssessmentMeasurementListItem> measurements(input.ConsumeIntegralInRange<std::size_t>(0, 6));
    for (auto& m : measurements) {
        m.id = smallId(input, "m");
        m.label = input.ConsumeRandomLengthString(8);
        m.value = anyDouble(input);
        m.hasValue = input.ConsumeBool();
        m.unit = units[input.ConsumeIntegralInRange<std::size_t>(0, 6)];
        const int links = input.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < links; ++i) m.lineItemIds.push_back(smallId(input, "l"));
        if (input.ConsumeBool()) m.derivedFromIds.push_back(smallId(input, "m"));
    }
    std::vector<vondi::LineItemPtr> tree;
    std::vector<vondi::LineItemPtr> all;
    const int count = input.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<vondi::LineItem>(smallId(input, "l"));
        if (input.ConsumeBool()) item->name = input.ConsumeRandomLengthString(8);
        if (input.ConsumeBool()) item->unit = units[input.ConsumeIntegralInRange<std::size_t>(0, 6)];
        item->quantity = maybeDouble(input);
        if (input.ConsumeBool()) item->isLocked = input.ConsumeBool();
        if (input.ConsumeBool()) item->measurements.emplace_back().id = smallId(input, "m");
        // Under an earlier item, or a root.
        if (!all.empty() && input.ConsumeBool())
            all[input.ConsumeIntegralInRange<std::size_t>(0, all.size() - 1)]->childLineItems.push_back(item);
        else tree.push_back(item);
        all.push_back(item);
    }
    std::set<std::string> skipped;
    if (input.ConsumeBool()) skipped.insert(smallId(input, "l"));
    std::vector<std::string> found;
    for (const auto& c : pendingQuantityChanges(measurements, tree, skipped)) {
        if (c.kind != Kind::quantity || c.markId) std::abort();
        found.push_back(c.measurementId + ":" + c.lineItemId);
    }
    if (found != pendingByScan(measurements, tree, skipped)) std::abort();
}

void runText(FuzzedDataProvider& input) {
    std::vector<MeasurementBatchChange> links;
    std::vector<MeasurementBatchChange> quantities;
    std::unordered_map<std::string, std::vector<std::string>> rows;
    const int linkCount = input.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < linkCount; ++i) links.push_back(anyChange(input, kindOf(input)));
    const int quantityCount = input.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < quantityCount; ++i) {
        auto c = anyChange(input, Kind::quantity);
        if (input.ConsumeBool()) rows[c.lineItemId].push_back(input.ConsumeRandomLengthString(12));
        quantities.push_back(std::move(c));
    }
    const auto text = describeMeasurementBatchForAgent(links, rows, quantities);
    static const std::string first =
        "Measurement update batch: apply every change below to the affected line items in one pass, then confirm "
        "each row by name.";
    if (text.compare(0, first.size(), first) != 0) std::abort();
    if (links.empty() && quantities.empty() && text != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: runOperations(input); break;
    case 1: runPending(input); break;
    default: runText(input); break;
    }
    return 0;
}
