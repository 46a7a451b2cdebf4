#include "app/screens/assessments/widgets/annotation_link_dialogs.h"

#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <unordered_set>

namespace vondi {

namespace {

bool refersTo(const LineItem& item, const std::string& annotationId) {
    const std::vector<MeasurementRef> refs = item.sourceMeasurementRefs();
    return std::any_of(refs.begin(), refs.end(),
                       [&](const MeasurementRef& ref) { return ref.annotationId == annotationId; });
}

void collectLinked(const std::vector<LineItemPtr>& items, const std::string& annotationId,
                   const std::set<std::string>& alsoLinkedIds, std::vector<LineItemPtr>& out) {
    for (const LineItemPtr& item : items) {
        if (!item) continue;
        if (alsoLinkedIds.contains(item->id) || refersTo(*item, annotationId)) out.push_back(item);
        collectLinked(item->childLineItems, annotationId, alsoLinkedIds, out);
    }
}

}  // namespace

std::vector<LineItemPtr> linkedLineItemsForAnnotation(const std::string& annotationId,
                                                      const std::vector<LineItemPtr>& lineItems,
                                                      const std::set<std::string>& alsoLinkedIds) {
    std::vector<LineItemPtr> linked;
    collectLinked(lineItems, annotationId, alsoLinkedIds, linked);
    return linked;
}

std::vector<std::string> annotationIdsOnSamePage(const MeasurementRef& ref, const std::vector<MeasurementRef>& refs) {
    auto samePage = [&](const MeasurementRef& other) {
        if (ref.pageId) return other.pageId == ref.pageId;
        if (ref.imageId) return other.imageId == ref.imageId;
        return other.annotationId == ref.annotationId;
    };
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const MeasurementRef& other : refs) {
        if (samePage(other) && seen.insert(other.annotationId).second) ids.push_back(other.annotationId);
    }
    return ids;
}

}  // namespace vondi
