// Arbitrary bytes as a stored mark list, painted by the annotation overlay
// painter onto a 256 × 256 image at zooms 0, 1 and 4 with every label detail,
// then again from the label cache the first paint filled.
// Any coordinates (±1e300, numbers beyond a double) and huge curves, pieces
// and holes: nothing may throw, and every input must end quickly.
//
// Input: a JSON array of marks. Every third mark is highlighted, every
// fifth CAD-derived, and the even ones are also index marks.

#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <cairo.h>

#include <cstdint>
#include <string_view>

using namespace vondi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    Json root;
    try {
        root = Json::parse(text, JsonLimits{.maxDepth = 64, .maxKeys = 4096});
    } catch (const Json::exception&) {
        return 0;
    }
    if (!root.is_array()) return 0;
    AnnotationOverlayData data;
    data.pageUid = "page";
    data.scaleDenominator = 100;
    data.paperFormat = "A1";
    data.physicalPageSizeMM = MarkSize{841, 594};
    AnnotationIdSet highlighted;
    for (const Json& element : root) {
        fuzzing::guarded("Annotation::fromJson", [&] {
            AnnotationPtr mark = Annotation::fromJson(element);
            if (!mark) return;
            const std::size_t i = data.annotations.size();
            if (i % 3 == 0) highlighted.insert(mark->id);
            if (i % 5 == 0) data.cadDerivedIds.insert(mark->id);
            if (i % 2 == 0) data.indexAnnotations.push_back(mark);
            data.annotations.push_back(mark);
        });
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
    cairo_t* cr = cairo_create(surface);
    fuzzing::mustNotThrow("overlay painter", [&] {
        CairoMeasurementCanvas canvas(cr);
        const AnnotationIdSet hiddenLayers{"Walls"};
        for (double zoom : {0.0, 1.0, 4.0}) {
            for (MeasurementLabelDetail detail :
                 {MeasurementLabelDetail::none, MeasurementLabelDetail::quantity, MeasurementLabelDetail::full}) {
                // The first paint fills the label cache, the second repaints from it, scrolled.
                AnnotationOverlayLabelCache cache;
                for (const CanvasRect& clip : {CanvasRect{0, 0, 256, 256}, CanvasRect{-64, 96, 192, 352}}) {
                    AnnotationOverlayPainter::paint(canvas, {0, 0, 256, 256}, 0xFFF59E0Bu, data, 0xFF3B82F6u,
                                                    0xFF22C55Eu, zoom, &highlighted, detail, std::nullopt,
                                                    {.hiddenLayers = &hiddenLayers,
                                                     .showAllIndexAnnotations = true,
                                                     .clip = clip,
                                                     .labelCache = &cache});
                }
            }
        }
    });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return 0;
}

// Font configuration loaded once by Pango is kept for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz\n"; }
