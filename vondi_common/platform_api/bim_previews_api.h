#pragma once

// Rendered preview images of building-model files.

#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class HttpClientWrapper;

// The camera of a building-model preview, in the order the file viewer offers them.
class BimPreviewView {
public:
    enum Value { iso, top, north, south, east, west };
    static constexpr std::array<Value, 6> values{iso, top, north, south, east, west};

    constexpr BimPreviewView(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The wire text: "iso", "top", ...
    std::string_view value() const;
    // "ISO", "Top", ...
    std::string_view label() const;

private:
    Value value_;
};

class BimPreviewsApi {
public:
    static constexpr auto previewTimeout = std::chrono::seconds(120);

    explicit BimPreviewsApi(std::shared_ptr<HttpClientWrapper> http);

    // The reply's raw bytes (an image).
    engine::Future<Bytes> getPreview(std::string fileId, BimPreviewView view,
                                     std::vector<std::string> globalIds = {});

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
