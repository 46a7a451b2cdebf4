// Arbitrary bytes opened as a PDF: page sizes, the viewer's rendering scale and
// page 1 rendered at that scale, every surface within its pixel cap.
#include "app/screens/assessments/tender/widgets/pdf_rendering_scale.h"
#include "engine/ui/pdf/pdf_document.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<engine::ui::pdf::Document> document;
    try {
        document = engine::ui::pdf::Document::openBytesNow(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    if (document->pageCount() == 0) return 0;
    for (int i = 0; i < document->pageCount() && i < 64; ++i) (void)document->pageSize(i);
    const auto page = document->pageSize(0);
    const double scale = quillory::pdfRenderingScale(page.width, page.height, 1920, 1080, 1);
    // Capped low, so a run of a million inputs stays quick; the cap logic is the same at any size.
    constexpr std::int64_t kCap = 65'536;
    for (engine::ui::pdf::RenderRequest request :
         {engine::ui::pdf::RenderRequest{.page = 0, .scale = scale, .maxPixels = kCap},
          engine::ui::pdf::RenderRequest{.page = 0, .scale = scale * 4, .x = 10, .y = 10, .width = 4000, .height = 3000,
                                         .maxPixels = kCap}}) {
        try {
            const auto image = document->renderNow(request);
            if (static_cast<std::int64_t>(image.width) * image.height > kCap) std::abort();
            if (cairo_image_surface_get_width(image.surface.get()) != image.width) std::abort();
        } catch (const std::exception&) {
        }
    }
    return 0;
}
