#include "vondi_common/kit_utils/image_metadata.h"

#include "engine/async/timer.h"
#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"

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
constexpr std::size_t kExifWithoutImageLimit = 20 * 1024 * 1024;
constexpr int kSummaryJpegQuality = 85;

// The worker reads the input while the UI thread waits, and the UI thread
// takes it back only after the worker is done: no copy of a large photo.
using SharedBytes = std::shared_ptr<std::vector<std::uint8_t>>;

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

engine::Future<std::string> extractMetadataWithoutImageDecoding(std::vector<std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    bool failed = false;
    try {
        ExifTagMap tags;
        if (size <= kExifWithoutImageLimit) tags = co_await ExifMetadataExtractor::readExifFromBytesAsync(bytes);
        co_return image_metadata::formatMetadataString(tags, size, 0, 0, image_metadata::detectMimeType(bytesView(bytes)),
                                                       "Unknown");
    } catch (const std::exception&) {
        failed = true;
    }
    (void)failed;
    co_return image_metadata::formatErrorMetadata(size, "Web performance mode - limited metadata extraction");
}

}  // namespace

engine::Future<std::string> ExifMetadataExtractor::extractImageMetadata(std::vector<std::uint8_t> bytes) {
    const std::size_t inputSize = bytes.size();
    std::string failure;
    try {
        std::vector<std::uint8_t> data = std::move(bytes);
        if (inputSize > kShrinkAbove) data = co_await optimizeImageSize(std::move(data));
        std::optional<ImageInfo> image;
        if (data.size() <= kDecodeInPlaceLimit) {
            co_await engine::delay(engine::milliseconds(10));
            image = image_codec::decodeImageInfo(bytesView(data));
        } else {
            auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
            image = co_await decodeOnWorker(shared);
            // A timed-out worker may still read it: take a copy then.
            data = shared.use_count() == 1 ? std::move(*shared) : *shared;
        }
        if (!image) co_return co_await extractMetadataWithoutImageDecoding(std::move(data));
        const ExifTagMap tags = co_await readExifFromBytesAsync(data);
        co_return image_metadata::formatMetadataString(tags, data.size(), image->width, image->height,
                                                       image_metadata::detectMimeType(bytesView(data)), image->mode);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    co_return image_metadata::formatErrorMetadata(inputSize, failure);
}

engine::Future<ExifTagMap> ExifMetadataExtractor::readExifFromBytesAsync(std::vector<std::uint8_t> bytes) {
    if (bytes.size() > kDecodeInPlaceLimit) co_await engine::delay(engine::milliseconds(10));
    std::string failure;
    try {
        co_return image_codec::readExifTags(bytesView(bytes));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    logWarning("⚠️ EXIF reading failed: " + failure);
    co_return ExifTagMap{};
}

}  // namespace vondi
