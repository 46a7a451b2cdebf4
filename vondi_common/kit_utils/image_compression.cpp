#include "vondi_common/kit_utils/image_compression.h"

#include "engine/async/worker.h"
#include "vondi_common/kit_utils/image_codec.h"
#include "vondi_common/logging/app_logging_service.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

std::pair<int, int> compressionTargetSize(int width, int height, std::size_t inputSize, const ImageCompressionConfig& config) {
    const int side = config.maxDimension;
    auto whole = [](double value) { return std::max(1, static_cast<int>(std::lround(value))); };
    if (width > side || height > side) {
        if (height < width) return {side, whole(static_cast<double>(side) * height / width)};
        return {whole(static_cast<double>(side) * width / height), side};
    }
    const double factor =
        std::sqrt(static_cast<double>(config.maxSizeBytes) / static_cast<double>(std::max<std::size_t>(inputSize, 1)) * 0.8);
    return {whole(width * factor), whole(height * factor)};
}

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

std::string ImageCompressionUtils::detectImageFormat(std::string_view bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 8) return "jpeg";
    if (at(0) == 0x89 && at(1) == 0x50 && at(2) == 0x4E && at(3) == 0x47) return "png";
    if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return "jpeg";
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return "webp";
    if (at(0) == 0x47 && at(1) == 0x49 && at(2) == 0x46) return "gif";
    return "jpeg";
}

std::string ImageCompressionUtils::getMimeType(const std::string& format) {
    std::string lower = format;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "png") return "image/png";
    if (lower == "gif") return "image/gif";
    if (lower == "webp") return "image/webp";
    return "image/jpeg";
}

}  // namespace vondi
