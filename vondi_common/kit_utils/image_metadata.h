#pragma once

// The plain-text summary of a photo (file facts, pixel size, mode and its
// EXIF tags) that the backend's image analysis reads, and two scores of how
// complete its EXIF data is.

#include "engine/async/future.h"
#include "vondi_common/kit_utils/image_codec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class ExifMetadataExtractor {
public:
    // Never fails: a failure gives the error summary. Decoding of large
    // photos runs on workers; the UI thread only formats and reads EXIF.
    static engine::Future<std::string> extractImageMetadata(std::vector<std::uint8_t> bytes);
    // An empty map when reading fails.
    static engine::Future<ExifTagMap> readExifFromBytesAsync(std::vector<std::uint8_t> bytes);
    // True unless at least two of make, model and date come with a camera setting.
    static bool hasMinimalExifData(const ExifTagMap& tags);
    // The share of the seven main tags present, 0 to 1.
    static double analyzeExifCompleteness(const ExifTagMap& tags);
};

namespace image_metadata {

// "28/10" → "2.8"; anything that is not two numbers with a denominator other than 0 stays.
std::string parseFraction(const std::string& text);
// From the leading bytes: "image/jpeg", "image/png", "image/gif" or "image/unknown".
std::string detectMimeType(std::string_view bytes);
std::string formatMetadataString(const ExifTagMap& tags, std::size_t fileSize, int width, int height,
                                 const std::string& mimeType, const std::string& mode);
std::string formatErrorMetadata(std::size_t fileSize, const std::string& error);

// The target of the summary's shrink step: fits 1280 x 720, keeping the aspect ratio.
std::pair<int, int> summaryTargetSize(int width, int height);

}  // namespace image_metadata
}  // namespace vondi
