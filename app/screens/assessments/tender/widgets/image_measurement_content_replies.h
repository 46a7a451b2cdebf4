#pragma once

// How the image page's two record replies are read: the saved scale and the
// page record (page 1 of an image file). Pure code, no widget.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vondi {
class PDFPage;
}

namespace quillory {

struct SavedImageScale {
    double denominator = 0;
    std::string paperFormat;
};

// A usable scale from the page reply: status 200, a "page" object with a
// denominator above zero and a paper format. Anything else gives none.
std::optional<SavedImageScale> savedImageScaleFromReply(int status, std::string_view body);

// The page record could not be read; the text is "HTTP <status>: <body>" for a refused request.
class ImagePageRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Status 200: the "page" object mapped from its "PDFPage." keys onto a page
// record of fileId. Status 404: none (the page has no record yet). Throws
// ImagePageRecordError for other statuses and the reading errors of the
// record for a malformed reply.
std::shared_ptr<vondi::PDFPage> imagePageRecordFromReply(int status, std::string_view body, const std::string& fileId);

}  // namespace quillory
