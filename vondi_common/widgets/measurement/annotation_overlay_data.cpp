/*
 * Holds the marks of one page with its scale and paper, and the id sets that answer membership by
 * hash while listing ids in the order they came in. A set keeps each id in both a vector and a
 * hash set, and insert is the one method that adds to either, so the two stay in step.
 */
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"

#include "vondi_common/widgets/measurement/measurement_units.h"

#include <cmath>

namespace vondi {

AnnotationIdSet::AnnotationIdSet(std::initializer_list<std::string> ids) {
    for (const std::string& id : ids) insert(id);
}

bool AnnotationIdSet::insert(const std::string& id) {
    // The hash set decides and the vector grows only on a new id, so inserting a, b, a lists a, b.
    if (!members_.insert(id).second) return false;
    order_.push_back(id);
    return true;
}

bool AnnotationIdSet::contains(std::string_view id) const {
    // Most pages have no CAD-derived or detected marks: skip the copy and hash.
    return !members_.empty() && members_.count(std::string(id)) != 0;
}

AnnotationIdSet AnnotationIdSet::intersection(const AnnotationIdSet& other) const {
    AnnotationIdSet out;
    for (const std::string& id : order_) {
        if (other.contains(id)) out.insert(id);
    }
    return out;
}

AnnotationOverlayData AnnotationOverlayData::copyWith(const AnnotationOverlayChanges& changes) const {
    AnnotationOverlayData copy = *this;
    // An empty list given here clears the marks, while an absent one keeps them.
    if (changes.annotations) copy.annotations = *changes.annotations;
    if (changes.physicalPageSizeMM) copy.physicalPageSizeMM = changes.physicalPageSizeMM;
    if (changes.scaleDenominator) copy.scaleDenominator = changes.scaleDenominator;
    return copy;
}

bool AnnotationOverlayData::hasScale() const {
    if (!scaleDenominator || !std::isfinite(*scaleDenominator) || !(*scaleDenominator > 0)) return false;
    if (physicalPageSizeMM) {
        const MarkSize& size = *physicalPageSizeMM;
        return std::isfinite(size.width) && size.width > 0 && std::isfinite(size.height) && size.height > 0;
    }
    return paperFormatSize(paperFormat).has_value();
}

}  // namespace vondi
