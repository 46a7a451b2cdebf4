/*
 * Shrinks a photo above the configured byte limit on a worker and falls back to the input when
 * that yields nothing or throws. Smaller inputs return at once, in their original format.
 */
#include "vondi_common/kit_utils/image_compression.h"

#include "engine/async/worker.h"
#include "vondi_common/kit_utils/image_codec.h"
#include "vondi_common/logging/app_logging_service.h"

#include <exception>
#include <memory>
#include <optional>

namespace vondi {

namespace {

std::optional<std::vector<std::uint8_t>> compressOnWorker(const std::vector<std::uint8_t>& bytes,
                                                          const ImageCompressionConfig& config) {
    // The byte count is captured because the size chooser learns only width and height from the
    // decoder, while compressionTargetSize also scales by bytes.
    const std::size_t size = bytes.size();
    return image_codec::reencodeAsJpeg(
        image_codec::bytesView(bytes),
        [size, config](int width, int height) { return compressionTargetSize(width, height, size, config); },
        config.quality);
}

}  // namespace

engine::Future<std::vector<std::uint8_t>> ImageCompressionUtils::compressImage(std::vector<std::uint8_t> bytes) {
    if (bytes.size() <= kImageCompressionConfig.maxSizeBytes) co_return bytes;
    // The worker only reads the input and is done with it before it is handed back.
    auto input = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    std::string failure;
    try {
        auto compressed = co_await engine::runOnWorker(
            [input, config = kImageCompressionConfig] { return compressOnWorker(*input, config); });
        if (compressed) co_return std::move(*compressed);
        logWarning("Image decoding failed, using original");
        co_return std::move(*input);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    logWarning("Image compression failed: " + failure + ", using original");
    co_return std::move(*input);
}

}  // namespace vondi
