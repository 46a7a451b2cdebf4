#pragma once

#include "engine/async/abort.h"
#include "engine/async/future.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _GdkPixbuf GdkPixbuf;

namespace engine::ui {

// The largest image any decoder of the program accepts, in pixels.
inline constexpr std::int64_t kMaxImagePixels = 100'000'000;

// An image whose header asks for more pixels than kMaxImagePixels; refused before decoding.
class ImageTooLargeError : public std::runtime_error {
public:
    ImageTooLargeError(int width, int height);
    int width;
    int height;
};

class ImageDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ImageFetchError : public std::runtime_error {
public:
    ImageFetchError(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The bytes of earlier downloads, kept on disk by the application's file cache.
class ImageByteCache {
public:
    virtual ~ImageByteCache() = default;
    virtual Future<std::optional<std::string>> get(const std::string& url) = 0;
    virtual void put(const std::string& url, const std::string& bytes) = 0;
};

// A decoded image; holds one reference to the pixbuf.
class DecodedImage {
public:
    explicit DecodedImage(GdkPixbuf* adopted);
    GdkPixbuf* pixbuf() const { return pixbuf_.get(); }
    int width() const;
    int height() const;
    std::size_t byteSize() const;

private:
    std::shared_ptr<GdkPixbuf> pixbuf_;
};

// The size to decode at, chosen from the size the header declares.
using DecodeSizeChooser = std::function<std::pair<int, int>(int width, int height)>;

// The decoder's name for the bytes' format, told by their first bytes: "jpeg",
// "png", "gif", "webp", "bmp" or "tiff"; none for any other format (SVG among them).
std::optional<std::string_view> sniffImageType(std::string_view bytes);

// The EXIF orientation of a JPEG (1 to 8: how the stored rows and columns
// lie in the upright picture); 1 when there is none or it cannot be read.
int imageOrientation(std::string_view bytes);
// True for the orientations that turn the picture a quarter (5 to 8): the
// upright width is the stored height.
inline bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Decodes bytes of the formats sniffImageType knows, each by its own decoder
// (no other installed decoder is tried), reading the size from the header first and refusing an image
// above kMaxImagePixels before any pixel is decoded. With chooseSize the image
// comes out at the size it picks (JPEG scales while decoding). The picture
// comes out upright (its EXIF orientation applied), and the sizes the chooser
// is given and gives are the upright ones. Safe on a worker thread.
DecodedImage decodeImage(std::string_view bytes, const DecodeSizeChooser& chooseSize = {});

struct ImageLoaderOptions {
    // The headers a request for url carries (the bearer token only for the REST origin: see bearerHeadersFor).
    std::function<HeaderList(const std::string& url)> headersFor{};
    std::shared_ptr<ImageByteCache> byteCache{};
    std::size_t memoryCacheBytes = 64u << 20;
    // When set, a larger image is decoded to fit within it (its aspect kept),
    // which JPEG does while decoding.
    std::optional<int> maxDecodedSide{};
};

// Network images: a memory cache of decoded images, then the byte cache, then
// the network; decoding runs on a worker. Main loop only.
class ImageLoader {
public:
    explicit ImageLoader(ImageLoaderOptions options);
    ~ImageLoader();

    // Fails with AbortedError when signal aborts first (the request ends too).
    Future<DecodedImage> load(std::string url, AbortSignal signal = {});
    std::size_t memoryCacheSize() const;
    // Requests sent and not yet ended (answered, failed or aborted).
    std::size_t requestsInFlight() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// The origin of an http(s) URL: "scheme://host[:port]", lower-cased; empty when it has none.
std::string originOf(const std::string& url);

// Headers with "Authorization: Bearer <token>" only for URLs of restBase's
// origin; every other URL gets none (no token to foreign hosts).
std::function<HeaderList(const std::string& url)> bearerHeadersFor(std::string restBase,
                                                                   std::function<std::optional<std::string>()> token);

}  // namespace engine::ui
