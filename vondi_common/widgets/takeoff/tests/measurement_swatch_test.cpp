#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include "testing/recording_canvas.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <numbers>

namespace vondi {
namespace {

using testing_support::RecordingCanvas;
using Look = MeasurementSwatch::Look;

constexpr std::uint32_t kOutline = 0xFF79747Eu;

TEST(MeasurementSwatch, originsAndColoursWithTheirTooltips) {
    const struct {
        std::optional<std::string> colorHex;
        std::optional<std::string> origin;
        Look look;
        const char* tooltip;
    } cases[] = {
        {"#ff0000", "missing", Look::missing, "Mark deleted from the drawing"},
        {"#ff0000", "read", Look::read, "Read from a schedule or document"},
        {std::nullopt, "stated", Look::stated, "Stated in the brief, not measured"},
        {std::nullopt, "derived", Look::derived, "Derived from other figures"},
        {"#12AB9f", "drawing", Look::color, "Drawing annotation colour"},
        {"#12AB9f", std::nullopt, Look::color, "Drawing annotation colour"},
        {"#12AB9", std::nullopt, Look::noColor, "No drawing colour assigned"},
        {std::nullopt, std::nullopt, Look::noColor, "No drawing colour assigned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tooltip);
        MeasurementSwatch swatch(c.colorHex, c.origin);
        EXPECT_EQ(swatch.look(), c.look);
        EXPECT_EQ(swatch.get_tooltip_text(), c.tooltip);
        EXPECT_EQ(swatch.color().has_value(), c.look == Look::color);
    }
    EXPECT_EQ(MeasurementSwatch("#12AB9f", std::nullopt).color(), 0xFF12AB9Fu);
    EXPECT_FALSE(MeasurementSwatch::iconNameFor(Look::read).empty());
    EXPECT_TRUE(MeasurementSwatch::iconNameFor(Look::color).empty());
}

TEST(MeasurementSwatch, squareFilledWithTheColourOrOutlinedWithout) {
    RecordingCanvas filled;
    MeasurementSwatch("#336699", std::nullopt, 12).paintSquare(filled, kOutline);
    ASSERT_EQ(filled.fills().size(), 1u);
    EXPECT_TRUE(filled.strokes().empty());
    EXPECT_EQ(filled.fills()[0].color, 0xFF336699u);
    CanvasPath box;
    box.addRoundedRect({0, 0, 12, 12}, 12 / 3.5);
    EXPECT_EQ(filled.fills()[0].path, box);

    RecordingCanvas empty;
    MeasurementSwatch(std::nullopt, std::nullopt, 10).paintSquare(empty, kOutline);
    EXPECT_TRUE(empty.fills().empty());
    ASSERT_EQ(empty.strokes().size(), 1u);
    EXPECT_EQ(empty.strokes()[0].stroke.width, 1);
    EXPECT_EQ(empty.strokes()[0].stroke.color, kOutline);
    EXPECT_TRUE(empty.strokes()[0].stroke.dash.empty());
}

TEST(MeasurementSwatch, deletedMarkDrawsADashedRoundedOutline) {
    RecordingCanvas canvas;
    MeasurementSwatch("#ff0000", "missing", 10).paintSquare(canvas, kOutline);
    EXPECT_TRUE(canvas.fills().empty());
    ASSERT_EQ(canvas.strokes().size(), 1u);
    const CanvasStroke& stroke = canvas.strokes()[0].stroke;
    EXPECT_EQ(stroke.color, kOutline);
    EXPECT_EQ(stroke.width, 1.5);
    // 2.5 on, then the next dash 4.5 after the start of the last.
    EXPECT_EQ(stroke.dash, (std::vector<double>{2.5, 2.0}));
    EXPECT_EQ(stroke.dashOffset, 0);
    CanvasPath outline;
    outline.addRoundedRect({0.75, 0.75, 9.25, 9.25}, 10 / 3.5);
    EXPECT_EQ(canvas.strokes()[0].path, outline);

    const DashedOutlinePainter painter{kOutline, 10};
    EXPECT_FALSE(painter.shouldRepaint({kOutline, 10}));
    EXPECT_TRUE(painter.shouldRepaint({kOutline, 12}));
    EXPECT_TRUE(painter.shouldRepaint({0xFF000000u, 10}));
}

TEST(MeasurementSwatch, hexTextsReadStrictlyAndWriteLowerCase) {
    for (const char* bad : {"#fffff", "ffffff", "#GGGGGG", "#+fffff", "# fffff", "#FFFFFF0", "0xffffff"}) {
        EXPECT_EQ(MeasurementSwatch::parseHex(std::string(bad)), std::nullopt) << bad;
    }
    EXPECT_EQ(MeasurementSwatch::parseHex(std::nullopt), std::nullopt);
    EXPECT_EQ(MeasurementSwatch::parseHex(std::string("#FF0000")), 0xFFFF0000u);
    EXPECT_EQ(MeasurementSwatch::hexOf(0xFFFF0000u), "#ff0000");
    EXPECT_EQ(MeasurementSwatch::hexOf(0x4000000Au), "#00000a");
    EXPECT_EQ(MeasurementSwatch::hexOf(*MeasurementSwatch::parseHex(std::string("#A1b2C3"))), "#a1b2c3");
}

}  // namespace
}  // namespace vondi
