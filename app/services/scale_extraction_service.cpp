#include "app/services/scale_extraction_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/plain_request.h"
#include "vondi_common/utils/errors.h"

namespace quillory {

using vondi::Json;

ScaleExtractionResult ScaleExtractionResult::fromJson(const Json& json) {
    vondi::requireObject(json);
    ScaleExtractionResult out;
    out.scaleDenominator = vondi::numberOrZero(json, "scale_denominator");
    if (auto format = vondi::optionalText(json, "paper_format")) out.paperFormat = std::move(*format);
    out.description = vondi::optionalText(json, "description").value_or("");
    if (const Json* size = vondi::presentMember(json, "page_size_mm")) {
        if (!size->is_object()) vondi::throwWrongType(*size, "Map<String, dynamic>?", "page_size_mm");
        vondi::optionalDouble(*size, "width");
        vondi::optionalDouble(*size, "height");
    }
    vondi::optionalText(json, "scale_string");
    vondi::optionalDouble(json, "confidence");
    return out;
}

engine::Future<ScaleExtractionResult> ScaleExtractionService::extractScale(std::string accessToken,
                                                                           std::string assessmentId,
                                                                           std::string fileId,
                                                                           std::int64_t pageNumber) const {
    if (accessToken.empty()) throw vondi::ArgumentError("Scale extraction needs an access token");
    const std::string url = vondi::apiUrl(
        {"assessment", assessmentId, "file", fileId, "page", std::to_string(pageNumber), "extract-scale"});
    vondi::http_io::Reply reply = co_await vondi::sendWithBearer(
        "POST", url, std::move(accessToken), std::nullopt, {.jsonContentType = false, .timeout = timeout});
    const std::string body(reply.body.begin(), reply.body.end());
    if (reply.status != 200) {
        throw ScaleExtractionException("Scale extraction failed: " + std::to_string(reply.status) + " - " + body);
    }
    vondi::HttpResponse decoded;
    decoded.body = body;
    Json json = decoded.json();
    if (!json.is_object()) throw vondi::FormatException("A scale extraction reply is not a JSON object");
    const Json* success = json.findMember("success");
    if (success && success->is_boolean() && success->get<bool>()) co_return ScaleExtractionResult::fromJson(json);
    const Json* error = json.findMember("error");
    throw ScaleExtractionException(error && error->is_string() ? error->stringRef() : "Scale extraction failed");
}

}  // namespace quillory
