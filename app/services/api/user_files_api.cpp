/*
 * Two ways to change the user's file records. Renames go through the shared HTTP client that the
 * class holds, while registration sends a separate bearer request with the token it is handed.
 * They also differ in failure: a rename lets exceptions reach whoever awaits it, a registration
 * turns them into a log line and an empty result.
 */
#include "app/services/api/user_files_api.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/plain_request.h"
#include "vondi_common/utils/error_text.h"

namespace quillory {

using vondi::HttpClientWrapper;

UserFilesApi::UserFilesApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::string> UserFilesApi::updateName(std::string fileId, std::string name) const {
    // The coroutine's frame keeps its own reference to the client, so nothing after the suspension
    // reads through this object.
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"user", "files", fileId});
    HttpResponse reply = co_await http->patch(url, Json{{"name", name}}, {.operationName = "updateUserFileName"});
    co_return vondi::requiredText(replyObject(reply), "name");
}

engine::Future<std::optional<std::string>> registerUserFile(std::string accessToken, std::string contentType,
                                                            std::int64_t fileSize, std::string displayName,
                                                            std::string bucket, std::string key) {
    if (accessToken.empty()) {
        vondi::logWarning("[registerUserFile] No access token — skipping");
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        Json body = Json::object();
        body["name"] = displayName;
        body["s3_bucket"] = bucket;
        body["s3_key"] = key;
        body["content_type"] = contentType;
        body["file_size"] = fileSize;
        auto sending = vondi::sendWithBearer("POST", vondi::apiUrl({"user", "files"}), accessToken, std::move(body));
        vondi::http_io::Reply reply = co_await sending;
        const std::string text(reply.body.begin(), reply.body.end());
        // Success is exactly 201: a 200 is logged as an error too and gives none.
        if (reply.status != 201) {
            // The reply may echo the request and its caller: an excerpt, redacted.
            vondi::logError("[registerUserFile] HTTP " + std::to_string(reply.status) + ": " + vondi::logExcerpt(text));
            co_return std::nullopt;
        }
        // From here the server has already answered 201, yet a body that does not parse as an
        // object still gives none. An empty result is therefore no proof that nothing was
        // registered.
        const Json object = Json::parse(text);
        vondi::requireObject(object);
        co_return vondi::optionalText(object, "assessment_file_uid");
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("[registerUserFile] Error registering " + key + ": " + vondi::errorText(failure));
    co_return std::nullopt;
}

}  // namespace quillory
