#include "vondi_common/platform_api/bim_previews_api.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"

#include <utility>

namespace vondi {

std::string_view BimPreviewView::value() const {
    switch (value_) {
        case iso: return "iso";
        case top: return "top";
        case north: return "north";
        case south: return "south";
        case east: return "east";
        case west: return "west";
    }
    return "iso";
}

std::string_view BimPreviewView::label() const {
    switch (value_) {
        case iso: return "ISO";
        case top: return "Top";
        case north: return "North";
        case south: return "South";
        case east: return "East";
        case west: return "West";
    }
    return "ISO";
}

BimPreviewsApi::BimPreviewsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<Bytes> BimPreviewsApi::getPreview(std::string fileId, BimPreviewView view,
                                                 std::vector<std::string> globalIds) {
    auto http = http_;
    QueryParameters query{{"view", std::string(view.value())}};
    if (!globalIds.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < globalIds.size(); ++i) {
            if (i > 0) joined += ',';
            joined += globalIds[i];
        }
        query.emplace_back("global_ids", std::move(joined));
    }
    std::string url = apiUrl({"assessment-files", fileId, "bim-preview"}, query);
    GetOptions options;
    options.operationName = "getBimPreview";
    options.timeout = previewTimeout;
    HttpResponse reply = co_await http->get(std::move(url), std::move(options));
    co_return std::move(reply.bodyBytes);
}

}  // namespace vondi
