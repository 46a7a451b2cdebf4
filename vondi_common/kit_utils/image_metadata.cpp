#include "vondi_common/kit_utils/image_metadata.h"

#include "engine/async/timer.h"
#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace vondi {

using image_codec::bytesView;
using image_codec::ImageInfo;

namespace {

constexpr std::size_t kShrinkAbove = 5 * 1024 * 1024;
constexpr std::size_t kDecodeInPlaceLimit = 1024 * 1024;
// A small file can still declare a huge image (a few KiB of PNG or JPEG for
// 100 million pixels): such a decode goes to the worker like a large file's.
constexpr std::int64_t kDecodeInPlaceMaxPixels = 4096 * 4096;
constexpr std::size_t kExifWithoutImageLimit = 20 * 1024 * 1024;
constexpr int kSummaryJpegQuality = 85;

// Large photos go to workers and readers without a copy: the UI thread takes
// the bytes back only after the worker is done with them.
using SharedBytes = std::shared_ptr<std::vector<std::uint8_t>>;

bool decodesInPlace(const std::vector<std::uint8_t>& data) {
    if (data.size() > kDecodeInPlaceLimit) return false;
    const auto declared = image_codec::declaredImageSize(bytesView(data));
    return !declared || static_cast<std::int64_t>(declared->first) * declared->second <= kDecodeInPlaceMaxPixels;
}

engine::Future<std::vector<std::uint8_t>> optimizeImageSize(std::vector<std::uint8_t> bytes) {
    auto input = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    std::string failure;
    try {
        co_await engine::delay(engine::milliseconds(50));
        // The declared size picks the target, so a JPEG is scaled while it is decoded.
        auto shrunk = co_await engine::runOnWorker([input] {
            return image_codec::reencodeAsJpeg(bytesView(*input), image_metadata::summaryTargetSize, kSummaryJpegQuality,
                                               [](int width, int height) { return width <= 1280 && height <= 720; });
        });
        if (shrunk) co_return std::move(*shrunk);
        co_return std::move(*input);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    logWarning("⚠️ Image optimization failed: " + failure);
    co_return std::move(*input);
}

// none when the worker finds no image, fails or passes the time limit. The
// program has one codec, so decoding again on the UI thread could only give
// the same answer, or freeze the window for as long as the worker took.
engine::Future<std::optional<ImageInfo>> decodeOnWorker(SharedBytes data) {
    try {
        co_return co_await engine::withTimeout(
            engine::seconds(30),
            [data](engine::AbortSignal) {
                return engine::runOnWorker([data] { return image_codec::decodeImageInfo(bytesView(*data)); });
            },
            "Image decoding timeout");
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

engine::Future<ExifTagMap> readExifShared(SharedBytes bytes) {
    if (bytes->size() > kDecodeInPlaceLimit) co_await engine::delay(engine::milliseconds(10));
    std::string failure;
    try {
        co_return image_codec::readExifTags(bytesView(*bytes));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    logWarning("⚠️ EXIF reading failed: " + failure);
    co_return ExifTagMap{};
}

engine::Future<std::string> extractMetadataWithoutImageDecoding(SharedBytes bytes) {
    const std::size_t size = bytes->size();
    try {
        ExifTagMap tags;
        if (size <= kExifWithoutImageLimit) tags = co_await readExifShared(bytes);
        co_return image_metadata::formatMetadataString(tags, size, 0, 0, image_metadata::detectMimeType(bytesView(*bytes)),
                                                       "Unknown");
    } catch (const std::exception&) {
    }
    co_return image_metadata::formatErrorMetadata(size, "Web performance mode - limited metadata extraction");
}

}  // namespace

engine::Future<std::string> ExifMetadataExtractor::extractImageMetadata(std::vector<std::uint8_t> bytes) {
    const std::size_t inputSize = bytes.size();
    std::string failure;
    try {
        std::vector<std::uint8_t> shrunk = std::move(bytes);
        if (inputSize > kShrinkAbove) shrunk = co_await optimizeImageSize(std::move(shrunk));
        // From here on the data is only read, on the UI thread and at most one worker.
        const auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(shrunk));
        std::optional<ImageInfo> image;
        if (decodesInPlace(*data)) {
            co_await engine::delay(engine::milliseconds(10));
            image = image_codec::decodeImageInfo(bytesView(*data));
        } else {
            image = co_await decodeOnWorker(data);
        }
        if (!image) co_return co_await extractMetadataWithoutImageDecoding(data);
        const ExifTagMap tags = co_await readExifShared(data);
        co_return image_metadata::formatMetadataString(tags, data->size(), image->width, image->height,
                                                       image_metadata::detectMimeType(bytesView(*data)), image->mode);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    co_return image_metadata::formatErrorMetadata(inputSize, failure);
}

engine::Future<ExifTagMap> ExifMetadataExtractor::readExifFromBytesAsync(std::vector<std::uint8_t> bytes) {
    return readExifShared(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes)));
}

}  // namespace vondi
