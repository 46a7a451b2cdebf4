/*
 * Holds the plain calculations behind photo handling: tag text, format detection, completeness
 * checks and target sizes. formatMetadataString passes each tag through summaryLine, which renames
 * or drops it and uses parseFraction for aperture and focal length, then sorts the resulting
 * lines. The two target-size functions only compute dimensions; the decoding code calls them once
 * it knows the declared size. Nothing here does I/O or keeps state between calls.
 */
#include "vondi_common/kit_utils/image_compression.h"
#include "vondi_common/kit_utils/image_metadata.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace vondi {

namespace {

// Accepts the text only if all of it is one number, so "12mm" gives none. Outer spaces are trimmed
// and a plus sign is removed because from_chars accepts neither.
std::optional<double> parseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The summary's tag lines: (output name, value), or none for a key left out.
std::optional<std::pair<std::string, std::string>> summaryLine(const std::string& key, const std::string& value) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kPlain{{
        {"Image Make", "Make"},
        {"Image Model", "Model"},
        {"Image DateTime", "DateTime"},
        {"Image Software", "Software"},
        {"Image Copyright", "Copyright"},
        {"Image Orientation", "Orientation"},
        {"EXIF ExposureTime", "ExposureTime"},
        {"EXIF ISOSpeedRatings", "ISOSpeedRatings"},
        {"EXIF WhiteBalance", "WhiteBalance"},
        {"EXIF Flash", "Flash"},
    }};
    for (const auto& [from, to] : kPlain) {
        if (key == from) return std::pair{std::string(to), value};
    }
    // A stored "28/10" becomes "F2.8" and a focal length of "50/1" becomes "50.0 mm"; text without
    // a slash is used as it is. ExposureTime was matched above, so "1/250" stays a fraction.
    const bool fraction = value.find('/') != std::string::npos;
    if (key == "EXIF FNumber") return std::pair{std::string("FNumber"), "F" + (fraction ? image_metadata::parseFraction(value) : value)};
    if (key == "EXIF FocalLength") {
        return std::pair{std::string("FocalLength"), (fraction ? image_metadata::parseFraction(value) : value) + " mm"};
    }
    // Other tags in these groups keep their full key, such as "EXIF LensModel". GPS, Thumbnail,
    // Interoperability and MakerNote tags get no line.
    if (key.starts_with("EXIF") || key.starts_with("Image")) return std::pair{key, value};
    return std::nullopt;
}

}  // namespace

bool ExifMetadataExtractor::hasMinimalExifData(const ExifTagMap& tags) {
    if (tags.empty()) return true;
    const int basics = static_cast<int>(tags.contains("Image Make")) + static_cast<int>(tags.contains("Image Model")) +
                       static_cast<int>(tags.contains("Image DateTime"));
    // Make and model with an FNumber pass both tests and give false; make alone gives true
    // whatever settings follow.
    if (basics < 2) return true;
    for (const auto& [key, value] : tags) {
        if (!key.starts_with("EXIF")) continue;
        std::string bare = key;
        for (auto at = bare.find("EXIF "); at != std::string::npos; at = bare.find("EXIF ", at)) bare.erase(at, 5);
        if (bare == "ExposureTime" || bare == "FNumber" || bare == "ISOSpeedRatings" || bare == "FocalLength") return false;
    }
    return true;
}

// Make, model, date and FNumber without the rest give 4/7, about 0.57. Only presence counts, so an
// empty value scores too.
double ExifMetadataExtractor::analyzeExifCompleteness(const ExifTagMap& tags) {
    if (tags.empty()) return 0;
    static constexpr std::array<std::string_view, 7> kKeys{"Image Make",        "Image Model",  "Image DateTime",
                                                           "EXIF ExposureTime", "EXIF FNumber", "EXIF ISOSpeedRatings",
                                                           "EXIF FocalLength"};
    const auto present = std::count_if(kKeys.begin(), kKeys.end(),
                                       [&](std::string_view key) { return tags.contains(std::string(key)); });
    return static_cast<double>(present) / static_cast<double>(kKeys.size());
}

namespace image_metadata {

std::string parseFraction(const std::string& text) {
    const auto slash = text.find('/');
    // A second slash means a list of rationals, such as GPS coordinates, which is returned
    // untouched.
    if (slash == std::string::npos || text.find('/', slash + 1) != std::string::npos) return text;
    const auto numerator = parseNumber(std::string_view(text).substr(0, slash));
    const auto denominator = parseNumber(std::string_view(text).substr(slash + 1));
    if (!numerator || !denominator || *denominator == 0) return text;
    const double quotient = *numerator / *denominator;
    // from_chars also reads "inf" and "nan", and a division can overflow; such results leave the
    // text as it was.
    if (!std::isfinite(quotient)) return text;
    // Fixed notation of the largest double needs over 300 digits, so a short buffer would fail on
    // extreme values.
    std::array<char, 400> out{};
    auto [end, error] = std::to_chars(out.data(), out.data() + out.size(), quotient, std::chars_format::fixed, 1);
    if (error != std::errc()) return text;
    return std::string(out.data(), end);
}

std::string detectMimeType(std::string_view bytes) {
    // The cast matters where char is signed: 0xFF would otherwise compare as -1. The index is
    // unchecked, so each use must follow a length test.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4) return "image/unknown";
    if (at(0) == 0xFF && at(1) == 0xD8) return "image/jpeg";
    if (bytes.size() >= 8 && at(0) == 0x89 && at(1) == 0x50 && at(2) == 0x4E && at(3) == 0x47) return "image/png";
    if (bytes.size() >= 6 && at(0) == 0x47 && at(1) == 0x49 && at(2) == 0x46) return "image/gif";
    return "image/unknown";
}

std::string formatMetadataString(const ExifTagMap& tags, std::size_t fileSize, int width, int height,
                                 const std::string& mimeType, const std::string& mode) {
    std::string out = "Filename: uploaded_image.jpg\n";
    out += "File size: " + std::to_string(fileSize) + " bytes\n";
    out += "MIME type: " + mimeType + "\n";
    out += "Image size: " + std::to_string(width) + "x" + std::to_string(height) + "\n";
    out += "Mode: " + mode + "\n";
    out += "\n";
    if (tags.empty()) return out + "EXIF data: Not available\n";
    out += "EXIF data:\n";
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& [key, value] : tags) {
        // One tag, one line: a line break inside a value could pass for another tag.
        std::string flat = value;
        std::replace_if(flat.begin(), flat.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        if (auto line = summaryLine(key, flat)) lines.push_back(std::move(*line));
    }
    // The map was ordered by original key, but renaming breaks that order: "Image Make" is now
    // "Make" and belongs after "EXIF LensModel".
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, value] : lines) out += name + ": " + value + "\n";
    return out;
}

std::string formatErrorMetadata(std::size_t fileSize, const std::string& error) {
    return "Filename: uploaded_image.jpg\nFile size: " + std::to_string(fileSize) +
           " bytes\nMIME type: image/unknown\nImage size: Unknown\nMode: Unknown\n\nEXIF data: Not available\nError: " +
           error + "\n";
}

// Wider than 16:9 fixes the width, anything else the height: 4000x2000 gives 1280x640 and
// 4000x3000 gives 960x720. Small images would be enlarged, so the caller must keep those out. The
// height must not be zero.
std::pair<int, int> summaryTargetSize(int width, int height) {
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    if (ratio > 16.0 / 9.0) return {1280, std::max(1, static_cast<int>(std::lround(1280.0 / ratio)))};
    return {std::max(1, static_cast<int>(std::lround(720.0 * ratio))), 720};
}

}  // namespace image_metadata

std::pair<int, int> compressionTargetSize(int width, int height, std::size_t inputSize, const ImageCompressionConfig& config) {
    const int side = config.maxDimension;
    auto whole = [](double value) { return std::max(1, static_cast<int>(std::lround(value))); };
    // An oversized image is fitted by its longer side alone: with a limit of 1920, 4000x3000
    // becomes 1920x1440. Its byte count plays no part.
    if (width > side || height > side) {
        if (height < width) return {side, whole(static_cast<double>(side) * height / width)};
        return {whole(static_cast<double>(side) * width / height), side};
    }
    // Bytes grow roughly with area, so the side factor is a square root, with 0.8 as headroom. At
    // 3,072,000 bytes against 1,536,000 it is sqrt(0.4), about 0.632, and 1600x1200 becomes
    // 1012x759. The floor of 1 avoids dividing by zero.
    const double factor =
        std::sqrt(static_cast<double>(config.maxSizeBytes) / static_cast<double>(std::max<std::size_t>(inputSize, 1)) * 0.8);
    return {whole(width * factor), whole(height * factor)};
}

std::string ImageCompressionUtils::detectImageFormat(std::string_view bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 8) return "jpeg";
    if (at(0) == 0x89 && at(1) == 0x50 && at(2) == 0x4E && at(3) == 0x47) return "png";
    if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return "jpeg";
    // RIFF is a container shared with other formats, so the tag at offset 8 must match as well.
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return "webp";
    if (at(0) == 0x47 && at(1) == 0x49 && at(2) == 0x46) return "gif";
    return "jpeg";
}

std::string ImageCompressionUtils::getMimeType(const std::string& format) {
    std::string lower = format;
    // Lowercasing makes "PNG" match; tolower needs an unsigned char because negative values are
    // undefined for it.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "png") return "image/png";
    if (lower == "gif") return "image/gif";
    if (lower == "webp") return "image/webp";
    return "image/jpeg";
}

}  // namespace vondi
