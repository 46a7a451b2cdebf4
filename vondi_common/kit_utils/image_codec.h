#pragma once

// Decoding, shrinking and JPEG encoding of photos (gdk-pixbuf) and reading
// their EXIF tags (libexif). Pure functions: each is safe on a worker thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

// EXIF tags by "<group> <tag name>" ("Image Make", "EXIF FNumber", "GPS GPSLatitude"),
// each with its printable text.
using ExifTagMap = std::map<std::string, std::string>;

namespace image_codec {

inline std::string_view bytesView(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct ImageInfo {
    int width = 0;
    int height = 0;
    std::string mode;
};

// The size a decoder picks from the declared width and height.
using TargetSize = std::function<std::pair<int, int>(int width, int height)>;

// The channel mode of an image with this many bits per channel sample.
std::string imageModeForBits(int bitsPerSample);

// The width and height the header declares, read before any pixel is
// decoded, upright (a quarter-turn EXIF orientation swaps them); none when no
// decoder takes the bytes.
std::optional<std::pair<int, int>> declaredImageSize(std::string_view bytes);

// The decoded image's size and mode; none when nothing decodes, or when the
// declared size is above the program's pixel cap (then no pixel is decoded).
std::optional<ImageInfo> decodeImageInfo(std::string_view bytes);

// The image decoded at the size target picks, as JPEG of the given quality.
// none when nothing decodes (or the declared size is above the pixel cap), or
// when keep, given the declared size, says the input should stay as it is.
// Throws std::runtime_error when encoding fails.
std::optional<std::vector<std::uint8_t>> reencodeAsJpeg(std::string_view bytes, const TargetSize& target, int quality,
                                                        const std::function<bool(int width, int height)>& keep = {});

// The EXIF tags of a JPEG (or of a bare "Exif\0\0" block); empty when it has
// none. Rationals print as stored ("28/10"); maker-note tags are in group "MakerNote".
ExifTagMap readExifTags(std::string_view bytes);

}  // namespace image_codec
}  // namespace vondi
