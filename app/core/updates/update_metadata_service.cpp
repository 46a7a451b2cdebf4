/*
 * Downloads the update feed, turns it into a parsed value and offers the service through the
 * provider container. A fetch passes four gates in order: the request itself, the status, the JSON
 * parse and the shape of the root. The first that fails logs a warning with the feed address and
 * gives none.
 */
#include "app/core/updates/update_metadata.h"

#include "vondi_common/api/http_response.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"

namespace quillory {

UpdateMetadataService::UpdateMetadataService(vondi::http_io::Session client, std::string feedUrl)
    : client_(std::move(client)), feedUrl_(std::move(feedUrl)) {}

engine::Future<std::optional<UpdateMetadataFeed>> UpdateMetadataService::fetchFeed() const {
    // Copies: the service may go while the request is out.
    const vondi::http_io::Session client = client_;
    const std::string feedUrl = feedUrl_;
    // Declared outside the try block because the status, the headers and the body are read after
    // it.
    vondi::http_io::Reply reply;
    try {
        vondi::http_io::Request request;
        request.method = "GET";
        request.url = feedUrl;
        // A moved feed is still read; the request carries nothing to leak.
        request.maxRedirects = 5;
        vondi::http_io::Options options;
        options.timeout = fetchTimeout;
        options.timeoutMessage = "no reply within 30 seconds";
        reply = co_await vondi::http_io::send(client, std::move(request), std::move(options));
    } catch (...) {
        vondi::logWarning("Update metadata fetch failed: " + vondi::errorText(std::current_exception()),
                          vondi::Json::object({{"feedUrl", feedUrl}}));
        co_return std::nullopt;
    }
    // Only an exact 200 goes on to the parser: a 204 without a body gives none, just like a 500.
    if (reply.status != 200) {
        vondi::logWarning("Update metadata fetch returned non-200 status",
                          vondi::Json::object({{"statusCode", std::to_string(reply.status)}, {"feedUrl", feedUrl}}));
        co_return std::nullopt;
    }
    vondi::Json root;
    try {
        const auto type = reply.headers.find("content-type");
        // Decoding runs inside the try block too, so a body that can't be decoded ends like bad
        // JSON. Without a content-type header the decoder gets an empty type.
        root = vondi::Json::parse(
            vondi::decodeBody(reply.body, type == reply.headers.end() ? std::string_view() : type->second));
    } catch (...) {
        vondi::logWarning("Update metadata feed JSON parse failed: " + vondi::errorText(std::current_exception()),
                          vondi::Json::object({{"feedUrl", feedUrl}}));
        co_return std::nullopt;
    }
    // An array or a bare string is valid JSON but has no members to read as channels.
    if (!root.is_object()) {
        vondi::logWarning("Update metadata feed root is not a JSON object", vondi::Json::object({{"feedUrl", feedUrl}}));
        co_return std::nullopt;
    }
    co_return UpdateMetadataFeed::fromJson(root);
}

const engine::Provider<std::string> updateMetadataFeedUriProvider = engine::provider(
    "updateMetadataFeedUriProvider", [](engine::Ref&) { return vondi::Config::updateMetadataUrl(); });

const engine::Provider<vondi::http_io::Session> updateMetadataHttpClientProvider =
    engine::provider("updateMetadataHttpClientProvider", [](engine::Ref& ref) {
        vondi::http_io::Session client = vondi::http_io::createPlatformClient();
        // The abort is tied to this provider's disposal and not to a service's end.
        ref.onDispose([client] { client.abort(); });
        return client;
    });

const engine::Provider<std::shared_ptr<UpdateMetadataService>> updateMetadataServiceProvider =
    engine::provider("updateMetadataServiceProvider", [](engine::Ref& ref) {
        // Watched and not just read: a replaced client or address gives a new service, while a
        // fetch already running keeps its old copies.
        vondi::http_io::Session client = ref.watch(updateMetadataHttpClientProvider);
        std::string feedUrl = ref.watch(updateMetadataFeedUriProvider);
        return std::make_shared<UpdateMetadataService>(std::move(client), std::move(feedUrl));
    });

}  // namespace quillory
