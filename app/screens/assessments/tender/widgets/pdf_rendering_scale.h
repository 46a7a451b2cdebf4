#pragma once

namespace quillory {

// Device pixels per point of a page's whole image: at most 2 × r, and at most
// 1.25 × the resolution at which the page fits the view; 2 × r when any size is not positive.
double pdfRenderingScale(double pageWidth, double pageHeight, double viewWidth, double viewHeight, double pixelRatio);

}  // namespace quillory
