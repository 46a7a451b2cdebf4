#include "vondi_common/kit_utils/image_compression.h"

#include "engine/async/worker.h"
#include "vondi_common/kit_utils/image_codec.h"
#include "vondi_common/logging/app_logging_service.h"

#include <exception>
#include <optional>

namespace vondi {

namespace {

// What the compression worker gets, by value.
struct CompressionParams {
    std::vector<std::uint8_t> bytes;
    ImageCompressionConfig config;
};

std::optional<std::vector<std::uint8_t>> compressOnWorker(const CompressionParams& params) {
    const std::size_t size = params.bytes.size();
    const ImageCompressionConfig config = params.config;
    return image_codec::reencodeAsJpeg(
        image_codec::bytesView(params.bytes),
        [size, config](int width, int height) { return compressionTargetSize(width, height, size, config); },
        config.quality);
}

}  // namespace

engine::Future<std::vector<std::uint8_t>> ImageCompressionUtils::compressImage(std::vector<std::uint8_t> bytes) {
    if (bytes.size() <= kImageCompressionConfig.maxSizeBytes) co_return bytes;
    std::string failure;
    try {
        auto compressed = co_await engine::runOnWorker(
            [params = CompressionParams{bytes, kImageCompressionConfig}] { return compressOnWorker(params); });
        if (compressed) co_return std::move(*compressed);
        logWarning("Image decoding failed, using original");
        co_return bytes;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    logWarning("Image compression failed: " + failure + ", using original");
    co_return bytes;
}

}  // namespace vondi
