/*
 * Fetches one assessment page by id and turns the JSON reply into an AssessmentPage. getById sends
 * the request and maps a forbidden or missing page to no value. A reply that arrives goes through
 * replyObject to AssessmentPage::fromJson, which checks more members than it stores.
 */
#include "app/services/api/assessment_pages_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/utils/errors.h"

namespace quillory {

using vondi::HttpClientWrapper;

std::string_view AssessmentPageKind::wireValue() const { return v_ == pdfPage ? "PDF_PAGE" : "BIM_PAGE"; }

std::optional<AssessmentPageKind> AssessmentPageKind::fromApi(std::string_view text) {
    if (text == "PDF_PAGE") return pdfPage;
    if (text == "BIM_PAGE") return bimPage;
    return std::nullopt;
}

AssessmentPage AssessmentPage::fromJson(const Json& json) {
    vondi::requireObject(json);
    std::optional<std::string> id = vondi::optionalText(json, "id");
    std::optional<std::string> kind = vondi::optionalText(json, "kind");
    // The kind is only checked and not kept in the result. Since fromApi matches exactly, a kind
    // of "pdf_page" fails here just as a missing one does.
    if (!id || !kind || !AssessmentPageKind::fromApi(*kind)) {
        // The reply is quoted with its links and secrets masked.
        throw vondi::ArgumentError("assessment page response is missing id or kind: " + vondi::redactedJsonText(json));
    }
    AssessmentPage out;
    out.id = std::move(*id);
    out.pageImage = vondi::readIfObject(json, "pageImage", vondi::S3Object::fromJson);
    out.scaleDenominator = vondi::optionalDouble(json, "scaleDenominator");
    out.paperFormat = vondi::optionalText(json, "paperFormat");
    out.pageWidth = vondi::optionalDouble(json, "pageWidth");
    out.pageHeight = vondi::optionalDouble(json, "pageHeight");
    out.imageMeasurementResults =
        vondi::readObjectList(json, "imageMeasurementResults", vondi::ImageMeasurementResult::fromJson);
    // The file's members, like "fileName", "view" and "pageNumber" below, are checked but not
    // stored. The check that the member is an object comes before the look inside it.
    if (const Json* file = vondi::presentMember(json, "assessmentFile")) {
        checkObjects(json, {"assessmentFile"});
        checkTexts(*file, {"id", "name"});
    }
    checkTexts(json, {"fileName", "view"});
    checkNumbers(json, {"pageNumber"});
    return out;
}

AssessmentPagesApi::AssessmentPagesApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::optional<AssessmentPage>> AssessmentPagesApi::getById(std::string pageId) const {
    // This copy lives in the coroutine's frame, so the client outlasts the wait even if the API
    // object is destroyed meanwhile.
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessment-pages", pageId});
    // Declared outside the try so that decoding runs after it: an error thrown by fromJson reaches
    // the caller and is never taken for a missing page.
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->get(url, {.operationName = "getAssessmentPage"});
    } catch (const vondi::AuthorizationError&) {
        // A page the user may not see is treated like a missing one.
        co_return std::nullopt;
    } catch (const vondi::ApiError& error) {
        if (error.code() == "HTTP_404") co_return std::nullopt;
        throw;
    }
    co_return AssessmentPage::fromJson(replyObject(*reply));
}

}  // namespace quillory
