#include "app/screens/assessments/document/assessment_references.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace quillory {

namespace {

std::string trimmedOr(const std::optional<std::string>& text, const char* fallback) {
    if (text) {
        const std::string_view trimmed = vondi::trimWhitespace(*text);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return fallback;
}

// One registered id; its tap action is made when the id is resolved, so a
// large assessment costs one entry per id.
struct ReferenceEntry {
    std::string label;
    const char* event;
    const char* argument;
    bool tappable;
};

using ReferenceMap = std::unordered_map<std::string, ReferenceEntry>;

class ReferenceTable {
public:
    explicit ReferenceTable(const std::set<std::string>& events)
        : itemTaps_(events.contains("openItem")),
          citationTaps_(events.contains("openCitation")),
          measurementTaps_(events.contains("focusMeasurement")) {}

    void add(const std::string& id, std::string label, const char* event, const char* argument, bool tappable) {
        if (id.empty()) return;
        table_.try_emplace(id, ReferenceEntry{std::move(label), event, argument, tappable});
    }

    void addItems(const std::vector<vondi::LineItemPtr>& items, std::vector<const vondi::LineItem*>& collected) {
        for (const auto& item : items) {
            if (!item) continue;
            collected.push_back(item.get());
            add(item->id, trimmedOr(item->name, "line item"), "openItem", "itemId", itemTaps_);
            addItems(item->childLineItems, collected);
            addItems(item->dependencyLineItems, collected);
        }
    }

    void addSources(const vondi::LineItem& item) {
        for (const auto& citation : item.citations) {
            std::string label = trimmedOr(citation.label, "");
            if (label.empty()) label = trimmedOr(citation.fileName, "source");
            add(citation.id, std::move(label), "openCitation", "citationId", citationTaps_);
        }
        if (item.measurements.empty()) return;
        for (const auto& ref : item.sourceMeasurementRefs()) {
            const std::string label = trimmedOr(ref.label, "measurement");
            if (ref.resultId) add(*ref.resultId, label, "focusMeasurement", "measurementId", measurementTaps_);
            add(ref.annotationId, label, "focusMeasurement", "measurementId", measurementTaps_);
        }
    }

    ReferenceMap take() { return std::move(table_); }

private:
    bool itemTaps_;
    bool citationTaps_;
    bool measurementTaps_;
    ReferenceMap table_;
};

}  // namespace

const std::set<std::string>& assessmentReferenceEvents() {
    static const std::set<std::string> events = {"openItem", "openCitation", "focusMeasurement"};
    return events;
}

std::shared_ptr<const vondi::DocResolve> remoteUiAssessmentReferences(
    const std::optional<std::vector<vondi::LineItemPtr>>& lineItems,
    const std::vector<vondi::LineItemPtr>& assessmentItems, vondi::RemoteUiEventCallback onEvent,
    const std::set<std::string>& referenceEvents) {
    ReferenceTable table(referenceEvents);
    std::vector<const vondi::LineItem*> collected;
    table.addItems(assessmentItems, collected);
    if (lineItems) {
        for (const auto& item : *lineItems) {
            if (item) table.addSources(*item);
        }
    } else {
        for (const vondi::LineItem* item : collected) table.addSources(*item);
    }
    auto references = std::make_shared<const ReferenceMap>(table.take());
    auto callback = std::make_shared<const vondi::RemoteUiEventCallback>(std::move(onEvent));
    return std::make_shared<const vondi::DocResolve>(
        [references, callback](const std::string& id) -> std::optional<vondi::DocReference> {
            const auto found = references->find(id);
            if (found == references->end()) return std::nullopt;
            const ReferenceEntry& entry = found->second;
            vondi::DocReference reference{entry.label, {}};
            if (entry.tappable) {
                reference.onTap = [callback, event = std::string(entry.event), argument = std::string(entry.argument),
                                   id] {
                    if (*callback) (*callback)(event, vondi::RemoteUiMap{{argument, vondi::RemoteUiValue(id)}});
                };
            }
            return reference;
        });
}

}  // namespace quillory
