/*
 * Renders one page of a PDF, given as a path or as bytes, to a PNG in memory. renderPage opens the
 * document, checks the page number and the pixel size, paints onto a white cairo surface and
 * encodes the result. Failures raised as exceptions inside it are caught and logged there, and the
 * caller gets an empty result. renderPageToImage takes the same path and keeps only the PNG bytes.
 */
#include "app/services/pdf_page_service.h"

#include "engine/async/future.h"
#include "engine/ui/pdf/poppler_library.h"
#include "vondi_common/logging/app_logging_service.h"

#include <cairo.h>
#include <glib.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace quillory {

namespace {

// These deleters tie the C objects to unique_ptr, so each early return and exception below
// releases them. unique_ptr does not call a deleter for null.
struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoRelease {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};

using DocumentHandle = std::unique_ptr<PopplerDocument, GObjectRelease>;

// A path takes precedence; the bytes are used only when there is none. Returns an open document or
// throws with the library's message, never a null handle.
DocumentHandle openDocument(const PdfDocumentRef& ref) {
    GError* error = nullptr;
    PopplerDocument* document = nullptr;
    if (ref.path) {
        // Poppler opens files by URI, not by path. If the conversion fails, the document stays
        // null and the error it set is reported below.
        gchar* uri = g_filename_to_uri(ref.path->c_str(), nullptr, &error);
        if (uri) {
            document = engine::ui::pdf::popplerLibrary().documentNewFromFile(uri, nullptr, &error);
            g_free(uri);
        }
    } else {
        // g_bytes_new copies the data, so the document does not depend on the caller's vector
        // staying alive.
        GBytes* bytes = g_bytes_new(ref.bytes.data(), ref.bytes.size());
        document = engine::ui::pdf::popplerLibrary().documentNewFromBytes(bytes, nullptr, &error);
        g_bytes_unref(bytes);
    }
    if (!document) {
        // The text is copied before the error is freed, because the message belongs to the error.
        std::string message = error ? error->message : "the document did not open";
        if (error) g_error_free(error);
        throw std::runtime_error(message);
    }
    return DocumentHandle(document);
}

// Cairo delivers the PNG in pieces, so each call appends to the vector passed as closure.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PdfDocumentRef PdfDocumentRef::fromFile(std::string path) {
    PdfDocumentRef ref;
    // The path is copied into source before it is moved from; the other order would leave source
    // without the text.
    ref.source = path;
    ref.path = std::move(path);
    return ref;
}

PdfDocumentRef PdfDocumentRef::fromBytes(std::vector<std::uint8_t> bytes, std::string source) {
    PdfDocumentRef ref;
    ref.source = std::move(source);
    ref.bytes = std::move(bytes);
    return ref;
}

std::optional<PdfPageRenderResult> PdfPageService::renderPage(const PdfDocumentRef& ref) const {
    try {
        DocumentHandle document = openDocument(ref);
        const auto& poppler = engine::ui::pdf::popplerLibrary();
        const int pages = poppler.documentGetNPages(document.get());
        if (pages < pageNumber) {
            vondi::logError("Invalid page number " + std::to_string(pageNumber) + " for PDF with " +
                            std::to_string(pages) + " pages");
            return std::nullopt;
        }
        // Poppler counts pages from 0 while pageNumber counts from 1, so page 1 is index 0.
        std::unique_ptr<PopplerPage, GObjectRelease> page(poppler.documentGetPage(document.get(), pageNumber - 1));
        if (!page) return std::nullopt;
        double widthPt = 0;
        double heightPt = 0;
        poppler.pageGetSize(page.get(), &widthPt, &heightPt);
        // PDF sizes are in points, 72 to the inch. At 144 dpi the scale is 2, and a page of 595 x
        // 842 points becomes 1190 x 1684 pixels.
        const double scale = dpi / 72.0;
        const double width = std::round(widthPt * scale);
        const double height = std::round(heightPt * scale);
        // Checked as doubles before the casts, since converting a value too large for int is
        // undefined. The negated form also rejects NaN, for which every comparison is false.
        if (!(width >= 1 && height >= 1) || width * height > static_cast<double>(maxPixels)) {
            char text[160];
            std::snprintf(text, sizeof text, "a page of %g x %g points would need more than %lld pixels", widthPt,
                          heightPt, static_cast<long long>(maxPixels));
            throw std::runtime_error(text);
        }
        const int w = static_cast<int>(width);
        const int h = static_cast<int>(height);
        std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        // Cairo reports a failed allocation through the surface's status and not by returning
        // null.
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        {
            // The inner block ends the drawing context before the surface is flushed and read.
            std::unique_ptr<cairo_t, CairoRelease> cairo(cairo_create(surface.get()));
            // A page draws no background of its own.
            cairo_set_source_rgb(cairo.get(), 1, 1, 1);
            cairo_paint(cairo.get());
            // Uses the rounded size instead of scale, so the page fills the surface exactly. At 72
            // dpi a width of 595.3 points gives 595 pixels and a factor of 595 / 595.3, not 1.
            cairo_scale(cairo.get(), w / widthPt, h / heightPt);
            poppler.pageRender(page.get(), cairo.get());
        }
        cairo_surface_flush(surface.get());
        PdfPageRenderResult result;
        result.width = w;
        result.height = h;
        const cairo_status_t written = cairo_surface_write_to_png_stream(surface.get(), appendPng, &result.bytes);
        if (written != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(written));
        return result;
    } catch (const std::exception& e) {
        vondi::logError("Error rendering PDF page " + std::to_string(pageNumber) + ": " + e.what(),
                        vondi::Json::object({{"pdfSource", ref.source},
                                             {"pageNumber", std::to_string(pageNumber)},
                                             {"dpi", std::to_string(dpi)},
                                             {"stackTrace", engine::detail::stackTextForCurrentException()}}));
        // The stack text above has to be taken inside the catch block, while the exception is
        // still current.
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> PdfPageService::renderPageToImage(const PdfDocumentRef& document) const {
    auto result = renderPage(document);
    if (!result) return std::nullopt;
    // Moves the bytes out of the result, which avoids copying a whole image.
    return std::move(result->bytes);
}

}  // namespace quillory
