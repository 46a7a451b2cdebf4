// The tender assessment's floor plan over the loopback service, through the
// program's own scale and take-off code: the scale the sheet states is
// found, a calibration over a dimension line gives its stated length, and a
// rectangle over a room reads that room's area.

#include "app/screens/assessments/tender/widgets/scale_edit_dialog.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/scale_extraction_service.h"
#include "engine/async/clock.h"
#include "engine/ui/overlay_layer.h"
#include "testing/drawing_sheets.h"
#include "testing/fake_backend.h"
#include "testing/fake_cloud_storage.h"
#include "testing/fake_estate.h"
#include "testing/fake_identity.h"
#include "testing/fake_store.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/mark_measurement_text.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace quillory {
namespace {

using testing_support::FloorPlan;
using testing_support::runUntilComplete;

// Expected lengths and areas in the calibration and room checks come from this plan itself, so a
// change to its geometry moves the expectations along with the drawing.
const FloorPlan kPlan = FloorPlan::riverside();
// In PDF points. It gives the physical page size the scale arithmetic needs and, at one pixel a
// point, the size of the rendered image.
const vondi::MarkSize kPagePoints{testing_support::kA1WidthPt, testing_support::kA1HeightPt};

// Every test starts with a freshly seeded estate behind its own loopback backend. The widget and
// pixel tests use only the static helpers below, which turn the plan's real millimetres into the
// page fractions that marks are stored in.
class FloorPlanTakeoff : public ::testing::Test {
protected:
    testing_support::FakeBackend backend;
    testing_support::FakeIdentityPool pool{"login.test", [](std::string_view) { return std::optional<std::string>(); }};
    // Built from pool, so it has to stay declared below it: members are constructed in declaration
    // order and destroyed in reverse.
    testing_support::FakeStorage storage{pool};
    std::shared_ptr<vondi::HttpClientWrapper> http;

    // The bucket name is set on the estate before anything is seeded, since both addBucket and
    // seedStore take it from there. The client comes last, once the configuration points at the
    // loopback backend.
    void SetUp() override {
        testing_support::FakeEstate estate = testing_support::FakeEstate::seeded();
        estate.bucket = "plans";
        storage.addBucket(estate.bucket, "ap-southeast-2");
        auto store = std::make_shared<testing_support::FakeStore>();
        storage.keepObjectsIn(store);
        testing_support::seedStore(estate, *store, &storage);
        testing_support::serveStore(store, backend, {});
        vondi::Config::resetForTesting();
        // This is a copy, so changing prodRestUrl has no effect until the whole struct is handed
        // back to setDeploymentSettings.
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // Ready at once and without any sign-in, and used for both of the client's token
        // callbacks. The scale extraction service takes the same token directly as a string.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("ann-token")); };
        http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
    }
    // The configuration is process-wide while the backend dies with the fixture, so its address
    // must not stay behind for the next test.
    void TearDown() override { vondi::Config::resetForTesting(); }

    // A mark's page fractions of a real point of the plan.
    static vondi::MarkPoint at(double x, double y) { return {kPlan.fractionX(x), kPlan.fractionY(y)}; }
    // The dimension line as drawn: its measured points moved out by its offset.
    static std::pair<vondi::MarkPoint, vondi::MarkPoint> drawnLine(const FloorPlan::Dimension& d) {
        // (nx, ny) is the line's unit normal. A line from (0, 0) to (36000, 0) with offset 500 has
        // the normal (0, 1), so both ends move to y = 500. Both ends shift by the same vector,
        // which leaves the length as it was. The two points must differ, or the division has no
        // meaning.
        const double length = d.lengthMM();
        const double nx = -(d.y2 - d.y1) / length, ny = (d.x2 - d.x1) / length;
        return {at(d.x1 + nx * d.offset, d.y1 + ny * d.offset), at(d.x2 + nx * d.offset, d.y2 + ny * d.offset)};
    }
    // Page data as the overlay would hold it. Only the denominator differs between callers: the
    // calibrated one for the dimension lines, the stated 100 for the rooms.
    static vondi::AnnotationOverlayData pageAt(double denominator) {
        vondi::AnnotationOverlayData data;
        data.pageUid = "te-pg-plan-1";
        data.scaleDenominator = denominator;
        data.paperFormat = "A1";
        data.physicalPageSizeMM = vondi::pdfPhysicalPageSizeMM(kPagePoints);
        return data;
    }
    // strtod stops at the first character that is not part of a number, so the unit and any suffix
    // drop away. Missing text gives -1, which no room's area can come near.
    static double leadingNumber(const std::optional<std::string>& text) {
        return text ? std::strtod(text->c_str(), nullptr) : -1;
    }
};

// Reads come before the write, so the first checks see the sheet as it was seeded. The put at the
// end changes that same page's scale.
TEST_F(FloorPlanTakeoff, TheScaleTheSheetStatesIsFoundAndTheStressSheetsStateNone) {
    const SheetScale stated = runUntilComplete(PdfPagesApi(http).sheetScale("asm-tender", "te-dwg-plan", 1));
    EXPECT_TRUE(stated.found);
    EXPECT_DOUBLE_EQ(stated.scaleDenominator, 100);
    EXPECT_EQ(stated.paperFormat, "A1");

    // A second road to the same answer: this service is handed the bare token instead of the
    // shared client, and must agree with the page API on scale and format.
    const ScaleExtractionResult detected =
        runUntilComplete(ScaleExtractionService().extractScale("ann-token", "asm-tender", "te-dwg-plan", 1));
    EXPECT_DOUBLE_EQ(detected.scaleDenominator, 100);
    EXPECT_EQ(detected.paperFormat, "A1");
    EXPECT_NE(detected.description.find("1:100"), std::string::npos) << detected.description;

    // The benches' busy sheets carry no scale: the viewer says so instead of guessing.
    const SheetScale busy = runUntilComplete(PdfPagesApi(http).sheetScale("asm-tender", "te-dwg-services", 1));
    EXPECT_FALSE(busy.found);
    EXPECT_EQ(busy.regions, 0u);
    // The two roads report a missing scale differently: sheetScale returns found = false, while
    // extractScale throws.
    EXPECT_THROW(runUntilComplete(ScaleExtractionService().extractScale("ann-token", "asm-tender", "te-dwg-services", 1)),
                 ScaleExtractionException);

    // A scale the user sets is kept on the page record and read back.
    auto put = http->put(vondi::apiUrl({"assessment", "asm-tender", "file", "te-dwg-plan", "page", "1", "scale"}),
                         {.body = vondi::Json::object({{"scale_denominator", 50}, {"paper_format", "A2"}})});
    // The write has to finish before the page is read again, otherwise the read could overtake it
    // and return the old scale.
    runUntilComplete(put);
    const auto saved = runUntilComplete(PdfPagesApi(http).getByPageNumber("asm-tender", "te-dwg-plan", 1));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->uid, "te-pg-plan-1");
    EXPECT_EQ(saved->scaleDenominator, 50);
    EXPECT_EQ(saved->paperFormat, "A2");
}

// The denominator is real length over length on paper: a 36 m side drawn 360 mm long gives 36000 /
// 360 = 100. The test goes through the dialog's own fields and buttons, then measures every
// dimension with the result.
TEST_F(FloorPlanTakeoff, CalibratingOverADimensionLineGivesItsStatedLength) {
    // The user draws a line along the overall width's dimension line, opens
    // the scale dialog and types the length written on it, in metres.
    const FloorPlan::Dimension& overall = kPlan.dimensions.front();
    const auto [start, end] = drawnLine(overall);
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 800);
    // Gtk::manage leaves ownership with the parent container, so both widgets go when the window
    // is destroyed and must not be deleted here.
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    auto* opener = Gtk::manage(new Gtk::Box());
    layer->setContent(*opener);
    window->add(*layer);
    window->show_all();
    testing_support::pumpUntilIdle();
    // The future stays open as long as the dialog does. Waiting for it here would never end,
    // because the taps further down are what complete it.
    auto result = showScaleEditDialog(
        *opener, {.paperFormat = "A1",
                  .physicalPageSizeMM = vondi::pdfPhysicalPageSizeMM(kPagePoints),
                  .referenceFraction = vondi::sheetFractionForNormalizedSpan(start, kPagePoints, end),
                  .unitSystem = "metric"});
    testing_support::pumpUntilIdle();
    auto* length = dynamic_cast<Gtk::Entry*>(testing_support::findByName(*window, "calibration_length_field"));
    ASSERT_TRUE(length);
    // Emptied first, so that text the field may open with cannot mix with the typed length.
    length->set_text("");
    // Millimetres become metres to match the metric unit system passed to the dialog: 36000 mm is
    // typed as 36.
    testing_support::typeInto(*length, std::to_string(overall.lengthMM() / 1000));
    testing_support::pumpUntilIdle();
    // Using the calibration only fills in the denominator field. The dialog gives its result after
    // the separate apply tap, so the field is checked in between.
    testing_support::tap(*testing_support::findByName(*window, "calibration_use"));
    testing_support::pumpUntilIdle();
    auto* denominator = dynamic_cast<Gtk::Entry*>(testing_support::findByName(*window, "scale_denominator_field"));
    ASSERT_TRUE(denominator);
    EXPECT_NEAR(std::strtod(denominator->get_text().c_str(), nullptr), kPlan.scaleDenominator, 0.01)
        << denominator->get_text();
    testing_support::tap(*testing_support::findByName(*window, "scale_edit_apply"));
    const std::optional<ScaleEditResult> calibrated = runUntilComplete(result);
    ASSERT_TRUE(calibrated);
    EXPECT_NEAR(calibrated->denominator, kPlan.scaleDenominator, 0.01);
    EXPECT_EQ(calibrated->format, "A1");

    // Under that scale every dimension line measures what is written on it.
    for (const FloorPlan::Dimension& d : kPlan.dimensions) {
        // Measured with the calibrated denominator and not the plan's nominal one, so an error
        // left by the calibration would show in these figures.
        SCOPED_TRACE(d.text());
        const auto [a, b] = drawnLine(d);
        vondi::LinearAnnotation line("dim", {}, a, b, vondi::AnnotationType::line);
        // An unsaved mark's figure reads "36.00 m · preview".
        const std::string text =
            vondi::annotationMeasurementText(line, pageAt(calibrated->denominator), "metric").value_or("<none>");
        EXPECT_EQ(text.substr(0, text.find(" \u00B7")), vondi::formatMeasurement(d.lengthMM(), "metric")) << text;
    }
    // Destroyed before the last pump, so that the work its closing queues runs inside this test.
    window.reset();
    testing_support::pumpUntilIdle();
}

// Two independent checks for each room: the pixels show that the walls lie where the plan's
// coordinates say, and the take-off of a rectangle over those coordinates gives the room's area.
TEST_F(FloorPlanTakeoff, ARectangleOverARoomReadsItsAreaAndTheRoomIsWhereTheSheetDrawsIt) {
    // The sheet as drawn, at 1 px a point.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kPagePoints.width),
                                                          static_cast<int>(kPagePoints.height));
    cairo_t* cr = cairo_create(surface);
    kPlan.draw(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing, so the surface must be flushed before its memory is read
    // directly.
    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are stepped by stride, which may be wider than the pixels need. RGB24 takes four bytes
    // a pixel with one unused, hence x * 4 and a mean over three. The fractions must fall inside
    // the page, as they index the buffer directly.
    auto grey = [&](double fx, double fy) {
        const int x = static_cast<int>(fx * kPagePoints.width), y = static_cast<int>(fy * kPagePoints.height);
        const unsigned char* p = pixels + y * stride + x * 4;
        return (p[0] + p[1] + p[2]) / 3;
    };

    // Without this floor on the count, a plan with no rooms would pass the loop without checking
    // anything.
    ASSERT_GE(kPlan.rooms.size(), 5u);
    for (const FloorPlan::Room& room : kPlan.rooms) {
        SCOPED_TRACE(room.name);
        // Just inside each face is floor, just outside is wall (a door's gap aside).
        int floor = 0, wall = 0, samples = 0;
        const double in = 60, out = 60;  // real mm: 0.6 mm on paper, 1.7 px
        // Nine steps from a tenth to nine tenths of each side keep clear of the corners. With four
        // faces a step that makes 36 samples a room.
        for (int i = 1; i < 10; ++i) {
            const double x = room.left + (room.right - room.left) * i / 10;
            const double y = room.top + (room.bottom - room.top) * i / 10;
            const std::pair<vondi::MarkPoint, vondi::MarkPoint> faces[] = {
                {at(x, room.top + in), at(x, room.top - out)}, {at(x, room.bottom - in), at(x, room.bottom + out)},
                {at(room.left + in, y), at(room.left - out, y)}, {at(room.right - in, y), at(room.right + out, y)}};
            for (const auto& [inside, outside] : faces) {
                ++samples;
                // The comparison adds 0 or 1. A grey from 100 to 200 counts as neither floor nor
                // wall, so a blurred edge helps neither total.
                floor += grey(inside.x, inside.y) > 200;
                wall += grey(outside.x, outside.y) < 100;
            }
        }
        // In whole numbers, 36 samples need at least 32 on floor and 28 on wall. The wall's share
        // is lower because door gaps fall on that side.
        EXPECT_GE(floor, samples * 9 / 10);
        EXPECT_GE(wall, samples * 8 / 10);

        // The take-off's figure of a rectangle over the room's faces, under the stated scale.
        vondi::RectangleAnnotation mark("room", {}, {at(room.left, room.top).x, at(room.left, room.top).y,
                                                      at(room.right, room.bottom).x, at(room.right, room.bottom).y},
                                        vondi::AnnotationType::rectangle);
        const double measured = leadingNumber(vondi::annotationMeasurementText(mark, pageAt(100), "metric"));
        // The tolerance is relative, one per cent: a room of 20 m² may read 19.8 to 20.2.
        EXPECT_NEAR(measured, room.areaM2(), room.areaM2() * 0.01)
            << vondi::annotationMeasurementText(mark, pageAt(100), "metric").value_or("<none>");
    }
    // Freed only here because pixels points into the surface's own memory.
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace quillory
