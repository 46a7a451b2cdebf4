#pragma once

// A busy drawing generated with cairo's PDF surface: A1 sheets (2384 × 1684 pt)
// of line work, hatched regions and text runs, the same bytes every time.

#include <functional>
#include <string>

typedef struct _cairo cairo_t;

namespace testing_support {

inline constexpr double kA1WidthPt = 2384;
inline constexpr double kA1HeightPt = 1684;

struct DrawingSheetOptions {
    int sheets = 1;
    int lineSegments = 20000;
    int hatchedRegions = 200;
    int textRuns = 2000;
    unsigned seed = 1;
};

std::string drawingSheetsPdf(const DrawingSheetOptions& options = {});

// The bytes of a PDF whose pages draw writes on cr (cairo_show_page between pages).
std::string cairoPdf(double widthPt, double heightPt, const std::function<void(cairo_t* cr)>& draw);

}  // namespace testing_support
