#pragma once

// Renders the first page of a PDF into a small PNG for the file thumbnails.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// A PDF for the renderer: a file on disk or bytes in memory, named by its source.
struct PdfDocumentRef {
    std::string source;
    std::optional<std::string> path;
    std::vector<std::uint8_t> bytes;

    static PdfDocumentRef fromFile(std::string path);
    static PdfDocumentRef fromBytes(std::vector<std::uint8_t> bytes, std::string source);
};

struct PdfPageRenderResult {
    std::vector<std::uint8_t> bytes;  // PNG
    int width = 0;
    int height = 0;
};

class PdfPageService {
public:
    static constexpr int pageNumber = 1;
    static constexpr int dpi = 48;
    // A media box can ask for any size; past this the page is not drawn.
    static constexpr std::int64_t maxPixels = 50'000'000;

    // Page 1 at 48 dpi as PNG; none after an error record when the document
    // has no pages, does not open, or would render too large. Never throws.
    std::optional<PdfPageRenderResult> renderPage(const PdfDocumentRef& document) const;
    std::optional<std::vector<std::uint8_t>> renderPageToImage(const PdfDocumentRef& document) const;
};

}  // namespace quillory
