/*
 * Implements the report calls as coroutines that build a URL, wait for the HTTP reply and decode
 * it into a model. Each one copies the shared client handle into its own frame before the first
 * wait, so the request does not depend on the ReportsApi object staying alive. Replies that carry
 * a report go through decodeReport, render payloads through decodePayload and role lists through
 * userRoles. Conversion is the exception: it posts, then reads the report again and checks the
 * result before returning it.
 */
#include "app/services/api/reports_api.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/invalid_argument_error.h"
#include "app/services/api/secret_segments.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/user_role.h"

#include <chrono>

namespace quillory {

using vondi::HttpClientWrapper;
using vondi::ReportPtr;
using vondi::UserRolePtr;

namespace {

// Only conversion and PDF download pass a timeout, 120 and 240 seconds; the other calls pass none
// and leave it to the client.
constexpr auto kConvertTimeout = std::chrono::seconds(120);
constexpr auto kPdfTimeout = std::chrono::seconds(240);

// Wraps each id in its own object, keeping order and duplicates: "a", "b" becomes
// [{"id":"a"},{"id":"b"}]. Starting from Json::array() makes an empty input give [] rather than
// null.
Json idObjects(const std::vector<std::string>& ids) {
    Json out = Json::array();
    for (const auto& id : ids) out.push_back(Json{{"id", id}});
    return out;
}

// Shared by the three calls that list roles, so they all expect the same "userRoles" member in the
// reply object.
std::vector<UserRolePtr> userRoles(const HttpResponse& reply) {
    return memberList(replyObject(reply), "userRoles", ListStyle::lenient, vondi::UserRole::fromJson);
}

}  // namespace

ReportsApi::ReportsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

// Reduces a header value to a bare file name, or returns defaultPdfName when nothing usable is
// left. For example " out/2024\q1.pdf " is trimmed, cut after the last separator and returned as
// "q1.pdf".
std::string ReportsApi::pdfFileName(const std::optional<std::string>& header) {
    if (!header) return defaultPdfName;
    std::string name = std::string(vondi::trimWhitespace(*header));
    // Looks for both separator styles whatever the platform, since the name comes from the server.
    // A value ending in a separator, such as "out/", leaves an empty name and so falls through to
    // the default.
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    std::string clean;
    for (char c : name) {
        // Plain char may be signed, and then UTF-8 bytes such as 0xC3 would be negative and fail
        // the >= 0x20 test. The cast keeps them, so only 0x00 to 0x1F and 0x7F are dropped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) clean.push_back(c);
    }
    // The second trim is needed because cutting the path or dropping control bytes can expose new
    // outer spaces: "out/ q1.pdf" is " q1.pdf" at this point.
    clean = std::string(vondi::trimWhitespace(clean));
    // "." and ".." name directories, not files, so they are treated like an empty name.
    if (clean.empty() || clean == "." || clean == "..") return defaultPdfName;
    return clean;
}

ReportPtr ReportsApi::decodeReport(const HttpResponse& reply) { return vondi::Report::fromJson(replyObject(reply)); }

// Checks the shape itself so that a wrong reply fails with a message naming the render payload.
// The body is a non-const local so that it can be moved into fromJson without copying a large
// document.
ReportRenderPayload ReportsApi::decodePayload(const HttpResponse& reply) {
    Json body = replyJson(reply);
    if (!body.is_object()) throw vondi::FormatException("HTML render payload must be an object");
    return ReportRenderPayload::fromJson(std::move(body));
}

engine::Future<std::vector<ReportPtr>> ReportsApi::listAssessmentReports(std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "reports"});
    HttpResponse reply = co_await http->get(url, {.operationName = "listAssessmentReports"});
    co_return memberList(replyObject(reply), "reports", ListStyle::lenient, vondi::Report::fromJson);
}

engine::Future<std::vector<UserRolePtr>> ReportsApi::listCurrentUserReportRoles() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    // Asks for a single page, the first 20 entries from offset 0; no further page is requested
    // here.
    const std::string url = vondi::apiUrl({"reports"}, {{"first", "20"}, {"offset", "0"}});
    HttpResponse reply = co_await http->get(url, {.operationName = "listCurrentUserReportRoles"});
    co_return userRoles(reply);
}

engine::Future<std::vector<UserRolePtr>> ReportsApi::listTeamReportRoles() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    // Same single-page request as for the current user, but with a page size of 100.
    const std::string url = vondi::apiUrl({"reports", "team"}, {{"first", "100"}, {"offset", "0"}});
    HttpResponse reply = co_await http->get(url, {.operationName = "listTeamReportRoles"});
    co_return userRoles(reply);
}

// May yield a null pointer, so callers must test the result before using it, as convertToNewFormat
// does.
engine::Future<ReportPtr> ReportsApi::getReport(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"reports", reportId}));
    const Json body = replyJson(reply);
    // A JSON null body is taken as "no such report" and must be tested before requireReplyObject,
    // so that it becomes a null result instead of going through the object check.
    if (body.is_null()) co_return nullptr;
    requireReplyObject(body);
    co_return vondi::Report::fromJson(body);
}

engine::Future<ReportPtr> ReportsApi::createReport(Json fields, std::optional<std::string> assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    // The presence of assessmentId picks both the route and the operation name, so keep the two
    // choices in step. With "a1" the post goes to assessments/a1/reports, without it to reports.
    const std::string url = assessmentId ? vondi::apiUrl({"assessments", *assessmentId, "reports"})
                                         : vondi::apiUrl({"reports"});
    HttpResponse reply = co_await http->post(
        url, {.body = std::move(fields), .operationName = assessmentId ? "createAssessmentReport" : "createReport"});
    co_return decodeReport(reply);
}

engine::Future<ReportPtr> ReportsApi::updateReport(std::string reportId, Json fields,
                                                   std::optional<std::string> brandLogoId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId});
    // An absent logo id leaves fields as the caller built it. A present one is sent even if empty,
    // and replaces any "brandLogoId" already in fields. The parameter is this coroutine's own
    // copy, so the caller's JSON does not change.
    if (brandLogoId) fields["brandLogoId"] = *brandLogoId;
    HttpResponse reply = co_await http->patch(url, std::move(fields));
    co_return decodeReport(reply);
}

engine::Future<void> ReportsApi::deleteReport(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    // The reply is not decoded; the future only tells the caller when the request has finished.
    co_await http->del(vondi::apiUrl({"reports", reportId}));
}

// Yields a non-null report whose content format is html, or fails with an exception. Callers
// therefore need no null check here, unlike with getReport.
engine::Future<ReportPtr> ReportsApi::convertToNewFormat(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    // This object may be a temporary: the read after the wait goes through a copy.
    const ReportsApi self = *this;
    const std::string url = vondi::apiUrl({"reports", reportId, "convert-format"});
    HttpResponse reply =
        co_await http->post(url, {.operationName = "convertReportFormat", .timeout = kConvertTimeout});
    // Only the shape of the reply is checked. Its members are not used, because the result comes
    // from the fresh read below.
    if (!replyJson(reply).is_object()) throw vondi::FormatException("Convert response must be an object");
    ReportPtr report = co_await self.getReport(reportId);
    // getReport reports a missing report as null, which after a conversion request is an error
    // rather than an ordinary answer.
    if (!report) throw vondi::StateError("Report " + reportId + " disappeared during conversion");
    // The stored format decides success: if the fresh read still says markdown, this throws even
    // though the post was answered with an object.
    if (report->contentFormat != vondi::ContentFormat::html) {
        throw vondi::StateError("Report " + reportId + " was not converted");
    }
    co_return report;
}

engine::Future<ReportPtr> ReportsApi::rewriteFormat(std::string reportId, vondi::ContentFormat targetFormat,
                                                    std::optional<std::string> templateId,
                                                    Json generationMarker) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "rewrite-format"});
    Json body = Json::object();
    body["targetFormat"] = targetFormat.toJson();
    // "templateId" is left out when absent, whereas "targetFormat" and "generationMarker" are sent
    // in every request, the marker even if it is a JSON null.
    if (templateId) body["templateId"] = *templateId;
    body["generationMarker"] = std::move(generationMarker);
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "rewriteReportFormat"});
    co_return decodeReport(reply);
}

// Sends only the members of start that are set, so the server can tell "not given" from a given
// value. With just templateId "t1" the body is {"templateId":"t1"}; with none set it is {}.
engine::Future<ReportPtr> ReportsApi::applyStartingPoint(std::string reportId, StartingPoint start) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "starting-point"});
    Json body = Json::object();
    if (start.templateId) body["templateId"] = *start.templateId;
    if (start.reportStyle) body["reportStyle"] = *start.reportStyle;
    if (start.status) body["status"] = start.status->toJson();
    if (start.metadata) body["metadata"] = *start.metadata;
    HttpResponse reply =
        co_await http->post(url, {.body = std::move(body), .operationName = "applyReportStartingPoint"});
    co_return decodeReport(reply);
}

engine::Future<ReportPdfDownload> ReportsApi::downloadReportPdf(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "pdf"});
    // A PDF is binary, so the text form of the body is turned off and the result is taken from
    // bodyBytes below; these two must stay matched. The reply limit is the one for files, set
    // explicitly for this call.
    HttpResponse reply = co_await http->get(url, {.operationName = "downloadReportPdf",
                                                  .timeout = kPdfTimeout,
                                                  .maxReplyBytes = vondi::http_io::maxFileReplyBytes,
                                                  .bodyText = false});
    std::optional<std::string> header;
    // The key is written in lower case to match how the header map is searched. If the header is
    // missing, the optional stays empty and pdfFileName returns its default.
    if (auto it = reply.headers.find("x-report-file-name"); it != reply.headers.end()) header = it->second;
    // The bytes are moved out of the reply to avoid copying the whole PDF; the header value was
    // already copied into its own string.
    co_return ReportPdfDownload{std::move(reply.bodyBytes), pdfFileName(header)};
}

engine::Future<ReportRenderPayload> ReportsApi::getHtmlRenderPayload(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "render-payload"});
    HttpResponse reply = co_await http->get(url, {.operationName = "getHtmlReportRenderPayload"});
    co_return decodePayload(reply);
}

// Addresses the report by a share token instead of a report id, but decodes the reply just as
// getHtmlRenderPayload does.
engine::Future<ReportRenderPayload> ReportsApi::getPublicRenderPayload(std::string token) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    // The check runs before any request is made, and the URL is built from its result, not from
    // the raw argument.
    const std::string trimmed = nonBlankArgument("token", token);
    const std::string url = vondi::apiUrl({"public", "reports", trimmed, "render-payload"});
    // The token is part of the path, so loggedUrl repeats the route with a placeholder in its
    // place to keep the token out of the logged URL. When the route changes, change both.
    HttpResponse reply = co_await http->get(
        url, {.operationName = "getPublicReportRenderPayload",
              .loggedUrl = vondi::apiUrl({"public", "reports", kRedactedSegment, "render-payload"})});
    co_return decodePayload(reply);
}

engine::Future<std::vector<ReportStyle>> ReportsApi::listReportStyles() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply =
        co_await http->get(vondi::apiUrl({"reports", "report-styles"}), {.operationName = "listReportStyles"});
    co_return memberList(replyObject(reply), "styles", ListStyle::lenient, ReportStyle::fromJson);
}

// Links files by id and returns nothing, so a caller that wants the updated report has to read it
// separately. attachUploadedFiles differs in route and body, and does return the report.
engine::Future<void> ReportsApi::attachExistingFiles(std::string reportId,
                                                     std::vector<std::string> assessmentFileIds) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "files", "attach"});
    // The ids travel as plain strings, for example {"assessmentFileIds":["f1","f2"]}, not as the
    // id objects used by attachUploadedFiles.
    co_await http->post(url, {.body = Json{{"assessmentFileIds", Json(assessmentFileIds)}},
                              .operationName = "attachExistingReportFiles"});
}

engine::Future<ReportPtr> ReportsApi::attachUploadedFiles(std::string reportId, std::vector<std::string> fileIds,
                                                          std::vector<std::string> imageIds) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "files"});
    Json body = Json::object();
    // Both keys are sent even when a list is empty, so attaching one file "f1" and no images gives
    // {"files":[{"id":"f1"}],"images":[]}.
    body["files"] = idObjects(fileIds);
    body["images"] = idObjects(imageIds);
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "attachReportFiles"});
    co_return decodeReport(reply);
}

engine::Future<ReportPtr> ReportsApi::detachFile(std::string reportId, std::string fileId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "files", fileId});
    // Unlike deleteReport, this delete must be answered with a report object, since the reply is
    // decoded into the result.
    HttpResponse reply = co_await http->del(url, {.operationName = "detachReportFile"});
    co_return decodeReport(reply);
}

engine::Future<ReportPtr> ReportsApi::attachReportAssessment(std::string reportId, std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "assessment"});
    // The nested braces build an object inside an object: for "a1" the body is
    // {"assessment":{"id":"a1"}}.
    HttpResponse reply = co_await http->post(
        url, {.body = Json{{"assessment", Json{{"id", assessmentId}}}}, .operationName = "attachReportAssessment"});
    co_return decodeReport(reply);
}

// Needs no assessment id because the route names the link through the report alone. It uses the
// same URL as attachReportAssessment with a different verb.
engine::Future<ReportPtr> ReportsApi::detachReportAssessment(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "assessment"});
    HttpResponse reply = co_await http->del(url, {.operationName = "detachReportAssessment"});
    co_return decodeReport(reply);
}

// Uses the "share-link" route, which is separate from the "public-share-link" route that the next
// three calls read, create and revoke.
engine::Future<ReportShareLink> ReportsApi::createShareLink(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "share-link"});
    HttpResponse reply = co_await http->post(url, {.operationName = "createReportShareLink"});
    co_return ReportShareLink::fromJson(replyObject(reply));
}

// Returns a state type rather than the ReportShareLink that createPublicShareLink gives, so the
// two results are not interchangeable.
engine::Future<PublicShareLinkState> ReportsApi::getPublicShareLink(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "public-share-link"});
    HttpResponse reply = co_await http->get(url, {.operationName = "getPublicReportShareLink"});
    co_return PublicShareLinkState::fromJson(replyObject(reply));
}

engine::Future<ReportShareLink> ReportsApi::createPublicShareLink(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "public-share-link"});
    HttpResponse reply = co_await http->post(url, {.operationName = "createPublicReportShareLink"});
    co_return ReportShareLink::fromJson(replyObject(reply));
}

engine::Future<void> ReportsApi::revokePublicShareLink(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    // Must stay the same URL as in getPublicShareLink and createPublicShareLink; only the verb
    // sets the three apart.
    const std::string url = vondi::apiUrl({"reports", reportId, "public-share-link"});
    co_await http->del(url, {.operationName = "revokePublicReportShareLink"});
}

engine::Future<void> ReportsApi::shareByEmail(std::string reportId, std::string toEmail, std::string message,
                                              ShareLinkMode mode) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "share-email"});
    // The mode travels inside the body built by shareEmailBody, so both kinds of link share this
    // one route. The reply is not read.
    co_await http->post(url, {.body = shareEmailBody(toEmail, message, mode), .operationName = "shareReportByEmail"});
}

engine::Future<std::vector<UserRolePtr>> ReportsApi::listReportUserRoles(std::string reportId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "user-roles"});
    HttpResponse reply = co_await http->get(url, {.operationName = "listReportUserRoles"});
    co_return userRoles(reply);
}

// Identifies the person by userId, which goes in the body as {"user":{"id":...},"role":...}. The
// returned entry is a UserRole, the kind of object the two calls below address.
engine::Future<UserRolePtr> ReportsApi::addReportUserRole(std::string reportId, std::string userId,
                                                          std::string role) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "user-roles"});
    Json body = Json::object();
    body["user"] = Json{{"id", userId}};
    body["role"] = role;
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "addReportUserRole"});
    co_return vondi::UserRole::fromJson(replyObject(reply));
}

// Takes the id of the role entry, not of the user. Both are plain strings, so passing a userId
// would compile and address the wrong path.
engine::Future<UserRolePtr> ReportsApi::updateReportUserRole(std::string reportId, std::string userRoleId,
                                                             std::string role) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "user-roles", userRoleId});
    HttpResponse reply = co_await http->patch(url, Json{{"role", role}}, {.operationName = "updateReportUserRole"});
    co_return vondi::UserRole::fromJson(replyObject(reply));
}

// Removes one role entry, addressed by userRoleId as in updateReportUserRole. Nothing is returned,
// so a caller showing the list must refresh it itself.
engine::Future<void> ReportsApi::deleteReportUserRole(std::string reportId, std::string userRoleId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"reports", reportId, "user-roles", userRoleId});
    co_await http->del(url, {.operationName = "deleteReportUserRole"});
}

}  // namespace quillory
