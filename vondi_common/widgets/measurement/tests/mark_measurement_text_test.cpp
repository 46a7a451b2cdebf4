/*
 * Checks the text shown beside a mark, or beside a group of marks, on a page of known paper size
 * and scale. Small builders make marks whose size on paper is easy to work out, and the tests
 * compare the finished string, from saved figures through calibration, pitch and holes to the
 * words for CAD, sheet and preview. An empty optional means the mark shows nothing, which is a
 * result in its own right. Frame members are tested as runs, where one mark speaks for several,
 * and the texts of a whole page must equal those asked for mark by mark.
 */
#include "vondi_common/widgets/measurement/mark_measurement_text.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vondi {
namespace {

// A3 portrait on paper: 297 × 420 mm.
constexpr double kA3Width = 297;

// Leaving out `adjusted` means there was no adjustment, which differs from an adjustment to the
// same value; both are tested.
MarkMeasurement saved(std::string id, double value, std::string unit, std::optional<double> adjusted = {}) {
    MarkMeasurement m;
    m.id = std::move(id);
    m.value = value;
    m.unit = std::move(unit);
    m.adjustedValue = adjusted;
    return m;
}

// Builds a level line whose length on A3 portrait is `mm`. At 1:100, 36 mm on paper stand for 3600
// mm, hence the "3.60 m" in many cases below. Being level, it depends on the page width alone.
std::shared_ptr<LinearAnnotation> lineOfPaperMM(double mm, Json metadata = Json::object()) {
    auto mark = std::make_shared<LinearAnnotation>("line", AnnotationPaint{}, MarkPoint{0, 0.5},
                                                   MarkPoint{mm / kA3Width, 0.5}, AnnotationType::line);
    mark->metadata = std::move(metadata);
    return mark;
}

// The default box is 0.1 of the width by 0.05 of the height: 29.7 × 21 mm on A3, or 2.97 × 2.1 m
// at 1:100, which makes 6.24 m².
std::shared_ptr<RectangleAnnotation> rectangle(MarkRect rect = {0.1, 0.1, 0.2, 0.15}, Json metadata = Json::object()) {
    auto mark = std::make_shared<RectangleAnnotation>("rect", AnnotationPaint{}, rect, AnnotationType::rectangle);
    mark->metadata = std::move(metadata);
    return mark;
}

// The default outline is a fifth of the page each way: 59.4 × 84 mm, or 5.94 × 8.4 m at 1:100.
// Closed it covers 49.90 m². Open it has three sides, 5.94 + 8.4 + 5.94 = 20.28 m, as the side
// back to the start is not drawn.
std::shared_ptr<FreeformAnnotation> freeform(std::string id, bool closed, Json metadata = Json::object(),
                                             std::vector<MarkPoint> points = {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3},
                                                                              {0.1, 0.3}}) {
    auto mark = std::make_shared<FreeformAnnotation>(std::move(id), AnnotationPaint{}, std::move(points),
                                                     AnnotationType::freeform);
    mark->isClosed = closed;
    mark->metadata = std::move(metadata);
    return mark;
}

// Sets no physical page size, so lengths rest on the paper format and carry no "preview". Tests
// that want the preview word set the physical size themselves.
AnnotationOverlayData a3AtScale(double scale = 100) {
    AnnotationOverlayData data;
    data.pageUid = "page-1";
    data.scaleDenominator = scale;
    data.paperFormat = "A3";
    return data;
}

// Changes the mark it is given and hands back the same pointer with its own type, so the call can
// be nested around a builder.
template <typename T>
std::shared_ptr<T> withSaved(std::shared_ptr<T> mark, std::vector<MarkMeasurement> measurements) {
    mark->measurements = std::move(measurements);
    return mark;
}

// Builds the record of a line snapped to drawn geometry, with one edge between points 0 and 1
// whose printed dimension agrees with it. That agreement lets the printed figure replace the
// measured one.
Json agreeingSnap(double printedMM) {
    return Json::object({{"source", "vector"},
                         {"edges", Json::array({Json::object({{"from", 0},
                                                              {"to", 1},
                                                              {"lengthMM", printedMM},
                                                              {"confirmation", Json::object({{"text", "3600"},
                                                                                             {"printedMM", printedMM},
                                                                                             {"agrees", true}})}})})}});
}

Json framePieces() {
    // One straight piece across a tenth of the page's width.
    return Json::array({Json::object({{"kind", "line"}, {"start", Json::array({0.0, 0.5})}, {"end", Json::array({0.1, 0.5})}})});
}

TEST(OverlayData, HasScaleAndCopyWith) {
    AnnotationOverlayData data = a3AtScale();
    EXPECT_TRUE(data.hasScale());
    // A physical size that is present decides alone, even when it is useless. The paper format
    // counts again only after the size is reset, further down.
    data.physicalPageSizeMM = MarkSize{0, 0};
    EXPECT_FALSE(data.hasScale()) << "a zero physical size does not fall back to the paper";
    data.physicalPageSizeMM = MarkSize{420, 297};
    EXPECT_TRUE(data.hasScale());
    data.physicalPageSizeMM.reset();
    // An unknown paper name yields no page size, so a scale of 100 by itself is not enough.
    data.paperFormat = "napkin";
    EXPECT_FALSE(data.hasScale());
    data.paperFormat = "A3";
    // An infinite denominator counts as no scale, although the optional holds a value and the
    // paper is known.
    data.scaleDenominator = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(data.hasScale());

    AnnotationOverlayData base = a3AtScale(50);
    base.cadDerivedIds.insert("c");
    base.resultId = "r1";
    // A CAD id and a result id do not make the overlay count as having annotations; a mark in a
    // list does.
    EXPECT_FALSE(base.hasAnnotations());
    // Fields not named in the braces keep their value, so the scale, result id and CAD set must
    // come over from `base`.
    const AnnotationOverlayData copy = base.copyWith({.annotations = std::vector<AnnotationPtr>{rectangle()}});
    EXPECT_TRUE(copy.hasAnnotations());
    EXPECT_EQ(copy.scaleDenominator, 50);
    EXPECT_EQ(copy.resultId, "r1");
    EXPECT_TRUE(copy.cadDerivedIds.contains("c"));
    // Two fields change while the mark copied in the step before stays. The names in the braces
    // must follow the order in which the fields are declared, or the call does not compile.
    const AnnotationOverlayData rescaled = copy.copyWith({.physicalPageSizeMM = MarkSize{1, 2}, .scaleDenominator = 20});
    EXPECT_EQ(rescaled.scaleDenominator, 20);
    EXPECT_EQ(rescaled.physicalPageSizeMM, (MarkSize{1, 2}));
    EXPECT_EQ(rescaled.annotations.size(), 1u);
}

// Mark and overlay are made by functions and not stored, so each row gets fresh objects and one
// row cannot alter another's data. Without a unit system a row is read as metric.
struct TextCase {
    const char* what;
    std::function<AnnotationPtr()> mark;
    std::function<AnnotationOverlayData()> data;
    std::optional<std::string> text;
    const char* unitSystem = "metric";
};

TEST(MarkMeasurementText, OneMark) {
    const auto page = [] { return a3AtScale(); };
    const auto previewPage = [] {
        AnnotationOverlayData data = a3AtScale();
        data.physicalPageSizeMM = MarkSize{297, 420};
        return data;
    };
    // A saved figure is shown ahead of a computed one. The shape sets its format: a saved 12.5 m2
    // reads "12.50 m²" on a rectangle but "12.5 m²" on an open outline. Types are strict for the
    // repeat count, where 2.0 and "2" are ignored, but a pitch given as the text "30" is accepted:
    // 6.237 / cos 30° = 7.20 m² on the slope. An agreeing printed dimension is shown with three
    // decimals and not multiplied by the repeat count.
    const std::vector<TextCase> cases = {
        {"saved area on a rectangle", [] { return withSaved(rectangle(), {saved("m", 12.5, "m2")}); }, page,
         "12.50 m²"},
        {"saved area on an open line is no length",
         [] { return withSaved(freeform("f", false), {saved("m", 12.5, "m2")}); }, page, "12.5 m²"},
        {"unit that does not convert", [] { return withSaved(rectangle(), {saved("m", 4, "each")}); }, page,
         "4 each"},
        {"stated figures",
         [] {
             // The figure "bad" has its value as text and is left out without spoiling its
             // neighbour, so 3.6 m is the one stated figure shown.
             return withSaved(rectangle({0, 0, 1, 1}, Json::object({{"statedFigures",
                                                                      Json::object({{"a", Json::object({{"value", 3.6}, {"unit", "m"}})},
                                                                                    {"bad", Json::object({{"value", "3"}, {"unit", "m"}})}})}})),
                              {saved("m", 4, "each")});
         },
         page, "measured 4 each · stated 3.6 m"},
        {"adjusted to the same value", [] { return withSaved(rectangle(), {saved("m", 12, "m2", 12.0)}); }, page,
         "12.00 m²"},
        {"adjusted once for two equal adjustments",
         [] { return withSaved(rectangle(), {saved("m", 12, "m2", 13.0), saved("n", 12, "m2", 13.0)}); }, page,
         "12.00 m² · adjusted to 13 m²"},
        {"saved figure of a CAD mark",
         [] { return withSaved(rectangle(), {saved("m", 12, "m2")}); },
         [] {
             AnnotationOverlayData data = a3AtScale();
             // The word CAD depends on the mark's id being in this set, and `rectangle()` names
             // its mark "rect".
             data.cadDerivedIds.insert("rect");
             return data;
         },
         "12.00 m² · CAD"},
        {"line at the page scale", [] { return lineOfPaperMM(36); }, page, "3.60 m"},
        {"calibration for a page is ignored",
         [] { return lineOfPaperMM(36, Json::object({{"calibration", Json::object({{"page_uid", "p"}, {"scale_denominator", 50}})}})); },
         page, "3.60 m"},
        {"calibration for a view wins",
         [] {
             // The view id makes this calibration count: 36 mm × 50 = 1800 mm. The row above has
             // the same denominator without a view id and stays at the page's 1:100.
             return lineOfPaperMM(36, Json::object({{"calibration", Json::object({{"page_uid", "p"}, {"view_id", "v"}, {"scale_denominator", 50}})}}));
         },
         page, "1.80 m"},
        {"calibration of 0 is ignored",
         [] { return lineOfPaperMM(36, Json::object({{"calibration", Json::object({{"view_id", "v"}, {"scale_denominator", 0}})}})); },
         page, "3.60 m"},
        {"calibration as text is ignored",
         [] { return lineOfPaperMM(36, Json::object({{"calibration", Json::object({{"view_id", "v"}, {"scale_denominator", "50"}})}})); },
         page, "3.60 m"},
        {"repeat count", [] { return lineOfPaperMM(36, Json::object({{"repeatCount", 2}})); }, page, "7.20 m"},
        {"repeat count as a real", [] { return lineOfPaperMM(36, Json::object({{"repeatCount", 2.0}})); }, page,
         "3.60 m"},
        {"repeat count as text", [] { return lineOfPaperMM(36, Json::object({{"repeatCount", "2"}})); }, page,
         "3.60 m"},
        {"agreeing printed dimension, repeat not applied",
         [] { return lineOfPaperMM(36, Json::object({{"repeatCount", 2}, {"snap", agreeingSnap(3600)}})); }, page,
         "3.600 m · sheet"},
        {"malformed snap is no record",
         [] { return lineOfPaperMM(36, Json::object({{"snap", Json::object({{"kinds", "vertex"}})}})); }, page,
         "3.60 m"},
        {"imperial line", [] { return lineOfPaperMM(36); }, page, "11.8 ft", "imperial"},
        {"physical size gives a preview", [] { return lineOfPaperMM(36); }, previewPage, "3.60 m · preview"},
        {"zero physical size gives no figure", [] { return lineOfPaperMM(36); },
         [] {
             AnnotationOverlayData data = a3AtScale();
             // The paper format is still A3 here, but a zero physical size blocks it, so the line
             // has no figure instead of a wrong one.
             data.physicalPageSizeMM = MarkSize{0, 0};
             return data;
         },
         std::nullopt},
        {"no scale", [] { return lineOfPaperMM(36); },
         [] {
             AnnotationOverlayData data = a3AtScale();
             data.scaleDenominator.reset();
             return data;
         },
         std::nullopt},
        {"computed CAD figure has no preview word", [] { return lineOfPaperMM(36); },
         [] {
             AnnotationOverlayData data = a3AtScale();
             data.physicalPageSizeMM = MarkSize{297, 420};
             // The physical size alone would add "preview". Once the mark is known as CAD that
             // word is replaced, so the two never stand together here.
             data.cadDerivedIds.insert("line");
             return data;
         },
         "3.60 m · CAD"},
        {"rectangle area", [] { return rectangle(); }, page, "6.24 m²"},
        {"pitched rectangle", [] { return rectangle({0.1, 0.1, 0.2, 0.15}, Json::object({{"pitchDegrees", "30"}})); },
         page, "7.20 m² on 30° · 6.24 m² flat"},
        {"closed outline less its hole",
         [] {
             // The hole is a tenth of the page each way, 2.97 × 4.2 m = 12.47 m², and 49.90 less
             // 12.47 leaves 37.42 m² before rounding of the parts.
             Json hole = Json::array({Json::object({{"x", 0.1}, {"y", 0.1}}), Json::object({{"x", 0.2}, {"y", 0.1}}),
                                      Json::object({{"x", 0.2}, {"y", 0.2}}), Json::object({{"x", 0.1}, {"y", 0.2}})});
             return freeform("f", true, Json::object({{"holes", Json::array({hole})}}));
         },
         page, "37.42 m²"},
        {"a hole with text coordinates is no hole",
         [] {
             // One unreadable coordinate discards the entire hole and not just that point, so the
             // full 49.90 m² remains.
             Json hole = Json::array({Json::object({{"x", "a"}, {"y", 0.1}}), Json::object({{"x", 0.2}, {"y", 0.1}}),
                                      Json::object({{"x", 0.2}, {"y", 0.2}})});
             // The outline itself is still valid; a bad hole must not cost the mark its area.
             return freeform("f", true, Json::object({{"holes", Json::array({hole})}}));
         },
         page, "49.90 m²"},
        {"open polygon type is an area", [] { return freeform("f", false, Json::object({{"type", "polygon"}})); }, page,
         "49.90 m²"},
        {"open outline length", [] { return freeform("f", false); }, page, "20.28 m"},
        {"text mark", [] { return freeform("f", true, Json::object({{"type", "text"}})); }, page, std::nullopt},
        {"oval has no computed figure",
         [] { return std::make_shared<OvalAnnotation>("o", AnnotationPaint{}, MarkRect{0, 0, 1, 1}, AnnotationType::oval); },
         page, std::nullopt},
        {"boundary has no text even when saved",
         [] { return withSaved(freeform("f", true, Json::object({{"type", "boundary"}})), {saved("m", 3, "m2")}); },
         page, std::nullopt},
        {"symbol count", [] { return freeform("f", true, Json::object({{"type", "symbolCount"}})); }, page,
         std::nullopt},
    };
    for (const TextCase& c : cases) {
        // The mark is held in a variable so that it outlives the call that takes it by reference.
        const AnnotationPtr mark = c.mark();
        EXPECT_EQ(annotationMeasurementText(*mark, c.data(), c.unitSystem), c.text) << c.what;
    }
}

// The texts of a whole page equal the texts of its marks one by one.
void expectPageTextsEqualSingleTexts(const AnnotationOverlayData& data) {
    // Silent marks are kept as empty entries, so the comparison also checks that each text sits at
    // the position of its own mark.
    std::vector<std::optional<std::string>> singles;
    for (const AnnotationPtr& mark : data.annotations) singles.push_back(annotationMeasurementText(*mark, data, "metric"));
    EXPECT_EQ(annotationMeasurementTexts(data, "metric"), singles);
}

TEST(MarkMeasurementText, FrameMemberRunSpeaksOnce) {
    std::vector<AnnotationPtr> run;
    for (const char* id : {"a", "b", "c"}) {
        // All three members share one layer and so form one run. Each states 1200 mm, and the
        // first speaks for them all: 3 × 1200 mm = 3.60 m.
        run.push_back(freeform(id, false,
                               Json::object({{"type", "frameMember"}, {"layer", " Joists "}, {"memberLengthMM", 1200},
                                             {"pieces", framePieces()}}),
                               {{0, 0.5}, {0.1, 0.5}}));
    }
    AnnotationOverlayData data = a3AtScale();
    data.annotations = run;
    EXPECT_EQ(annotationMeasurementText(*run[0], data, "metric"), "3.60 m");
    EXPECT_EQ(annotationMeasurementText(*run[1], data, "metric"), std::nullopt);
    EXPECT_EQ(annotationMeasurementText(*run[2], data, "metric"), std::nullopt);
    // An unlayered member and a plain line share the run without a key.
    data.annotations.push_back(lineOfPaperMM(36));
    // The loose member stays silent because the plain line stands before it in the run without a
    // key. Its own 900 mm therefore appear nowhere.
    data.annotations.push_back(freeform("loose", false, Json::object({{"type", "frameMember"}, {"memberLengthMM", 900}})));
    EXPECT_EQ(annotationMeasurementText(*data.annotations.back(), data, "metric"), std::nullopt);
    expectPageTextsEqualSingleTexts(data);

    // With a physical size the members are measured from their pieces: 29.7 mm × 100 each.
    data.physicalPageSizeMM = MarkSize{297, 420};
    // The pieces now win over the stated 1200 mm: 3 × 2.97 m = 8.91 m. The result comes from the
    // page size, so it is marked as a preview.
    EXPECT_EQ(annotationMeasurementText(*run[0], data, "metric"), "8.91 m · preview");

    // Without a scale a member shows only a saved figure, and only the first carrier speaks.
    data.scaleDenominator.reset();
    // The stated 1200 mm are still in the metadata, but without a scale they are not shown.
    EXPECT_EQ(annotationMeasurementText(*run[0], data, "metric"), std::nullopt);
    // Both members carry a measurement with the same id, which makes it one figure held twice. It
    // is shown once as 3.60 m and not added up to 7.20 m.
    run[0]->measurements = {saved("run", 3.6, "m")};
    run[1]->measurements = {saved("run", 3.6, "m")};
    EXPECT_EQ(annotationMeasurementText(*run[0], data, "metric"), "3.60 m");
    EXPECT_EQ(annotationMeasurementText(*run[1], data, "metric"), std::nullopt);
    // Carrying a further figure does not give this member a voice: it stays silent although
    // "other" appears on no earlier mark.
    run[2]->measurements = {saved("other", 1, "m"), saved("run", 3.6, "m")};
    EXPECT_EQ(annotationMeasurementText(*run[2], data, "metric"), std::nullopt);
    expectPageTextsEqualSingleTexts(data);

    // A mark earlier on the page that carries the figure speaks instead of the run.
    data.annotations.insert(data.annotations.begin(), withSaved(rectangle(), {saved("run", 3.6, "m")}));
    EXPECT_EQ(annotationMeasurementText(*run[0], data, "metric"), std::nullopt);
    expectPageTextsEqualSingleTexts(data);
}

TEST(MarkMeasurementText, Groups) {
    // An empty pitch leaves the key out of the metadata, which makes a flat outline. Each outline
    // covers 49.90 m² flat.
    const auto pitched = [](const char* id, std::optional<double> pitch) {
        Json metadata = Json::object();
        if (pitch) metadata["pitchDegrees"] = *pitch;
        return freeform(id, true, metadata);
    };
    // The two sources of length differ on purpose: 500 mm stated against 2.97 m from the pieces.
    // The text thus shows which one was used.
    const auto frame = [](const char* id) {
        return freeform(id, false,
                        Json::object({{"type", "frameMember"}, {"memberLengthMM", 500}, {"pieces", framePieces()}}),
                        {{0, 0.5}, {0.1, 0.5}});
    };
    AnnotationOverlayData page = a3AtScale();
    AnnotationOverlayData preview = a3AtScale();
    preview.physicalPageSizeMM = MarkSize{297, 420};
    const struct {
        const char* what;
        std::vector<AnnotationPtr> marks;
        // A reference to `page` or `preview`, which are declared before the table and stay
        // unchanged while it runs.
        const AnnotationOverlayData& data;
        std::optional<std::string> text;
    } cases[] = {
        {"shared saved figure",
         {withSaved(rectangle(), {saved("x", 1, "m2"), saved("s", 12, "m2")}),
          withSaved(freeform("f", true), {saved("s", 12, "m2")})},
         page, "1.00 m²"},
        {"saved areas counted once per measurement",
         {withSaved(rectangle(), {saved("a", 10, "m2")}), withSaved(freeform("f", true), {saved("b", 5, "m^2")}),
          withSaved(freeform("g", true), {saved("a", 10, "m2")})},
         page, "15.00 m²"},
        {"one pitch shared", {pitched("a", 30), pitched("b", 30)}, page, "115.23 m² on 30° · 99.79 m² flat"},
        {"mixed pitches give the flat area", {pitched("a", 30), pitched("b", std::nullopt)}, page, "99.79 m²"},
        {"frame members from their lengths", {frame("a"), frame("b")}, page, "1.00 m"},
        {"frame members from their pieces", {frame("a"), frame("b")}, preview, "5.94 m · preview"},
        {"no closed outline", {lineOfPaperMM(36)}, page, std::nullopt},
        {"empty group", {}, page, std::nullopt},
    };
    // Saved areas count once per measurement id: 10 for "a", 5 for "b" and nothing more for the
    // second "a" make 15.00 m², with "m^2" read like "m2". Two outlines at 30° give 99.79 m² flat
    // and 115.23 m² on the slope; with mixed pitches there is no single slope to name, so the flat
    // area stands alone.
    for (const auto& c : cases) EXPECT_EQ(annotationGroupMeasurementText(c.marks, c.data, "metric"), c.text) << c.what;

    AnnotationOverlayData noScale = a3AtScale();
    noScale.scaleDenominator.reset();
    // A computed area needs the scale even when the pitch is known, so nothing is shown.
    EXPECT_EQ(annotationGroupMeasurementText({pitched("a", 30)}, noScale, "metric"), std::nullopt);
}

TEST(MarkMeasurementText, HelpersAndNames) {
    // A paper name without a direction means portrait; "landscape" swaps the two sides.
    EXPECT_EQ(paperSpaceSize("A3"), (MarkSize{297, 420}));
    EXPECT_EQ(paperSpaceSize("A3 landscape"), (MarkSize{420, 297}));
    EXPECT_EQ(paperSpaceSize("napkin"), std::nullopt);
    // Stated dimensions keep three decimals in metres, so 999 mm stays 0.999 m and is not rounded
    // up to 1.00 m.
    EXPECT_EQ(formatStatedDimension("metric", 3600), "3.600 m");
    EXPECT_EQ(formatStatedDimension("metric", 999), "0.999 m");
    EXPECT_EQ(formatStatedDimension("imperial", 3048), "10.0 ft");
    // Units are matched without regard to case. The factor is written to the last bit because the
    // comparison is exact, and 304.8 would be a different double.
    EXPECT_EQ(savedLengthMM(2, "FT"), 2 * 304.79999999999995);
    EXPECT_EQ(savedAreaMM2(2, "M²"), 2e6);
    // An unknown area unit gives an empty result rather than a value of zero or an unconverted
    // number.
    EXPECT_EQ(savedAreaMM2(2, "in2"), std::nullopt);

    // The group name is trimmed, and a layer of blanks counts as no layer. The repeat count is a
    // real number here, so it is ignored and the multiplicity is 1, however large the value.
    const auto mark = freeform("f", true, Json::object({{"group", "  G1 "}, {"layer", "  "}, {"repeatCount", 1e308}}));
    EXPECT_EQ(annotationGroupName(*mark), "G1");
    EXPECT_EQ(annotationLayerName(*mark), std::nullopt);
    EXPECT_EQ(annotationMeasurementMultiplicity(*mark), 1);
    // 2^63 is one more than a signed 64-bit integer can hold. It must be held at the largest value
    // and not wrap to a negative count.
    mark->metadata["repeatCount"] = std::uint64_t{1} << 63;
    EXPECT_EQ(annotationMeasurementMultiplicity(*mark), INT64_MAX);
    // Counts below one fall back to 1, so a figure is never turned negative by its multiplicity.
    mark->metadata["repeatCount"] = -3;
    EXPECT_EQ(annotationMeasurementMultiplicity(*mark), 1);

    // A saved value of 1e308 and NaN adjustments format without trouble.
    const auto huge = withSaved(rectangle(), {saved("m", 1e308, "each", std::numeric_limits<double>::quiet_NaN())});
    const std::optional<std::string> text = annotationMeasurementText(*huge, a3AtScale(), "metric");
    ASSERT_TRUE(text);
    // The end of the text is checked and not the whole, which leaves the long run of digits for
    // 1e308 open. NaN equals nothing, itself included, so it counts as an adjustment and is shown.
    EXPECT_TRUE(text->ends_with(" each · adjusted to NaN each"));

    // A wrong-typed arc radius makes the pieces unreadable: no length, and no exception.
    const auto badArc = freeform(
        "f", false,
        Json::object({{"pieces", Json::array({Json::object({{"kind", "arc"}, {"start", Json::array({0, 0})},
                                                            {"end", Json::array({1, 0})}, {"centre", Json::array({0.5, 0})},
                                                            {"sweep_degrees", 180}, {"radius_pts", "big"}})})}}));
    EXPECT_EQ(annotationRunLengthMM(*badArc, {297, 420}, 100), std::nullopt);
    // The mark still gets a text although its run has no length, so unreadable pieces do not
    // silence it.
    EXPECT_TRUE(annotationMeasurementText(*badArc, a3AtScale(), "metric"));
}

}  // namespace
}  // namespace vondi
