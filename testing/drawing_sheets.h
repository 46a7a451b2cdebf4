#pragma once

// A busy drawing generated with cairo's PDF surface: A1 sheets (2384 × 1684 pt)
// of line work, hatched regions and text runs, the same bytes every time.

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// A floor plan a user would recognise, drawn to scale: the second floor of
// Riverside House at 1:100 on an A1 sheet (landscape), with its walls, named
// rooms with their areas, dimension lines with their lengths, a scale bar
// and a title block that states the scale. Everything is given in real
// millimetres from the building's outer top-left corner; the sheet places
// the building at `originMM` (paper millimetres from the sheet's top-left).
struct FloorPlan {
    struct Room {
        std::string name;
        // The room's internal faces (real mm).
        double left, top, right, bottom;
        double areaM2() const { return (right - left) * (bottom - top) / 1e6; }
    };
    struct Dimension {
        // The two points measured (real mm); the line is drawn `offset` away from them.
        double x1, y1, x2, y2;
        double offset;
        double lengthMM() const;
        std::string text() const;  // "36 000"
    };

    double scaleDenominator = 100;
    std::string paperFormat = "A1";
    double sheetWidthPt = kA1WidthPt, sheetHeightPt = kA1HeightPt;
    double originXMM = 200, originYMM = 110;
    double outerWallMM = 300, partitionMM = 100;
    double widthMM = 36000, depthMM = 22000;  // outer faces
    std::vector<Room> rooms;
    std::vector<Dimension> dimensions;
    std::string title = "GA-102 Second floor plan";

    static FloorPlan riverside();
    // The text the title block states the scale with: "Scale 1:100 @ A1".
    std::string scaleText() const;
    // A real point as a fraction of the sheet (what a mark on the page holds).
    double fractionX(double realX) const;
    double fractionY(double realY) const;
    // Draws the sheet on cr, in points (a PDF page of the sheet's size, or a
    // raster of it after cairo_scale).
    void draw(cairo_t* cr) const;
    std::string pdf() const;
};

// The scale a PDF page states in its text, read as a person reads it off the
// title block or the scale bar ("Scale 1:100 @ A1"): the paper named there,
// else the ISO A size the page is. `regions` counts the different ratios
// stated; a page stating two or none has no scale of its own.
struct StatedScale {
    double denominator = 0;
    std::string paperFormat;
    std::string text;  // what was read: "1:100 @ A1"
    int regions = 0;
    double widthMM = 0, heightMM = 0;
    bool found() const { return regions == 1 && denominator > 0; }
};
// pageNumber counts from 1; none for bytes that are no PDF or a page it lacks.
std::optional<StatedScale> readStatedScale(const std::string& pdf, int pageNumber);

}  // namespace testing_support
