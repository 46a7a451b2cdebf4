#pragma once

// Keeps the painter's drawables on the same spot of the photo when the view
// that shows it, fitted and centred ("contain"), changes size.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/widgets/painter/drawables.h"

#include <vector>

namespace vondi {

class MeasurementScalingHelper {
public:
    // Where the image lies when fitted whole into the container and centred;
    // the zero rectangle for an image without size.
    static MarkRect calculateImageRect(const MarkSize& image, const MarkSize& container);
    // Copies of the drawables moved from the image rectangle fitted into the
    // old container to the one fitted into the new container. Unchanged when
    // the image has no size or the old rectangle is empty.
    static std::vector<painter::Drawable> scaleDrawables(const std::vector<painter::Drawable>& drawables,
                                                         const MarkSize& image, const MarkSize& oldContainer,
                                                         const MarkSize& newContainer);
};

}  // namespace vondi
