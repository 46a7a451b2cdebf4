#pragma once

// The source anchors of a line's measurements read in place, for the paths
// that turn each into something else and need no copy of it on the way.

#include <type_traits>

namespace vondi {

class LineItem;
struct AssessmentMeasurement;
struct SourceAnchor;

// Each anchor that LineItem::sourceMeasurementRefs makes a reference of, in
// its order, with the measurement it belongs to.
void forEachSourceAnchor(const LineItem& item,
                         void (*each)(void* context, const AssessmentMeasurement& measurement, const SourceAnchor& anchor),
                         void* context);

template <typename F>
void forEachSourceAnchor(const LineItem& item, F&& each) {
    using Callable = std::remove_reference_t<F>;
    forEachSourceAnchor(
        item,
        [](void* context, const AssessmentMeasurement& measurement, const SourceAnchor& anchor) {
            (*static_cast<Callable*>(context))(measurement, anchor);
        },
        const_cast<void*>(static_cast<const void*>(&each)));
}

}  // namespace vondi
