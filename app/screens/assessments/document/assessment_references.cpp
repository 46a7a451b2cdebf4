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

class ReferenceTable {
public:
    ReferenceTable(vondi::RemoteUiEventCallback onEvent, const std::set<std::string>& events)
        : onEvent_(std::make_shared<const vondi::RemoteUiEventCallback>(std::move(onEvent))), events_(events) {}

    void add(const std::optional<std::string>& id, std::string label, const std::string& event, const char* argument) {
        if (!id || id->empty() || table_.contains(*id)) return;
        vondi::DocReference reference{std::move(label), {}};
        if (events_.contains(event)) {
            reference.onTap = [onEvent = onEvent_, event, argument = std::string(argument), id = *id] {
                if (*onEvent) (*onEvent)(event, vondi::RemoteUiMap{{argument, vondi::RemoteUiValue(id)}});
            };
        }
        table_.emplace(*id, std::move(reference));
    }

    void addItems(const std::vector<vondi::LineItemPtr>& items, std::vector<const vondi::LineItem*>& collected) {
        for (const auto& item : items) {
            if (!item) continue;
            collected.push_back(item.get());
            add(item->id, trimmedOr(item->name, "line item"), "openItem", "itemId");
            addItems(item->childLineItems, collected);
            addItems(item->dependencyLineItems, collected);
        }
    }

    void addSources(const vondi::LineItem& item) {
        for (const auto& citation : item.citations) {
            std::string label = trimmedOr(citation.label, "");
            if (label.empty()) label = trimmedOr(citation.fileName, "source");
            add(citation.id, std::move(label), "openCitation", "citationId");
        }
        for (const auto& ref : item.sourceMeasurementRefs()) {
            const std::string label = trimmedOr(ref.label, "measurement");
            add(ref.resultId, label, "focusMeasurement", "measurementId");
            add(ref.annotationId, label, "focusMeasurement", "measurementId");
        }
    }

    std::unordered_map<std::string, vondi::DocReference> take() { return std::move(table_); }

private:
    std::shared_ptr<const vondi::RemoteUiEventCallback> onEvent_;
    const std::set<std::string>& events_;
    std::unordered_map<std::string, vondi::DocReference> table_;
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
    ReferenceTable table(std::move(onEvent), referenceEvents);
    std::vector<const vondi::LineItem*> collected;
    table.addItems(assessmentItems, collected);
    if (lineItems) {
        for (const auto& item : *lineItems) {
            if (item) table.addSources(*item);
        }
    } else {
        for (const vondi::LineItem* item : collected) table.addSources(*item);
    }
    auto references = std::make_shared<const std::unordered_map<std::string, vondi::DocReference>>(table.take());
    return std::make_shared<const vondi::DocResolve>(
        [references](const std::string& id) -> std::optional<vondi::DocReference> {
            const auto found = references->find(id);
            if (found == references->end()) return std::nullopt;
            return found->second;
        });
}

}  // namespace quillory
