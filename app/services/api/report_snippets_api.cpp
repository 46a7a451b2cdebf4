#include "app/services/api/report_snippets_api.h"

#include "app/screens/reports/report_snippet_kinds.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/reply_times.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"

namespace quillory {

using vondi::HttpClientWrapper;

ReportSnippet ReportSnippet::fromJson(const Json& json) {
    vondi::requireObject(json, "ReportSnippet");
    ReportSnippet snippet;
    snippet.id = vondi::optionalText(json, "id").value_or("");
    snippet.name = vondi::optionalText(json, "name").value_or("");
    snippet.kind = ReportSnippetKinds::normalize(vondi::optionalText(json, "kind").value_or(""));
    snippet.versionLabel = vondi::optionalText(json, "versionLabel").value_or("");
    snippet.body = vondi::optionalText(json, "body").value_or("");
    snippet.contentFormat = vondi::ContentFormat::fromString(vondi::optionalText(json, "contentFormat"));
    snippet.isDefault = vondi::optionalBool(json, "isDefault").value_or(false);
    if (auto updated = lenientTime(json, "updatedAt")) snippet.updatedAt = updated->toLocal();
    return snippet;
}

ReportLibraryMedia ReportLibraryMedia::fromJson(const Json& json) {
    vondi::requireObject(json, "ReportLibraryMedia");
    ReportLibraryMedia media;
    media.id = vondi::optionalText(json, "id").value_or("");
    media.name = vondi::optionalText(json, "name").value_or("");
    media.altText = vondi::optionalText(json, "altText").value_or("");
    media.imageUrl = vondi::optionalText(json, "imageUrl");
    return media;
}

ReportSnippetsApi::ReportSnippetsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

ReportSnippetLibrary ReportSnippetsApi::decodeLibrary(const HttpResponse& reply) {
    return {memberList(replyObject(reply), "snippets", ListStyle::lenient, ReportSnippet::fromJson)};
}

engine::Future<ReportSnippetLibrary> ReportSnippetsApi::listReportSnippets() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"report-snippets"}), {.operationName = "listReportSnippets"});
    co_return decodeLibrary(reply);
}

engine::Future<ReportSnippet> ReportSnippetsApi::createReportSnippet(NewReportSnippet snippet) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    Json body = Json::object();
    body["name"] = snippet.name;
    body["kind"] = ReportSnippetKinds::normalize(snippet.kind);
    body["versionLabel"] = snippet.versionLabel;
    body["body"] = snippet.body;
    body["contentFormat"] = snippet.contentFormat.toJson();
    body["isDefault"] = snippet.isDefault;
    HttpResponse reply = co_await http->post(vondi::apiUrl({"report-snippets"}),
                                             {.body = std::move(body), .operationName = "createReportSnippet"});
    co_return ReportSnippet::fromJson(replyObject(reply));
}

engine::Future<ReportSnippet> ReportSnippetsApi::updateReportSnippet(std::string snippetId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"report-snippets", snippetId});
    HttpResponse reply =
        co_await http->patch(url, Json{{"isDefault", true}}, {.operationName = "updateReportSnippet"});
    co_return ReportSnippet::fromJson(replyObject(reply));
}

engine::Future<void> ReportSnippetsApi::deleteReportSnippet(std::string snippetId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"report-snippets", snippetId});
    co_await http->del(url, {.operationName = "deleteReportSnippet"});
}

ReportLibraryMediaApi::ReportLibraryMediaApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

std::vector<ReportLibraryMedia> ReportLibraryMediaApi::decodeList(const HttpResponse& reply) {
    return replyList(reply, ListStyle::lenient, ReportLibraryMedia::fromJson);
}

engine::Future<std::vector<ReportLibraryMedia>> ReportLibraryMediaApi::list() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply =
        co_await http->get(vondi::apiUrl({"report-library-media"}), {.operationName = "listReportLibraryMedia"});
    co_return decodeList(reply);
}

engine::Future<ReportLibraryMedia> ReportLibraryMediaApi::create(std::string name, std::string imageId,
                                                                 std::string altText) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    Json body = Json::object();
    body["name"] = name;
    body["imageId"] = imageId;
    if (!altText.empty()) body["altText"] = altText;
    HttpResponse reply = co_await http->post(vondi::apiUrl({"report-library-media"}),
                                             {.body = std::move(body), .operationName = "createReportLibraryMedia"});
    co_return ReportLibraryMedia::fromJson(replyObject(reply));
}

engine::Future<void> ReportLibraryMediaApi::del(std::string mediaId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"report-library-media", mediaId});
    co_await http->del(url, {.operationName = "deleteReportLibraryMedia"});
}

const engine::CounterProvider reportSnippetsVersionProvider = engine::counterProvider("reportSnippetsVersionProvider");
const engine::CounterProvider reportLibraryMediaVersionProvider =
    engine::counterProvider("reportLibraryMediaVersionProvider");

const engine::FutureProvider<ReportSnippetLibrary> reportSnippetsProvider =
    engine::futureProvider("reportSnippetsProvider",
                           [](engine::Ref& ref) -> engine::Future<ReportSnippetLibrary> {
                               ref.watch(reportSnippetsVersionProvider);
                               auto client = ref.watch(vondi::httpClientProvider.future());
                               std::shared_ptr<HttpClientWrapper> http = co_await client;
                               co_return co_await ReportSnippetsApi(http).listReportSnippets();
                           })
        .autoDispose();

const engine::FutureProvider<std::vector<ReportLibraryMedia>> reportLibraryMediaProvider =
    engine::futureProvider("reportLibraryMediaProvider",
                           [](engine::Ref& ref) -> engine::Future<std::vector<ReportLibraryMedia>> {
                               ref.watch(reportLibraryMediaVersionProvider);
                               auto client = ref.watch(vondi::httpClientProvider.future());
                               std::shared_ptr<HttpClientWrapper> http = co_await client;
                               co_return co_await ReportLibraryMediaApi(http).list();
                           })
        .autoDispose();

}  // namespace quillory
