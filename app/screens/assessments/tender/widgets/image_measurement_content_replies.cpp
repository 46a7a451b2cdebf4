/*
 * Interprets the backend's replies about an image's page, apart from any widget or request. Both
 * public functions read the reply's "page" object but differ in strictness: the scale reader turns
 * whatever it can't use into "no scale", while the record reader throws on anything but a proper
 * page or a 404.
 */
#include "app/screens/assessments/tender/widgets/image_measurement_content_replies.h"

#include "vondi_common/models/pdf_page.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <cmath>

namespace quillory {

using vondi::Json;

namespace {

// The result points into the reply and is valid only as long as that lives.
const Json* pageObjectOf(const Json& reply) {
    if (!reply.is_object()) return nullptr;
    const Json* page = reply.findMember("page");
    return page && page->is_object() ? page : nullptr;
}

// A missing member becomes an explicit JSON null, so the built object has the same keys whatever
// the reply leaves out.
Json copiedOrNull(const Json& page, const char* key) {
    const Json* value = page.findMember(key);
    return value ? *value : Json();
}

}  // namespace

std::optional<SavedImageScale> savedImageScaleFromReply(int status, std::string_view body) {
    if (status != 200) return std::nullopt;
    Json reply;
    try {
        reply = Json::parse(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const Json* page = pageObjectOf(reply);
    if (!page) return std::nullopt;
    const Json* denominator = page->findMember("PDFPage.scaleDenominator");
    const Json* format = page->findMember("PDFPage.paperFormat");
    // Both members are needed: a denominator without a paper format counts as no scale.
    if (!denominator || !denominator->is_number() || !format || !format->is_string()) return std::nullopt;
    const double value = denominator->get<double>();
    // A denominator of 50 with format "A3" passes; 0 or -50 does not, since 1:0 is no scale.
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    return SavedImageScale{value, format->get<std::string>()};
}

// Null means the page doesn't exist yet and tells the caller to create it. A 500 with body "busy"
// throws "HTTP 500: busy".
std::shared_ptr<vondi::PDFPage> imagePageRecordFromReply(int status, std::string_view body, const std::string& fileId) {
    if (status == 404) return nullptr;
    if (status != 200) throw ImagePageRecordError("HTTP " + std::to_string(status) + ": " + std::string(body));
    // A parse error is left to reach the caller, unlike in the scale reader.
    const Json reply = Json::parse(body);
    if (!reply.is_object()) throw vondi::FormatException("The page reply is not a JSON object");
    const Json* page = reply.findMember("page");
    if (!page || !page->is_object()) throw vondi::FormatException("The page reply holds no page object");
    // Renames the reply's prefixed members to the plain keys given to fromJson(); "uid" becomes
    // "id". The file's id comes from the caller, not from the reply.
    Json fields = Json::object({{"id", copiedOrNull(*page, "uid")},
                                {"pageNumber", copiedOrNull(*page, "PDFPage.pageNumber")},
                                {"fileName", copiedOrNull(*page, "PDFPage.fileName")},
                                {"assessmentFile", Json::object({{"id", fileId}})},
                                {"pageWidth", copiedOrNull(*page, "PDFPage.pageWidth")},
                                {"pageHeight", copiedOrNull(*page, "PDFPage.pageHeight")},
                                {"dpi", copiedOrNull(*page, "PDFPage.dpi")},
                                {"status", copiedOrNull(*page, "PDFPage.status")}});
    return vondi::PDFPage::fromJson(fields);
}

}  // namespace quillory
