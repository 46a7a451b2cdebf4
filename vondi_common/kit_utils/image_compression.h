#pragma once

// Shrinks a photo before it travels inline, and names its format and MIME type.

#include "engine/async/future.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

struct ImageCompressionConfig {
    std::size_t maxSizeBytes;
    int maxDimension;
    int quality;
};

inline constexpr ImageCompressionConfig kImageCompressionConfig{1'536'000, 1920, 80};

class ImageCompressionUtils {
public:
    // The bytes to send: the input itself when it is small enough or
    // compression fails, else a JPEG made on a worker. Never fails.
    static engine::Future<std::vector<std::uint8_t>> compressImage(std::vector<std::uint8_t> bytes);
    // "png", "jpeg", "webp" or "gif"; "jpeg" for anything unknown.
    static std::string detectImageFormat(std::string_view bytes);
    static std::string getMimeType(const std::string& format);
};

// The size compression gives an image of this declared size and byte count.
std::pair<int, int> compressionTargetSize(int width, int height, std::size_t inputSize,
                                          const ImageCompressionConfig& config = kImageCompressionConfig);

}  // namespace vondi
