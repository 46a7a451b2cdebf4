/*
 * Client calls for a user's files: three listings, a deletion and a move to a folder. Listings
 * share one retry and timeout setting and one way to read the reply, which demands an object but
 * tolerates gaps in its lists. Deletion and move set just an operation name and ignore the reply's
 * content.
 */
#include "vondi_common/uploads/user_files_api.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/json_read.h"

#include <chrono>
#include <utility>

namespace vondi {

namespace {

// A listing gets one more try after a second, each try 15 s.
GetOptions listingOptions(const char* operationName) {
    GetOptions options;
    options.operationName = operationName;
    RetryConfig retry;
    // The count includes the first try. With no reply at all a listing fails after 15 + 1 + 15 =
    // 31 seconds.
    retry.maxAttempts = 2;
    retry.initialDelay = std::chrono::seconds(1);
    options.retryConfig = retry;
    options.timeout = std::chrono::seconds(15);
    return options;
}

// The reply must be an object: an empty body is a type error like any other shape.
Json listingObject(const HttpResponse& reply) {
    Json body = reply.json();
    requireObject(body);
    return body;
}

// Entries that are not objects are dropped, and a null or missing list gives an empty one, so one
// bad entry does not cost the whole listing.
std::vector<AssessmentFilePtr> fileList(const Json& body, const char* key) {
    return readObjectListSkipping(body, key, &AssessmentFile::fromJson);
}

}  // namespace

UserFilesApi::UserFilesApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<UserFileLibrary> UserFilesApi::listLibrary() {
    // This copy lives in the coroutine frame and keeps the client alive across the co_await, after
    // which no member is read. The other calls do the same.
    auto http = http_;
    HttpResponse reply = co_await http->get(apiUrl({"user", "files"}), listingOptions("listUserFiles"));
    Json body = listingObject(reply);
    UserFileLibrary library;
    library.files = fileList(body, "files");
    library.images = readObjectListSkipping(body, "images", &AssessmentImage::fromJson);
    co_return library;
}

engine::Future<std::vector<AssessmentFilePtr>> UserFilesApi::listRecords() {
    auto http = http_;
    HttpResponse reply = co_await http->get(apiUrl({"user", "records"}), listingOptions("listUserRecords"));
    co_return fileList(listingObject(reply), "records");
}

engine::Future<std::vector<AssessmentFilePtr>> UserFilesApi::listAssessmentFiles() {
    auto http = http_;
    HttpResponse reply =
        co_await http->get(apiUrl({"user", "assessment-files"}), listingOptions("listUserAssessmentFiles"));
    co_return fileList(listingObject(reply), "files");
}

engine::Future<void> UserFilesApi::del(std::string id) {
    auto http = http_;
    // The id is escaped as one segment, so "a/b c" becomes a%2Fb%20c. An empty or dot id throws
    // here, before a request exists.
    std::string url = apiUrl({"user", "files", id});
    DeleteOptions options;
    options.operationName = "deleteUserFile";
    co_await http->del(std::move(url), std::move(options));
}

engine::Future<void> UserFilesApi::moveToFolder(std::string id, std::string folderPath) {
    auto http = http_;
    std::string url = apiUrl({"user", "files", id});
    Json body = Json::object();
    body["path"] = std::move(folderPath);
    PatchOptions options;
    options.operationName = "moveUserFile";
    co_await http->patch(std::move(url), HttpBody(std::move(body)), std::move(options));
}

}  // namespace vondi
