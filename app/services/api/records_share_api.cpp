#include "app/services/api/records_share_api.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/invalid_argument_error.h"
#include "app/services/api/reply_times.h"
#include "app/services/api/secret_segments.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/json_read.h"

#include <glib.h>

#include <charconv>

namespace quillory {

using vondi::HttpClientWrapper;

namespace {

std::optional<std::int64_t> parseSpeaker(const std::string& key) {
    std::int64_t number = 0;
    const char* begin = key.data();
    const char* end = begin + key.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, number);
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    return number;
}

std::string labelText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

PublicRecord PublicRecord::fromJson(const Json& json) {
    vondi::requireObject(json, "PublicRecord");
    PublicRecord record;
    record.id = vondi::optionalText(json, "id").value_or("");
    record.title = vondi::optionalText(json, "title").value_or("Voice Recording");
    record.createdAt = lenientTime(json, "createdAt");
    record.status = vondi::optionalText(json, "status").value_or("");
    record.summary = vondi::optionalText(json, "summary").value_or("");
    record.mindmap = vondi::optionalText(json, "mindmap").value_or("");
    record.transcriptJson = vondi::optionalText(json, "transcriptJson").value_or("");
    record.speakerCount = vondi::optionalTruncatedInt(json, "speakerCount").value_or(0);
    if (const Json* labels = json.findMember("speakerLabels"); labels && labels->is_object()) {
        for (const auto& [key, value] : labels->items()) {
            auto speaker = parseSpeaker(key);
            if (speaker && value.is_string() && !value.get<std::string>().empty()) {
                record.speakerLabels[*speaker] = value.get<std::string>();
            }
        }
    }
    record.durationSec = vondi::optionalDouble(json, "durationSec").value_or(0);
    record.audio = vondi::readIfObject(json, "audio", [](const Json& audio) {
        return PublicRecordAudio{vondi::optionalText(audio, "name").value_or(""),
                                 vondi::optionalText(audio, "signedUrl").value_or("")};
    });
    record.htmlRenderPayload = vondi::readIfObject(json, "htmlRenderPayload", SummaryHtmlRenderPayload::fromJson);
    return record;
}

PublicRecordsApi::PublicRecordsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

std::string PublicRecordsApi::publicRecordUrl(const std::string& restBase, const std::string& token) {
    GUri* uri = g_uri_parse(restBase.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) throw vondi::FormatException("The REST base is not an address");
    std::string url = std::string(g_uri_get_scheme(uri)) + "://";
    if (const char* user = g_uri_get_userinfo(uri)) url += std::string(user) + "@";
    const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    url += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (g_uri_get_port(uri) >= 0) url += ":" + std::to_string(g_uri_get_port(uri));
    const std::string path = g_uri_get_path(uri);
    g_uri_unref(uri);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) url += "/" + path.substr(start, end - start);
        start = end + 1;
    }
    return url + "/go-api/public/records/" + vondi::percentEncode(token);
}

engine::Future<PublicRecord> PublicRecordsApi::getRecord(std::string token) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string trimmedToken = nonBlankArgument("token", token);
    if (trimmedToken == "." || trimmedToken == "..") throw InvalidArgumentError("token", "must not be a dot segment");
    const std::string base = vondi::Config::goRestUrl();
    const std::string url = publicRecordUrl(base, trimmedToken);
    vondi::HttpResponse reply = co_await http->get(
        url, {.operationName = "getPublicRecord", .loggedUrl = publicRecordUrl(base, kRedactedSegment)});
    co_return PublicRecord::fromJson(replyObject(reply));
}

engine::Future<PublicRecord> PublicRecordsApi::getAuthenticatedRecord(std::string recordId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string id = nonBlankArgument("recordId", recordId);
    vondi::HttpResponse reply =
        co_await http->get(vondi::apiUrl({"records", id, "share-view"}), {.operationName = "getRecordShareView"});
    co_return PublicRecord::fromJson(replyObject(reply));
}

RecordsShareApi::RecordsShareApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<RecordShareLink> RecordsShareApi::createShareLink(std::string recordId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"records", recordId, "share-link"});
    vondi::HttpResponse reply = co_await http->post(url, {.operationName = "createRecordShareLink"});
    co_return RecordShareLink::fromJson(replyObject(reply));
}

engine::Future<PublicShareLinkState> RecordsShareApi::getPublicShareLink(std::string recordId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"records", recordId, "public-share-link"});
    vondi::HttpResponse reply = co_await http->get(url, {.operationName = "getPublicRecordShareLink"});
    co_return PublicShareLinkState::fromJson(replyObject(reply));
}

engine::Future<RecordShareLink> RecordsShareApi::createPublicShareLink(std::string recordId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"records", recordId, "public-share-link"});
    vondi::HttpResponse reply = co_await http->post(url, {.operationName = "createPublicRecordShareLink"});
    co_return RecordShareLink::fromJson(replyObject(reply));
}

engine::Future<void> RecordsShareApi::revokePublicShareLink(std::string recordId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"records", recordId, "public-share-link"});
    co_await http->del(url, {.operationName = "revokePublicRecordShareLink"});
}

engine::Future<void> RecordsShareApi::shareByEmail(std::string recordId, std::string toEmail, std::string message,
                                                   ShareLinkMode mode) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"records", recordId, "share-email"});
    co_await http->post(url, {.body = shareEmailBody(toEmail, message, mode), .operationName = "shareRecordByEmail"});
}

RecordsSpeakerLabelsApi::RecordsSpeakerLabelsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

std::map<std::int64_t, std::string> RecordsSpeakerLabelsApi::decodeLabels(const Json& reply) {
    vondi::requireObject(reply);
    std::map<std::int64_t, std::string> labels;
    if (const Json* held = reply.findMember("speakerLabels"); held && held->is_object()) {
        for (const auto& [key, value] : held->items()) labels[parseSpeaker(key).value_or(0)] = labelText(value);
    }
    return labels;
}

engine::Future<std::map<std::int64_t, std::string>> RecordsSpeakerLabelsApi::updateSpeakerLabels(
    std::string recordId, std::map<std::int64_t, std::string> labels) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"records", recordId, "speaker-labels"});
    Json held = Json::object();
    for (const auto& [speaker, name] : labels) held[std::to_string(speaker)] = name;
    vondi::HttpResponse reply = co_await http->put(
        url, {.body = Json{{"speakerLabels", std::move(held)}}, .operationName = "updateRecordSpeakerLabels"});
    co_return decodeLabels(replyObject(reply));
}

RecordSummaryPromptsApi::RecordSummaryPromptsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::vector<RecordSummaryPrompt>> RecordSummaryPromptsApi::listSummaryPrompts() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    vondi::HttpResponse reply =
        co_await http->get(vondi::apiUrl({"records", "summary-prompts"}), {.operationName = "listRecordSummaryPrompts"});
    co_return memberList(replyObject(reply), "prompts", ListStyle::lenient, [](const Json& prompt) {
        return RecordSummaryPrompt{vondi::optionalText(prompt, "name").value_or(""),
                                   vondi::optionalText(prompt, "title").value_or(""),
                                   vondi::optionalText(prompt, "description").value_or("")};
    });
}

}  // namespace quillory
