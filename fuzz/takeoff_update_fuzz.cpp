// Arbitrary bytes three ways, as the viewer meets them from the server:
//  - a failed take-off update's error body, through its failure message;
//  - a take-off update reply, through the summary's change and agent lines;
//  - a take-off schedule, each of its marks painted as the compared outline
//    onto a 256 × 256 image at zooms 0.25, 1 and 4, with and without the
//    visible rectangle.
// Nothing may throw beyond the records' own failures, the message is never
// empty, and one input must end within a few seconds however absurd its rings.

#include "app/models/takeoff_records.h"
#include "app/screens/assessments/tender/widgets/document_viewer_painting.h"
#include "app/screens/assessments/tender/widgets/takeoff_update_texts.h"
#include "app/services/api/drawing_file_clients.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using vondi::Json;

namespace {

constexpr std::uint32_t kError = 0xFFB3261Eu;

void failureMessage(const std::string& body) {
    fuzzing::mustNotThrow("takeoffUpdateFailureText", [&] {
        for (const char* message : {"", "  ", "Update refused"}) {
            const std::string text =
                quillory::takeoffUpdateFailureText(vondi::ApiError(message, std::nullopt, body).toExceptionPtr());
            if (text.empty()) std::abort();
        }
    });
}

void summaryLines(const Json& json) {
    fuzzing::guarded("TakeoffUpdateResult", [&] {
        const quillory::TakeoffUpdateResult result = quillory::TakeoffUpdateResult::fromJson(json);
        fuzzing::mustNotThrow("summary lines", [&] {
            for (const quillory::TakeoffLineItemChange& change : result.changes)
                (void)quillory::takeoffChangeText(change);
            if (quillory::takeoffSentToOxaText(result).empty()) std::abort();
        });
    });
}

void comparedOutlines(const Json& json, cairo_t* cr) {
    fuzzing::guarded("TakeoffSchedule", [&] {
        const quillory::TakeoffSchedule schedule = quillory::TakeoffSchedule::fromJson(json);
        fuzzing::mustNotThrow("paintComparedOutline", [&] {
            vondi::CairoMeasurementCanvas canvas(cr);
            const vondi::CanvasRect visible{0, 0, 256, 256};
            for (const quillory::TakeoffScheduleLayer& layer : schedule.layers) {
                for (const quillory::TakeoffScheduleMark& mark : layer.marks) {
                    for (double zoom : {0.25, 1.0, 4.0}) {
                        const vondi::CanvasRect page{-40 * zoom, -30 * zoom, 200 * zoom, 140 * zoom};
                        quillory::paintComparedOutline(canvas, page, mark, kError, &visible);
                    }
                    quillory::paintComparedOutline(canvas, {0, 0, 256, 180}, mark, kError);
                }
            }
        });
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
    const auto start = std::chrono::steady_clock::now();
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    failureMessage(text);
    Json json;
    try {
        json = Json::parse(text, vondi::JsonLimits{.maxDepth = 64, .maxKeys = 4096});
    } catch (const Json::exception&) {
        return 0;
    }
    summaryLines(json);
    cairo_t* cr = cairo_create(surface);
    comparedOutlines(json, cr);
    cairo_destroy(cr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > 5) {
        std::fprintf(stderr, "one input took %.1f s\n", seconds);
        std::abort();
    }
    return 0;
}
