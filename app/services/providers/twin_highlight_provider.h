#pragma once

// What the 3D model's selection lights up in an assessment: the selected
// element and the line items, measurements, marks and materials linked to
// it. Nothing is lit until the model pane (or a test) shows a selection.

#include "engine/state/providers.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct TwinHighlight {
    std::optional<std::string> elementGuid;
    std::set<std::string> lineItemIds;
    std::set<std::string> measurementIds;
    std::set<std::string> markIds;
    // Trimmed and lower-cased.
    std::set<std::string> materialNames;

    // Nothing is lit without an element.
    bool isEmpty() const { return !elementGuid; }
    // The name trimmed and lower-cased is among the material names.
    bool hasMaterial(std::string_view name) const;
    // The measurement is lit, or one of its marks is.
    bool hasMeasurement(const std::string& measurementId, const std::vector<std::string>& markIds) const;
    bool operator==(const TwinHighlight&) const = default;
};

class TwinHighlightNotifier : public engine::Notifier<TwinHighlight, std::string> {
public:
    void show(std::optional<std::string> guid, const std::vector<std::string>& lineItemIds,
              const std::vector<std::string>& markIds, const std::vector<std::string>& materialNames,
              const std::vector<std::string>& measurementIds);
    void set(TwinHighlight highlight) { setState(std::move(highlight)); }
    void clear() { setState(TwinHighlight{}); }
    // Clears only while the container still holds this notifier: the pane
    // calls it after it has closed, when the assessment may be gone.
    void clearAfterClose();

protected:
    TwinHighlight build(const std::string& assessmentId) override;
};

// By assessment id; kept for the run.
extern const engine::NotifierFamily<TwinHighlightNotifier> twinHighlightProvider;

}  // namespace quillory
