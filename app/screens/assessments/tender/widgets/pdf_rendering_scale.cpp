#include "app/screens/assessments/tender/widgets/pdf_rendering_scale.h"

#include <algorithm>
#include <cmath>

namespace quillory {

double pdfRenderingScale(double pageWidth, double pageHeight, double viewWidth, double viewHeight, double pixelRatio) {
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (!positive(pageWidth) || !positive(pageHeight) || !positive(viewWidth) || !positive(viewHeight))
        return 2 * pixelRatio;
    return std::min(2 * pixelRatio, 1.25 * pixelRatio * std::min(viewWidth / pageWidth, viewHeight / pageHeight));
}

}  // namespace quillory
