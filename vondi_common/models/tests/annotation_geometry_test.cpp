/*
 * Checks the measurements that annotations report and the number texts they are built from. Marks
 * hold their points as fractions of an image; a reference size, when set, scales the measurements
 * to pixels. Most tests build a mark, change its optional fields step by step and compare the
 * summary from toAIAnalysisFormat and the sentence from getAIDescription after each change. Later
 * expectations therefore depend on fields set earlier in the same test. The wording, rounding and
 * key order of these outputs are fixed here exactly.
 */
#include "vondi_common/models/annotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vondi;

namespace {

const AnnotationPaint kPaint{};

LinearAnnotation line(MarkPoint a, MarkPoint b, AnnotationType type = AnnotationType::line) {
    return LinearAnnotation("l", kPaint, a, b, type);
}

FreeformAnnotation square(bool closed) {
    // The points go round a unit square in order, so the open path has three edges of length 1 and
    // closing it adds a fourth.
    FreeformAnnotation mark("f", kPaint, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, AnnotationType::freeform);
    mark.isClosed = closed;
    return mark;
}

TEST(MarkNumberTexts, OneDecimalTruncatedAndDoubleForms) {
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding goes by the exact stored value. The double for 0.15 lies just below it and gives
    // 0.1, while the one for 0.05 lies just above and gives 0.1 as well. Multiplying by ten first
    // would turn 0.15 into exactly 1.5 and round it up to 0.2.
    const std::pair<double, const char*> oneDecimal[] = {
        {12, "12.0"},        {360.5551275463989, "360.6"}, {0.25, "0.3"},  // exact tie: away from zero
        {-0.25, "-0.3"},     {0.75, "0.8"},                {2.5, "2.5"},   {0.35, "0.3"},  // 0.35 is just below
        {0.05, "0.1"},       {0.15, "0.1"},                {-1.04, "-1.0"}, {1e21, "1e+21"},
        {inf, "Infinity"},   {-inf, "-Infinity"},          {std::nan(""), "NaN"},
    };
    for (const auto& [value, text] : oneDecimal) EXPECT_EQ(marks::oneDecimal(value), text) << value;

    // The fraction is cut towards zero, and -0.5 loses its sign as well. 1e20 is beyond a 64-bit
    // integer yet keeps all its digits, so the text cannot come from such a cast.
    const std::pair<double, const char*> truncated[] = {
        {2.9, "2"}, {-2.9, "-2"}, {-0.5, "0"}, {1e20, "100000000000000000000"}, {inf, "Infinity"},
    };
    for (const auto& [value, text] : truncated) EXPECT_EQ(marks::truncated(value), text) << value;

    // Whole values keep a .0 ending. The exponent form starts at 1e21 for large values, and for
    // small ones below 0.000001, which is itself still written plainly.
    const std::pair<double, const char*> doubles[] = {
        {3, "3.0"}, {2.5, "2.5"}, {-0.1, "-0.1"}, {1e21, "1e+21"}, {1.5e-7, "1.5e-7"}, {0.000001, "0.000001"},
        {1e20, "100000000000000000000.0"},
    };
    for (const auto& [value, text] : doubles) EXPECT_EQ(marks::doubleText(value), text) << value;

    // Out-of-range values are clamped to the ends of the integer range, since casting such a
    // double directly is undefined in C++.
    EXPECT_EQ(marks::truncateToInt(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(marks::truncateToInt(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(marks::truncateToInt(-3.9), -3);
    // Trimming covers Unicode white space, here a no-break space and an ideographic space, as well
    // as the tab.
    EXPECT_EQ(marks::trimmed("\u00a0 A1\t\u3000"), "A1");
}

TEST(AnnotationGeometry, LineLengthSummaryAndDescription) {
    LinearAnnotation mark = line({0.1, 0.2}, {0.4, 0.6});
    mark.referenceSize = MarkSize{1000, 500};
    const Json summary = mark.toAIAnalysisFormat();
    // The fractions differ by 0.3 and 0.4, which is 300 and 200 pixels at this size; 90000 + 40000
    // gives 130000 under the root.
    EXPECT_DOUBLE_EQ(summary["length"].get<double>(), std::sqrt(130000.0));
    EXPECT_EQ(summary["unit"], "pixels");
    // The end points are printed as unscaled fractions cut to whole numbers, hence (0, 0) twice,
    // while the distance beside them is in pixels.
    const std::string description = "Linear measurement between two points from (0, 0) to (0, 0), pixel distance: 360.6";
    EXPECT_EQ(mark.getAIDescription(), description);
    EXPECT_EQ(summary.dump(),
              R"({"type":"linear","annotationType":"Line","startPoint":{"x":0.1,"y":0.2},"endPoint":{"x":0.4,"y":0.6},)"
              R"("length":360.5551275463989,"expectedLength":null,"unit":"pixels","label":null,"description":")" +
                  description + R"("})");

    mark.label = "Wall A";
    mark.expectedLength = 3.5;
    mark.unit = "m";
    EXPECT_EQ(mark.getAIDescription(), description + " (expected: 3.5 m) labeled \"Wall A\"");
    EXPECT_EQ(mark.toAIAnalysisFormat()["unit"], "m");

    // Without a reference size the length stays in fractions.
    LinearAnnotation arrow = line({0, 0}, {1, 1}, AnnotationType::arrow);
    arrow.expectedLength = 2;
    // The root of 2 is printed as 1.4. With no unit set the expected length reads "units", whereas
    // the summary falls back to "pixels".
    EXPECT_EQ(arrow.getAIDescription(),
              "Directional measurement with arrow from (0, 0) to (1, 1), pixel distance: 1.4 (expected: 2.0 units)");
    EXPECT_EQ(arrow.toAIAnalysisFormat()["annotationType"], "Arrow");
}

TEST(AnnotationGeometry, RectangleSummaryAndDescription) {
    RectangleAnnotation mark("r", kPaint, {0.1, 0.1, 0.3, 0.2}, AnnotationType::rectangle);
    mark.referenceSize = MarkSize{1000, 800};
    // Corners are scaled before printing, unlike a line's end points: 0.1 of 1000 is 100 and 0.1
    // of 800 is 80. The sides are 0.2 x 1000 = 200 and 0.1 x 800 = 80, so the area is 16000.
    const std::string description =
        "Rectangle from (100, 80) to (300, 160), dimensions: 200.0 x 80.0 pixels, area: 16000.0 sq pixels";
    EXPECT_EQ(mark.getAIDescription(), description);
    mark.expectedHeight = 2.4;
    // One expected side is enough to add the clause; the other is shown as a question mark.
    EXPECT_EQ(mark.getAIDescription(), description + " (expected: ? x 2.4 units)");

    const Json summary = mark.toAIAnalysisFormat();
    EXPECT_EQ(summary["type"], "rectangular");
    EXPECT_EQ(summary["topRight"], Json::parse(R"({"x":0.3,"y":0.1})"));
    EXPECT_EQ(summary["bottomLeft"], Json::parse(R"({"x":0.1,"y":0.2})"));
    // Width stays a fraction beside its pixel value, while area is in pixels. The comparison
    // allows for rounding, as 0.3 - 0.1 is not exactly 0.2 in doubles.
    EXPECT_DOUBLE_EQ(summary["width"].get<double>(), 0.2);
    EXPECT_DOUBLE_EQ(summary["pixelWidth"].get<double>(), 200);
    EXPECT_DOUBLE_EQ(summary["pixelHeight"].get<double>(), 80);
    EXPECT_DOUBLE_EQ(summary["area"].get<double>(), 16000);
    EXPECT_TRUE(summary["expectedWidth"].is_null());
    EXPECT_EQ(summary["expectedHeight"], 2.4);
    std::vector<std::string> keys;
    for (const auto& item : summary.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "annotationType", "topLeft", "topRight", "bottomLeft",
                                              "bottomRight", "width", "height", "pixelWidth", "pixelHeight", "area",
                                              "expectedWidth", "expectedHeight", "unit", "label", "description"}));

    // Stored unnormalised, returned unchanged; points top-left, top-right, bottom-left, bottom-right.
    RectangleAnnotation flipped("r", kPaint, {0.5, 0.1, 0.2, 0.4}, AnnotationType::rectangle);
    EXPECT_EQ(flipped.getBoundingBox(), (MarkRect{0.5, 0.1, 0.2, 0.4}));
    EXPECT_EQ(flipped.toAbsoluteCoordinates({10, 100}),
              (std::vector<MarkPoint>{{5, 10}, {2, 10}, {5, 40}, {2, 40}}));
}

TEST(AnnotationGeometry, OvalSummaryAndDescription) {
    OvalAnnotation mark("o", kPaint, {0, 0, 0.2, 0.1}, AnnotationType::oval);
    const Json summary = mark.toAIAnalysisFormat();
    EXPECT_EQ(summary["type"], "elliptical");
    EXPECT_EQ(summary["center"], Json::parse(R"({"x":0.1,"y":0.05})"));
    EXPECT_EQ(summary["boundingBox"].dump(), R"({"left":0.0,"top":0.0,"right":0.2,"bottom":0.1})");
    EXPECT_DOUBLE_EQ(summary["radiusX"].get<double>(), 0.1);
    EXPECT_DOUBLE_EQ(summary["radiusY"].get<double>(), 0.05);
    EXPECT_DOUBLE_EQ(summary["averageRadius"].get<double>(), 0.075);
    // The area uses 3.14159; the full value of pi differs by more than this comparison allows.
    EXPECT_DOUBLE_EQ(summary["area"].get<double>(), 3.14159 * 0.1 * 0.05);
    // Searching backwards from position 0 can match only at the start, so this checks the opening
    // words alone. The vertical radius of 0.05 is rounded to 0.1.
    EXPECT_EQ(mark.getAIDescription().rfind("Oval centered at (0, 0) with radii 0.1 x 0.1 pixels", 0), 0u);

    mark.referenceSize = MarkSize{1000, 500};
    mark.expectedRadius = 1.25;
    mark.unit = "m";
    // The radii are 0.1 x 1000 = 100 and 0.05 x 500 = 25, so the area is 7853.975 and prints as
    // 7854.0. The expected radius 1.25 is an exact tie and goes up to 1.3.
    EXPECT_EQ(mark.getAIDescription(),
              "Oval centered at (100, 25) with radii 100.0 x 25.0 pixels, area: 7854.0 sq pixels"
              " (expected radius: 1.3 m)");
    EXPECT_DOUBLE_EQ(mark.toAIAnalysisFormat()["pixelRadiusX"].get<double>(), 100);

    const std::vector<MarkPoint> points = mark.toAbsoluteCoordinates({10, 10});
    ASSERT_EQ(points.size(), 5u);
    EXPECT_DOUBLE_EQ(points[4].x, 1);  // the centre comes last
    EXPECT_DOUBLE_EQ(points[4].y, 0.5);
}

TEST(AnnotationGeometry, FreeformPerimeterAreaAndDescription) {
    const Json open = square(false).toAIAnalysisFormat();
    EXPECT_EQ(open["perimeter"], 3.0);
    EXPECT_EQ(open["area"], 0.0);
    EXPECT_EQ(square(false).getAIDescription(),
              "Freeform path with 4 points, open shape, perimeter: 3.0 pixels, bounding box: (0, 0) to (1, 1)");

    FreeformAnnotation closed = square(true);
    EXPECT_EQ(closed.toAIAnalysisFormat()["perimeter"], 4.0);
    EXPECT_EQ(closed.toAIAnalysisFormat()["area"], 1.0);
    closed.referenceSize = MarkSize{200, 100};
    closed.expectedArea = 2;
    closed.label = "Roof";
    const Json scaled = closed.toAIAnalysisFormat();
    EXPECT_EQ(scaled["perimeter"], 4.0);
    EXPECT_EQ(scaled["pixelPerimeter"], 800.0);
    // The fractional area of 1 is multiplied by both sides of the reference size, 200 x 100.
    EXPECT_EQ(scaled["area"], 20000.0);
    EXPECT_EQ(scaled["pointCount"].dump(), "4");
    EXPECT_EQ(closed.getAIDescription(),
              "Freeform path with 4 points, closed shape, perimeter: 800.0 pixels, area: 20000.0 sq pixels, "
              "bounding box: (0, 0) to (200, 100) (expected perimeter: ?, area: 2.0 units) labeled \"Roof\"");

    // Two points: no area even when closed, and no closing edge.
    FreeformAnnotation two("f", kPaint, {{0, 0}, {0.5, 0}}, AnnotationType::freeform);
    two.isClosed = true;
    EXPECT_EQ(two.toAIAnalysisFormat()["area"], 0.0);
    EXPECT_EQ(two.toAIAnalysisFormat()["perimeter"], 0.5);

    FreeformAnnotation one("f", kPaint, {{0.3, 0.3}}, AnnotationType::freeform);
    EXPECT_EQ(one.toAIAnalysisFormat()["perimeter"], 0.0);

    FreeformAnnotation none("f", kPaint, {}, AnnotationType::freeform);
    none.isClosed = true;
    // An empty path has no first point to start a box from, so it gives the default rectangle, and
    // the description still works with zeros.
    EXPECT_EQ(none.getBoundingBox(), MarkRect{});
    EXPECT_EQ(none.getAIDescription(),
              "Freeform path with 0 points, closed shape, perimeter: 0.0 pixels, area: 0.0 sq pixels, "
              "bounding box: (0, 0) to (0, 0)");

    // Winding either way gives a positive area.
    FreeformAnnotation reversed("f", kPaint, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, AnnotationType::freeform);
    reversed.isClosed = true;
    EXPECT_EQ(reversed.toAIAnalysisFormat()["area"], 1.0);
}

TEST(AnnotationGeometry, BoxesAndDefiningPoints) {
    // A line's box is put in order, left below right, though its points keep the order they were
    // drawn in. A rectangle's stored corners are returned as they are.
    EXPECT_EQ(line({0.8, 0.1}, {0.2, 0.6}).getBoundingBox(), (MarkRect{0.2, 0.1, 0.8, 0.6}));
    EXPECT_EQ(line({0.8, 0.1}, {0.2, 0.6}).toAbsoluteCoordinates({10, 100}),
              (std::vector<MarkPoint>{{8, 10}, {2, 60}}));
    FreeformAnnotation zigzag("f", kPaint, {{0.5, 0.2}, {0.1, 0.9}, {0.7, 0.4}}, AnnotationType::freeform);
    // Each side is found on its own: left and bottom come from the second point, top from the
    // first and right from the third.
    EXPECT_EQ(zigzag.getBoundingBox(), (MarkRect{0.1, 0.2, 0.7, 0.9}));
    EXPECT_EQ(zigzag.getDefininingPoints(), zigzag.points);
    EXPECT_EQ(zigzag.toAbsoluteCoordinates({10, 10}).size(), 3u);
}

TEST(AnnotationGeometry, HugeValuesDescribeWithoutUndefinedCasts) {
    // A difference of 2e300 scaled by 1e300 is beyond the range of a double, so the distance
    // becomes infinite.
    LinearAnnotation far = line({1e300, -1e300}, {-1e300, 1e300});
    far.referenceSize = MarkSize{1e300, 1e300};
    const std::string description = far.getAIDescription();
    EXPECT_NE(description.find("pixel distance: Infinity"), std::string::npos) << description;
    // The exact whole part, not a clamped integer.
    EXPECT_EQ(description.rfind("Linear measurement between two points from (1000000000000000052504760255204420248", 0), 0u)
        << description;

    // The width of 2e308 already exceeds the largest double, about 1.8e308, so it is infinite even
    // before scaling.
    RectangleAnnotation wide("r", kPaint, {-1e308, 0, 1e308, 1}, AnnotationType::rectangle);
    wide.referenceSize = MarkSize{1e308, 1};
    EXPECT_NE(wide.getAIDescription().find("Infinity"), std::string::npos);
    // Non-finite summary numbers are written as null rather than failing.
    EXPECT_NE(wide.toAIAnalysisFormat().dump().find(R"("pixelWidth":null)"), std::string::npos);
}

}  // namespace
