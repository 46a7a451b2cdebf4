/*
 * Checks how measurement labels are sized, placed, coloured and drawn. Most tests draw on a
 * recording canvas, which keeps text runs, fills and strokes and measures text by a simple rule,
 * so boxes can be compared exactly. A list of occupied boxes links one label to the next: a drawn
 * label is added to it, and later labels move away from what it holds. The remaining tests use
 * cairo and Pango, comparing the shortcuts for measuring, glyph drawing and chip copies with the
 * plain route, and checking that the layout cache reuses entries, grows and drops old ones.
 */
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"

#include "testing/recording_canvas.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vondi {
namespace {

using testing_support::RecordingCanvas;

// The two colours are passed side by side, area first and length second; the label kind decides
// which one fills the chip.
constexpr std::uint32_t kArea = 0xFFF59E0Bu;
constexpr std::uint32_t kLength = 0xFF3B82F6u;

// A text that measures `width` at 13 px, in proportion at other sizes.
RecordingCanvas::Measurer proportional(double widthAt13) {
    // Text and weight are ignored, so a case fixes the width by itself. At 13 px the width is
    // `widthAt13` and at 6.5 px half of that; the height is 1.25 times the font size.
    return [widthAt13](std::string_view, double size, int) { return CanvasSize{widthAt13 * size / 13, size * 1.25}; };
}

TEST(LabelRenderer, FontSizesAndShrinking) {
    // A length label starts at 13 px and an area label at 14. Shrinking compares the whole chip,
    // padding included, with the maximum: 84 + 16 = 100 px into 50 would give 6.5 and is held at
    // 8, while 114 + 16 = 130 px into 100 gives 13 × 100 / 130 = 10. A maximum of zero or less
    // counts as no limit.
    const struct {
        const char* what;
        bool isArea;
        std::optional<double> maxWidth;
        double widthAt13;
        double fontSize;
    } cases[] = {
        {"length label", false, std::nullopt, 26, 13},
        {"area label", true, std::nullopt, 26, 14},
        {"max width 0 keeps the size", false, 0.0, 300, 13},
        {"negative max width keeps the size", true, -5.0, 300, 14},
        {"room enough", false, 100.0, 84, 13},
        {"100 px chip into 50 px: clamped to 8", false, 50.0, 84, 8},
        {"130 px chip into 100 px", false, 100.0, 114, 10},
    };
    for (const auto& c : cases) {
        RecordingCanvas canvas(proportional(c.widthAt13));
        const std::optional<CanvasRect> box = MeasurementLabelRenderer::drawLabel(
            canvas, "label", {200, 100}, kArea, kLength, {.isArea = c.isArea, .maxWidth = c.maxWidth});
        ASSERT_TRUE(box) << c.what;
        ASSERT_EQ(canvas.textRuns().size(), 1u) << c.what;
        const RecordingCanvas::TextRun& run = canvas.textRuns()[0];
        EXPECT_DOUBLE_EQ(run.style.fontSize, c.fontSize) << c.what;
        EXPECT_EQ(run.style.weight, 800) << c.what;
        // The padding is 8 px at each side and 3 px above and below, and it does not shrink with
        // the font. The 10 px case is therefore 87.69 + 16 = 103.69 px wide.
        const double w = c.widthAt13 * c.fontSize / 13 + 16;
        const double h = c.fontSize * 1.25 + 6;
        EXPECT_EQ(*box, CanvasRect::fromCenter({200, 100}, w, h)) << c.what;
        // The text is laid across the whole chip, centred on the box.
        EXPECT_EQ(run.deviceBox(), CanvasRect::fromCenter({200, 100}, w, c.fontSize * 1.25)) << c.what;
        // Zero means that each saved canvas state was restored, so a label leaves nothing behind
        // for the next drawing step.
        EXPECT_EQ(canvas.saveDepth(), 0) << c.what;
    }
}

TEST(LabelRenderer, DropsShrunkenAndCrowdedLabels) {
    {
        // The chip wants 114 + 16 = 130 px. A limit of 99 gives 9.9 px and the label is dropped,
        // while 100 gives exactly 10 and stays, so the bound of 10 itself is allowed.
        RecordingCanvas canvas(proportional(114));
        EXPECT_FALSE(MeasurementLabelRenderer::drawLabel(canvas, "t", {0, 0}, kArea, kLength,
                                                         {.maxWidth = 99.0, .dropIfCrowded = true}))
            << "shrunk to 9.9";
        // The decision to drop must come before any drawing, or an empty chip would be left on the
        // page.
        EXPECT_TRUE(canvas.ops().empty());
        EXPECT_TRUE(MeasurementLabelRenderer::drawLabel(canvas, "t", {0, 0}, kArea, kLength,
                                                        {.maxWidth = 100.0, .dropIfCrowded = true}))
            << "shrunk to exactly 10";
    }
    // "abcd" at 13 px: a 42 × 22.25 box, right edge at 121.
    for (const auto& [gap, drawn] : {std::pair{2.0, true}, std::pair{1.9, false}}) {
        RecordingCanvas canvas;
        LabelOccupiedList occupied;
        // A label needs 2 px of clear space. The box ends at 121, so a neighbour starting at 123
        // merely touches the widened box, which is no overlap; one at 122.9 does overlap.
        occupied.append({121 + gap, 90, 160, 110});
        const std::optional<CanvasRect> box = MeasurementLabelRenderer::drawLabel(
            canvas, "abcd", {100, 100}, kArea, kLength, {.occupied = &occupied, .dropIfCrowded = true});
        EXPECT_EQ(box.has_value(), drawn) << gap;
        // A dropped label must not be recorded, or it would push later labels away from a place
        // that is empty.
        EXPECT_EQ(occupied.size(), drawn ? 2u : 1u) << gap;
        EXPECT_EQ(canvas.textRuns().size(), drawn ? 1u : 0u) << gap;
    }
}

TEST(LabelRenderer, SteppedSearchOrder) {
    const CanvasPoint center{400, 300};
    // Four characters take 26 px at 13 px, so with the padding the box is 42 × 22.25.
    const CanvasRect wanted = CanvasRect::fromCenter(center, 42, 22.25);
    std::vector<CanvasRect> candidates;
    // The search goes up, down, left, right at one box length, then again at two, three and four.
    // Up and down move by the height, left and right by the width, so 16 places are tried in all.
    for (int k = 1; k <= 4; ++k) {
        candidates.push_back(wanted.shifted(0, -k * wanted.height()));
        candidates.push_back(wanted.shifted(0, k * wanted.height()));
        candidates.push_back(wanted.shifted(-k * wanted.width(), 0));
        candidates.push_back(wanted.shifted(k * wanted.width(), 0));
    }
    // A blocker of 4 × 4 px in the middle of a candidate spoils that one place. Neighbouring
    // candidates stay free, as their centres are at least 22.25 px away.
    const auto blocker = [](const CanvasRect& r) { return CanvasRect::fromCenter(r.center(), 4, 4); };
    // With the first `blocked` candidates taken, the next one is chosen; with
    // all 16 taken the label stays where it was wanted and is still recorded.
    for (std::size_t blocked = 0; blocked <= candidates.size(); ++blocked) {
        LabelOccupiedList occupied;
        occupied.append(blocker(wanted));
        for (std::size_t i = 0; i < blocked; ++i) occupied.append(blocker(candidates[i]));
        RecordingCanvas canvas;
        const std::optional<CanvasRect> box =
            MeasurementLabelRenderer::drawLabel(canvas, "abcd", center, kArea, kLength, {.occupied = &occupied});
        ASSERT_TRUE(box);
        // The loop also runs with all 16 taken, where the index would lie past the end; that round
        // expects the wanted place instead.
        EXPECT_EQ(*box, blocked < candidates.size() ? candidates[blocked] : wanted) << blocked;
        EXPECT_EQ(occupied.boxes().back(), *box);
        // The count is the blocker on the wanted place, the blocked candidates and the label
        // itself.
        EXPECT_EQ(occupied.size(), blocked + 2);
    }
}

TEST(LabelRenderer, RotatedLabel) {
    RecordingCanvas canvas;
    LabelOccupiedList occupied;
    const std::optional<CanvasRect> box = MeasurementLabelRenderer::drawLabel(
        canvas, "abcd", {50, 60}, kArea, kLength, {.rotated = true, .occupied = &occupied});
    ASSERT_TRUE(box);
    // The returned box is already turned: width and height have changed places around the same
    // centre.
    EXPECT_EQ(*box, CanvasRect::fromCenter({50, 60}, 22.25, 42));
    // The list must hold the turned box, since later labels are tested against the ground the
    // label really covers.
    EXPECT_EQ(occupied.boxes(), std::vector<CanvasRect>{*box});
    ASSERT_EQ(canvas.textRuns().size(), 1u);
    EXPECT_NEAR(canvas.textRuns()[0].transform.rotation(), -std::numbers::pi / 2, 1e-12);
    const CanvasRect drawn = canvas.textRuns()[0].deviceBox();
    // Turned back by its own quarter turn, the text is 42 px long and 13 × 1.25 = 16.25 px high,
    // which shows up here as height and width.
    EXPECT_NEAR(drawn.width(), 16.25, 1e-9);
    EXPECT_NEAR(drawn.height(), 42, 1e-9);
}

TEST(LabelRenderer, StackedChipsTouch) {
    RecordingCanvas canvas;
    LabelOccupiedList occupied;
    // Another label right where the second chip goes: the second is not moved.
    occupied.append({90, 120, 110, 130});
    // Both chips use the area size of 14 px, so "sloped" measures 6 × 7 + 16 = 58 by 17.5 + 6 =
    // 23.5 px. The first chip ends at y 111.75 and the second begins there, across the box already
    // recorded at 120 to 130.
    MeasurementLabelRenderer::drawStacked(canvas, {{"sloped", 0xFF00FF80u}, {"flatx", kArea}}, {100, 100}, kLength,
                                          occupied);
    ASSERT_EQ(occupied.size(), 3u);
    const CanvasRect first = occupied.boxes()[1];
    const CanvasRect second = occupied.boxes()[2];
    EXPECT_EQ(first, CanvasRect::fromCenter({100, 100}, 58, 23.5));
    // The chips share an edge with no gap, so the pair reads as one label; moving the second to
    // clear ground would break that.
    EXPECT_DOUBLE_EQ(second.top, first.bottom);
    EXPECT_EQ(second.center().x, 100);
    ASSERT_EQ(canvas.fills().size(), 2u);
    EXPECT_EQ(canvas.fills()[0].color, 0xFF00FF80u);
    EXPECT_EQ(canvas.fills()[1].color, kArea);
    EXPECT_EQ(canvas.textRuns()[1].style.fontSize, 14);
}

TEST(LabelChip, TextColourAndOutline) {
    // The text is black on light chips and white on dark ones. The two greys lie one step apart on
    // either side of the change and hold the threshold in place. The last row shows that a fully
    // transparent chip is judged by its colour channels, not by its alpha.
    const struct {
        std::uint32_t chip;
        std::uint32_t text;
    } cases[] = {
        {0xFFFFFF00u, 0xFF000000u},  // yellow
        {0xFF0000FFu, 0xFFFFFFFFu},  // blue
        {0xFF757575u, 0xFFFFFFFFu},  // grey 117: luminance 0.1779, just below the crossover
        {0xFF767676u, 0xFF000000u},  // grey 118: 0.1812, just above
        {0xFFFFFFFFu, 0xFF000000u},
        {0x00000000u, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OverlayLabelChip::textColorFor(c.chip), c.text) << std::hex << c.chip;
        RecordingCanvas canvas;
        OverlayLabelChip::paint(canvas, {0, 0, 40, 20}, c.chip);
        ASSERT_EQ(canvas.fills().size(), 1u);
        ASSERT_EQ(canvas.strokes().size(), 1u);
        EXPECT_EQ(canvas.fills()[0].color, c.chip);
        // The outline takes the text's colour with its alpha replaced by 0x73, or 115 of 255,
        // about 45 percent.
        EXPECT_EQ(canvas.strokes()[0].stroke.color, (c.text & 0x00FFFFFFu) | 0x73000000u);
        EXPECT_EQ(canvas.strokes()[0].stroke.width, 1.0);
        // Fill and outline must follow the same path, or the border would drift off the chip's
        // edge.
        EXPECT_EQ(canvas.fills()[0].path, canvas.strokes()[0].path);
    }
}

TEST(LabelRenderer, PlainAndRepairedText) {
    RecordingCanvas canvas;
    // The text is taken as it is: markup and entities must show as typed and not be interpreted.
    MeasurementLabelRenderer::drawLabel(canvas, "<b>&amp;", {0, 0}, kArea, kLength);
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The literal is split after \xff, as the following "b" would otherwise be read as another hex
    // digit. The invalid byte and the zero byte each become one replacement character.
    MeasurementLabelRenderer::drawLabel(canvas, std::string_view("a\xff" "b\0c", 5), {0, 0}, kArea, kLength);
    ASSERT_EQ(canvas.textRuns().size(), 2u);
    EXPECT_EQ(canvas.textRuns()[0].text, "<b>&amp;");
    EXPECT_EQ(canvas.textRuns()[1].text, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c");
}

// The grid over the occupied list must choose exactly what a scan of the
// whole list chooses, label after label, on a crowded sheet.
TEST(LabelRenderer, IndexedPlacementEqualsTheLinearScan) {
    // Plain scan of all boxes, kept simple because it serves as the yardstick for the grid.
    const auto overlapsLinear = [](const std::vector<CanvasRect>& boxes, const CanvasRect& box) {
        for (const CanvasRect& other : boxes) {
            if (box.overlaps(other)) return true;
        }
        return false;
    };
    const auto linearClear = [&](const std::vector<CanvasRect>& boxes, const CanvasRect& box) {
        // The test uses the box widened by 2 px, but the box returned is the unwidened one; the
        // spacing is thus a condition on the place and not part of the label.
        if (!overlapsLinear(boxes, box.inflated(2))) return box;
        for (int k = 1; k <= 4; ++k) {
            for (const CanvasRect& c : {box.shifted(0, -k * box.height()), box.shifted(0, k * box.height()),
                                        box.shifted(-k * box.width(), 0), box.shifted(k * box.width(), 0)}) {
                if (!overlapsLinear(boxes, c.inflated(2))) return c;
            }
        }
        // With all 16 steps taken the wanted place is returned even though it overlaps, as a label
        // without the drop option is always drawn.
        return box;
    };
    RecordingCanvas canvas;
    LabelOccupiedList occupied;
    std::vector<CanvasRect> reference;
    // A fixed seed and unsigned arithmetic, which wraps in a defined way, give the same sheet in
    // each run, so a failing index can be looked at again.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Shifting by 8 leaves 24 bits, and dividing by 2^24 brings them to the range from 0 up to
        // but not including 1.
        return (seed >> 8) / static_cast<double>(1 << 24);
    };
    for (int i = 0; i < 3000; ++i) {
        // Now and then far off the sheet: the grid grows, or leaves the box loose.
        const CanvasPoint center = i % 250 == 0 ? CanvasPoint{next() * 4e5 - 2e5, next() * 4e5 - 2e5}
                                                : CanvasPoint{next() * 1600, next() * 1100};
        const bool rotated = i % 7 == 0;
        // Makes texts of 3 to 11 characters. The round brackets matter: with braces the two values
        // would be taken as characters.
        const std::string text(3 + static_cast<int>(next() * 9), 'x');
        // The same measure the default recording canvas uses, so the wanted box here equals the
        // one the renderer works out for itself.
        const CanvasSize size = RecordingCanvas::fixedAdvance(text, 13, 800);
        const double w = size.width + 16, h = size.height + 6;
        const CanvasRect wanted = rotated ? CanvasRect::fromCenter(center, h, w) : CanvasRect::fromCenter(center, w, h);
        // The expected place comes from the reference list alone, so a mistake in the renderer's
        // list cannot hide itself.
        const CanvasRect expected = linearClear(reference, wanted);
        reference.push_back(expected);
        const std::optional<CanvasRect> box = MeasurementLabelRenderer::drawLabel(
            canvas, text, center, kArea, kLength, {.rotated = rotated, .occupied = &occupied});
        ASSERT_TRUE(box);
        // Stops at the first difference, because one wrong box changes the ground for the labels
        // after it and later failures would say nothing new.
        ASSERT_EQ(*box, expected) << i;
    }
    EXPECT_EQ(occupied.boxes(), reference);

    // Boxes out of the grid's reach are still found.
    occupied.append({-1e300, -1e300, 1e300, 1e300});
    // The box is finite but far larger than a grid could cover in cells, so it must be found by
    // another way than its cells.
    EXPECT_TRUE(occupied.overlapsAny({5, 5, 6, 6}));
    // Comparisons with NaN are false, so such a box overlaps nothing, not even the huge box just
    // added.
    EXPECT_FALSE(occupied.overlapsAny({std::nan(""), 0, 1, 1}));
}

// The shortcut for plain Latin texts must give Pango's own sizes exactly,
// kerned pairs and ligatures included, at the fractional sizes shrunk labels
// take; other scripts go through Pango and agree trivially.
TEST(LabelRenderer, DirectMeasureMatchesPangoLayout) {
    LabelLayoutCache layouts;
    const char* texts[] = {"12.5 m\xC2\xB2", "Room 3-4: 1,234.56 m\xC2\xB2 \xC2\xB7 CAD \xC2\xB7 preview",
                           "AV To Wa Yo", "7\xE2\x80\xB2 4\xE2\x80\xB3 \xC2\xB7 sheet", "office fit-out \xE2\x80\x94 ffl",
                           "  padded  ", "", "<b>&amp;", ("Caf\xC3\xA9 \xC3\x86sir \xC4\x8C" "esk\xC3\xBD"), "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12",
                           "\xE4\xB8\xAD\xE6\x96\x87 m", "x\xCC\x81"};
    for (const char* text : texts) {
        // 12.3456 and 10.01 stand for sizes that come out of shrinking; whole sizes alone would
        // miss rounding that depends on the size.
        for (double size : {14.0, 13.0, 12.3456, 10.01, 8.0}) {
            for (int weight : {800, 400}) {
                // The comparison is exact and not within a tolerance, since a small difference in
                // width could change where a label is placed.
                EXPECT_EQ(layouts.measure(text, size, weight), layouts.measureByLayout(text, size, weight))
                    << text << " " << size << " " << weight;
            }
        }
    }
    // The shortcut is taken: a new plain text at a new size makes no layout.
    const std::size_t made = layouts.layoutsMade();
    layouts.measure("Wall 7: 3,204.5 mm", 11.111, 800);
    EXPECT_EQ(layouts.layoutsMade(), made);
}

// On cairo: the chip's fill and outline land where the box says, and the
// text is laid out once per text, size and weight.
TEST(LabelRenderer, CairoPixelsAndLayoutReuse) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    LabelLayoutCache layouts;
    CairoMeasurementCanvas canvas(cr, layouts);
    const std::optional<CanvasRect> box =
        MeasurementLabelRenderer::drawLabel(canvas, "<b>&", {100, 50}, kArea, 0xFF0000FFu);
    ASSERT_TRUE(box);
    // Measuring and drawing the label share one layout, so a single label makes one and not two.
    const std::size_t made = layouts.layoutsMade();
    EXPECT_EQ(made, 1u);
    // The box must come from Pango's measured size plus the fixed padding of 16 and 6 px.
    const CanvasSize measured = layouts.measure("<b>&", 13, 800);
    EXPECT_DOUBLE_EQ(box->width(), measured.width + 16);
    EXPECT_DOUBLE_EQ(box->height(), measured.height + 6);
    MeasurementLabelRenderer::drawLabel(canvas, "<b>&", {100, 50}, kArea, 0xFF0000FFu);
    EXPECT_EQ(layouts.layoutsMade(), made) << "a repaint lays nothing out again";
    // Cairo may still hold back drawing, so the surface is flushed before its memory is read.
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto pixel = [&](double x, double y) {
        // The stride counts bytes and a pixel takes four. Reading whole 32-bit values gives alpha,
        // red, green and blue in the same places on machines of either byte order.
        return *reinterpret_cast<const std::uint32_t*>(data + static_cast<int>(y) * stride + static_cast<int>(x) * 4);
    };
    // Three pixels in is past the 1 px outline and still inside the 8 px padding, so neither
    // border nor text can colour this pixel.
    EXPECT_EQ(pixel(box->left + 3, box->center().y), 0xFF0000FFu) << "chip fill inside the box";
    EXPECT_EQ(pixel(box->left - 3, box->center().y), 0xFFFFFFFFu) << "nothing outside it";
    EXPECT_NE(pixel(box->left, box->top), 0xFF0000FFu) << "rounded corner";
    // Some white text pixels inside the chip.
    int light = 0;
    // Skips the padding at both sides and reads along the middle line, where strokes of the
    // letters must cross.
    for (double x = box->left + 8; x < box->right - 8; ++x) light += pixel(x, box->center().y) == 0xFFFFFFFFu;
    EXPECT_GT(light, 0);
    cairo_surface_destroy(surface);
}

// Every character of the Latin, punctuation and unit-sign blocks, alone and
// between kerning letters: whatever the shortcut accepts must measure as Pango.
TEST(LabelRenderer, DirectMeasureMatchesPangoForEachCharacter) {
    LabelLayoutCache layouts;
    // The end of each range is left out, so neighbouring blocks do not test a character twice.
    const std::pair<unsigned, unsigned> blocks[] = {
        {0x20, 0x7F}, {0xA0, 0x180}, {0x2010, 0x2030}, {0x2030, 0x2060}, {0x2070, 0x20A0}};
    for (auto [from, to] : blocks) {
        for (unsigned c = from; c < to; ++c) {
            std::string one;
            if (c < 0x80) {
                one = {char(c)};
            } else if (c < 0x800) {
                // Encodes the character as UTF-8 by hand, in one, two or three bytes by its size.
                // For U+00B2 the two bytes are 0xC0 | 2 = 0xC2 and 0x80 | 0x32 = 0xB2.
                one = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
            } else {
                one = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
            }
            // Alone the character shows its own width; between letters it also shows kerning with
            // its neighbours, which a sum of single widths would miss.
            for (const std::string& text : {one, "AV" + one + "To 1"}) {
                for (double size : {13.0, 11.37}) {
                    for (int weight : {800, 400}) {
                        EXPECT_EQ(layouts.measure(text, size, weight), layouts.measureByLayout(text, size, weight))
                            << "U+" << std::hex << c << std::dec << " in \"" << text << "\" at " << size << " weight "
                            << weight;
                    }
                }
            }
        }
    }
}

// Chips are copied from a kept drawing of their look and size: on whole
// pixels they match the chip filled and outlined as a path, under a zoom, a
// quarter turn and a doubled device scale; a skewed chip is drawn as a path.
TEST(LabelRenderer, CairoChipCopiesMatchTheirPath) {
    struct Case {
        const char* name;
        double scale, turn, deviceScale, skew;
    };
    const Case cases[] = {{"plain", 1, 0, 1, 0},
                          {"zoomed", 3, 0, 1, 0},
                          {"turned", 1, -std::numbers::pi / 2, 1, 0},
                          {"device scale", 1, 0, 2, 0},
                          {"skewed", 1, 0, 1, 0.3}};
    // Centred on the origin, so zooming and turning leave it in the middle of the image. At zoom 3
    // it reaches 90 units to each side and still fits within 120.
    const CanvasRect chip{-30, -10, 30, 10};
    const CanvasStroke outline{.color = 0x73FFFFFFu, .width = 1};
    for (const Case& c : cases) {
        std::vector<std::uint32_t> drawn[2];
        // Round 0 draws the chip as a path and round 1 asks for the rounded rectangle, which may
        // use the kept copy. The comparison below takes round 0 as the standard.
        for (int copied = 0; copied < 2; ++copied) {
            // The image grows with the device scale, so it covers 240 × 240 units in each case; at
            // scale 2 that is 480 pixels a side.
            const int side = static_cast<int>(240 * c.deviceScale);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
            cairo_surface_set_device_scale(surface, c.deviceScale, c.deviceScale);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_translate(cr, 120, 120);
            cairo_scale(cr, c.scale, c.scale);
            cairo_rotate(cr, c.turn);
            cairo_matrix_t skew;
            // Moves x by 0.3 of y, so the chip's top and bottom edges slide 3 units in opposite
            // directions and its corners are no longer square.
            cairo_matrix_init(&skew, 1, 0, c.skew, 1, 0, 0);
            cairo_transform(cr, &skew);
            LabelLayoutCache layouts;
            CairoMeasurementCanvas canvas(cr, layouts);
            // The first drawing is painted over with white, so the picture compared is the second
            // one, made when a kept copy can already exist.
            for (int twice = 0; twice < 2; ++twice) {
                if (copied) {
                    canvas.fillAndStrokeRoundedRect(chip, 4, 0xFF2563EBu, outline);
                } else {
                    CanvasPath path;
                    path.addRoundedRect(chip, 4);
                    canvas.fillAndStrokePath(path, 0xFF2563EBu, outline);
                }
                cairo_set_source_rgb(cr, 1, 1, 1);
                if (!twice) cairo_paint(cr);
            }
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
            const int stride = cairo_image_surface_get_stride(surface) / 4;
            // Copies row by row because a row in memory may be longer than the picture is wide.
            for (int y = 0; y < side; ++y) drawn[copied].insert(drawn[copied].end(), data + y * stride, data + y * stride + side);
            cairo_surface_destroy(surface);
        }
        int worst = 0;
        std::size_t inked = 0;
        for (std::size_t i = 0; i < drawn[0].size(); ++i) {
            for (int shift : {0, 8, 16, 24}) {
                // Compares the four channels separately, as the difference of two whole pixel
                // values would say little about how far the colours are apart.
                worst = std::max(worst, std::abs(int((drawn[0][i] >> shift) & 0xFF) - int((drawn[1][i] >> shift) & 0xFF)));
            }
            inked += drawn[1][i] != 0xFFFFFFFFu;
        }
        EXPECT_LE(worst, 2) << c.name;
        // Two blank images would also match, so this asks for real ink. The plain chip covers 60 ×
        // 20 = 1200 pixels less its rounded corners.
        EXPECT_GT(inked, 1000u) << c.name;
    }
}

// Label text is shown from the layout's glyphs: it looks as Pango draws it,
// under a zoom, a quarter turn and off whole pixels, and texts Pango must
// draw itself (several fonts, glyphs the font lacks) still show.
TEST(LabelRenderer, CairoTextFromGlyphsMatchesPango) {
    const char* texts[] = {"Wall 7: 12.5 m\xC2\xB2", "<b>&", "AV To \xE2\x80\xB2", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 3 m",
                           "Roof \xF0\x9F\x8F\xA0 4", "\xEF\xBF\xBF", ""};
    struct Transform {
        double scale, turn, dx;
    };
    // The shift of 0.37 puts the text between whole pixels, where glyph positions rounded
    // differently would show as changed edges.
    const Transform transforms[] = {{1, 0, 0}, {2.5, 0, 0.37}, {1, -std::numbers::pi / 2, 0}};
    // Shrunk labels come in sizes the cache never laid out with Pango.
    const std::pair<double, int> fonts[] = {{13, 800}, {9.99, 800}, {7.3, 400}};
    // One cache serves all texts, sizes and transforms, so an entry made under one transform must
    // still draw correctly under the next.
    LabelLayoutCache layouts;
    for (const char* text : texts) {
        for (const Transform& t : transforms) {
          for (const auto& [size, weight] : fonts) {
            std::vector<std::uint32_t> drawn[2];
            for (int byLayout = 0; byLayout < 2; ++byLayout) {
                cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 400);
                cairo_t* cr = cairo_create(surface);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_paint(cr);
                // Places the origin in the middle of the image; the text starts 40 left and 8
                // above it, so it stays near the centre when zoomed or turned.
                cairo_translate(cr, 200 + t.dx, 200);
                cairo_scale(cr, t.scale, t.scale);
                cairo_rotate(cr, t.turn);
                cairo_set_source_rgb(cr, 0, 0, 0);
                if (byLayout) layouts.drawByLayout(cr, text, size, weight, -40, -8);
                else layouts.draw(cr, text, size, weight, -40, -8);
                cairo_destroy(cr);
                cairo_surface_flush(surface);
                const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
                // The whole image is copied at once: 400 pixels of four bytes fill a row with no
                // gap after it.
                drawn[byLayout].assign(data, data + 400 * 400);
                cairo_surface_destroy(surface);
            }
            int worst = 0;
            std::size_t inkedPango = 0;
            for (std::size_t i = 0; i < drawn[0].size(); ++i) {
                for (int shift : {0, 8, 16, 24}) {
                    worst = std::max(worst,
                                     std::abs(int((drawn[0][i] >> shift) & 0xFF) - int((drawn[1][i] >> shift) & 0xFF)));
                }
                inkedPango += drawn[1][i] != 0xFFFFFFFFu;
            }
            EXPECT_LE(worst, 1) << text << " at " << t.scale << ", size " << size;
            // The empty text must draw nothing and is exempt; for the others this rules out a
            // match between two blank images.
            if (*text) EXPECT_GT(inkedPango, 20u) << text;
          }
        }
    }
}

// A sharp corner: a mitred join reaches far past the vertex, a round one by
// half the width.
TEST(LabelRenderer, CairoStrokeJoins) {
    // The sides meet at x 100 with half an angle of about 14 degrees. A mitre on a 10 px line then
    // reaches 5 / sin 14° ≈ 20.6 px past the vertex, to about 120, and a round join 5 px, to 105.
    // The pixel at 112 lies between the two.
    for (const auto& [join, reachesPast] : {std::pair{CanvasLineJoin::miter, true}, {CanvasLineJoin::round, false}}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 80);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        LabelLayoutCache layouts;
        CairoMeasurementCanvas canvas(cr, layouts);
        CanvasPath corner;
        corner.moveTo(20, 20);
        corner.lineTo(100, 40);
        corner.lineTo(20, 60);
        canvas.strokePath(corner, {.color = 0xFF000000u, .width = 10, .cap = CanvasLineCap::round, .join = join});
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const auto pixel = [&](int x, int y) {
            return *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
        };
        // This pixel is inside the stroke with either join and shows that the line was drawn at
        // all.
        EXPECT_EQ(pixel(98, 40), 0xFF000000u);
        EXPECT_EQ(pixel(112, 40) != 0xFFFFFFFFu, reachesPast) << static_cast<int>(join);
        cairo_surface_destroy(surface);
    }
}

}  // namespace
}  // namespace vondi

// A size that is no number must not leave an entry that can never be found or evicted.
TEST(LabelRenderer, ASizeThatIsNoNumberKeepsTheCacheWhole) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(surface);
    // Room for two entries is less than the four rounds ask for, so entries must be dropped while
    // the odd sizes are around.
    vondi::LabelLayoutCache layouts(2);
    for (int i = 0; i < 4; ++i) {
        // NaN is not equal to itself, so a lookup by such a size can never find an entry stored
        // under it.
        layouts.measure("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", std::nan(""), 800);
        layouts.draw(cr, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D " + std::to_string(i), std::nan(""), 800, 0, 0);
        // Ordinary labels in between make the cache evict, the step at which an entry that cannot
        // be found again would do harm.
        layouts.draw(cr, "other " + std::to_string(i), 12, 800, 0, 0);
    }
    EXPECT_LE(layouts.size(), 2u);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// A paint drawing more labels than the cache holds would make every layout
// again on every paint: the cache grows to hold one paint's labels, and
// later paints with other labels let the earlier ones go.
TEST(LabelRenderer, TheCacheHoldsEveryLabelOfOnePaint) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(surface);
    vondi::LabelLayoutCache layouts(4);
    // A new canvas for each call stands for a new paint, while the cache lives on across the
    // calls. The prefix decides whether the labels are the same as before.
    const auto paint = [&](const std::string& prefix, int labels) {
        vondi::CairoMeasurementCanvas canvas(cr, layouts);
        for (int i = 0; i < labels; ++i)
            canvas.drawText(prefix + std::to_string(i), {.fontSize = 12, .weight = 400, .color = 0xFF000000u},
                            {0, 0, 40, 20});
    };
    paint("Wall ", 10);
    const std::size_t made = layouts.layoutsMade();
    // Ten different labels make ten layouts. The second paint of the same labels must add none,
    // although the cache began with room for four.
    EXPECT_EQ(made, 10u);
    paint("Wall ", 10);
    EXPECT_EQ(layouts.layoutsMade(), made);
    // Ten labels do not fit in 4 or 8, so the room has doubled twice, to 16.
    EXPECT_EQ(layouts.capacity(), 16u);
    // Paints of other labels take the room of the first paint's.
    paint("Door ", 10);
    paint("Roof ", 10);
    // Three sets make 30 labels, more than 16, yet no single paint needs more than ten. The
    // capacity must therefore hold still while older labels are let go.
    EXPECT_EQ(layouts.capacity(), 16u);
    EXPECT_LE(layouts.size(), 16u);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
