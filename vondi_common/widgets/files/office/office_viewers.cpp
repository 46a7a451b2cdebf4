/*
 * Posts a stored file's location and name to the backend and turns the reply into the viewers that
 * can be opened. Judging each entry is left to OfficeViewer::listFromJson; this code decides which
 * replies mean "none" and which are errors.
 */
#include "vondi_common/widgets/files/office/office_viewers.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/shared_http_client.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

// Both parameters are taken by value, so the coroutine still owns them after it suspends.
engine::Future<std::vector<OfficeViewer>> resolveOfficeViewers(S3Object object, std::string fileName) {
    Json body = Json::object();
    body["bucket"] = object.bucket;
    body["key"] = object.key;
    body["filename"] = fileName;
    if (object.assessmentFileId) body["assessmentFileId"] = *object.assessmentFileId;
    if (object.assessmentImageId) body["assessmentImageId"] = *object.assessmentImageId;
    if (object.reportId) body["reportId"] = *object.reportId;
    auto http = co_await sharedHttpClient();
    PostOptions options;
    options.body = std::move(body);
    options.operationName = "objectStore office-viewer-urls";
    // Declared outside the try so that the reply outlives it.
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->post(apiUrl({"s3-objects", "office-viewer-urls"}), std::move(options));
    } catch (const ApiError& error) {
        if (error.code() == "HTTP_413") co_return std::vector<OfficeViewer>{};
        throw;
    }
    const Json json = reply->json();
    if (json.is_null()) co_return std::vector<OfficeViewer>{};
    if (!json.is_object()) throw TypeError("The office viewer reply is not an object");
    // A missing "viewers" member is passed on as null, which is not an array and so gives an empty
    // list.
    co_return OfficeViewer::listFromJson(json.contains("viewers") ? json["viewers"] : Json());
}

}  // namespace vondi
