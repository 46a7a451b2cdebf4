#pragma once

// What the 3D model's selection lights up in an assessment: the selected
// element and the line items, measurements, annotations and materials
// linked to it. Nothing is lit until the viewer (or a test) sets it.

#include "engine/state/providers.h"

#include <optional>
#include <set>
#include <string>

namespace quillory {

struct TwinHighlight {
    std::optional<std::string> elementGuid;
    std::set<std::string> lineItemIds;
    std::set<std::string> measurementIds;
    std::set<std::string> annotationIds;
    std::set<std::string> materialNames;

    bool isEmpty() const;
    bool operator==(const TwinHighlight&) const = default;
};

class TwinHighlightNotifier : public engine::Notifier<TwinHighlight, std::string> {
public:
    void set(TwinHighlight highlight) { setState(std::move(highlight)); }
    void clear() { setState(TwinHighlight{}); }

protected:
    TwinHighlight build(const std::string& assessmentId) override;
};

// By assessment id.
extern const engine::NotifierFamily<TwinHighlightNotifier> twinHighlightProvider;

}  // namespace quillory
