#include "vondi_common/widgets/files/office/office_viewers.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/shared_http_client.h"
#include "vondi_common/models/s3_object.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace vondi {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string trimmed(std::string_view text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

std::string officeViewerFilename(std::string_view name, SupportedFileType type) {
    std::string out = trimmed(name);
    const std::string suffix = "." + std::string(supportedFileTypeName(type));
    const std::string low = lower(out);
    if (low.size() < suffix.size() || low.compare(low.size() - suffix.size(), suffix.size(), suffix) != 0) out += suffix;
    return out;
}

bool hostedViewerUrlAllowed(std::string_view url) {
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    const std::string scheme = lower(g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "");
    const std::string host = lower(g_uri_get_host(uri) ? g_uri_get_host(uri) : "");
    const bool hasUser = g_uri_get_userinfo(uri) != nullptr;
    g_uri_unref(uri);
    if (host.empty() || hasUser) return false;
    if (scheme == "https") return true;
    return scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]");
}

std::string officeViewerProviderLabel(std::string_view provider) {
    const std::string p = lower(provider);
    for (auto known : {OfficeViewerProvider::microsoft, OfficeViewerProvider::google}) {
        if (p == officeViewerProviderName(known)) return officeViewerProviderLabel(known);
    }
    return {};
}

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
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->post(apiUrl({"s3-objects", "office-viewer-urls"}), std::move(options));
    } catch (const ApiError& error) {
        if (error.code() == "HTTP_413") co_return std::vector<OfficeViewer>{};
        throw;
    }
    std::vector<OfficeViewer> viewers;
    const Json json = reply->json();
    if (!json.is_object() || !json.contains("viewers") || !json["viewers"].is_array()) co_return viewers;
    for (const Json& entry : json["viewers"]) {
        if (!entry.is_object()) continue;
        const std::string provider = entry.value("provider", "");
        const std::string url = entry.contains("url") && entry["url"].is_string() ? entry["url"].get<std::string>() : "";
        const std::string label = officeViewerProviderLabel(provider);
        if (label.empty() || !hostedViewerUrlAllowed(url)) continue;
        viewers.push_back({.provider = lower(provider), .label = label, .url = url});
    }
    co_return viewers;
}

}  // namespace vondi
