#include "app/services/providers/twin_highlight_provider.h"

namespace quillory {

bool TwinHighlight::isEmpty() const {
    return !elementGuid && lineItemIds.empty() && measurementIds.empty() && annotationIds.empty() &&
           materialNames.empty();
}

TwinHighlight TwinHighlightNotifier::build(const std::string&) { return {}; }

const engine::NotifierFamily<TwinHighlightNotifier> twinHighlightProvider =
    engine::notifierFamily<TwinHighlightNotifier>("twinHighlightProvider");

}  // namespace quillory
