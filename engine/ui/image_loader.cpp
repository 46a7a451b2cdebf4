#include "engine/ui/image_loader.h"

#include "engine/async/worker.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <cctype>
#include <list>
#include <map>

namespace engine::ui {

ImageTooLargeError::ImageTooLargeError(int w, int h)
    : std::runtime_error("image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is above the limit of " +
                         std::to_string(kMaxImagePixels) + " pixels"),
      width(w),
      height(h) {}

DecodedImage::DecodedImage(GdkPixbuf* adopted) : pixbuf_(adopted, [](GdkPixbuf* p) { g_object_unref(p); }) {}
int DecodedImage::width() const { return gdk_pixbuf_get_width(pixbuf_.get()); }
int DecodedImage::height() const { return gdk_pixbuf_get_height(pixbuf_.get()); }
std::size_t DecodedImage::byteSize() const { return gdk_pixbuf_get_byte_length(pixbuf_.get()); }

std::optional<std::string_view> sniffImageType(std::string_view bytes) {
    auto startsWith = [&](std::string_view prefix, std::size_t at = 0) {
        return bytes.size() >= at + prefix.size() && bytes.substr(at, prefix.size()) == prefix;
    };
    if (startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (startsWith("\x89PNG\r\n\x1A\n")) return "png";
    if (startsWith("GIF87a") || startsWith("GIF89a")) return "gif";
    if (startsWith("RIFF") && startsWith("WEBP", 8)) return "webp";
    if (startsWith("BM")) return "bmp";
    if (startsWith(std::string_view("II*\0", 4)) || startsWith(std::string_view("MM\0*", 4))) return "tiff";
    return std::nullopt;
}

namespace {

std::uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The bitmap decoder allocates what the header's own size field asks for
// before it reports the picture's size: a header of a kind that exists, and
// a picture within the cap, are checked here first.
void checkBitmapHeader(std::string_view bytes) {
    if (bytes.size() < 26) throw ImageDecodeError("the image could not be decoded: truncated bitmap header");
    const std::uint32_t headerSize = littleEndian32(bytes, 14);
    constexpr std::uint32_t kinds[] = {12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kinds), std::end(kinds), headerSize) == std::end(kinds)) {
        throw ImageDecodeError("the image could not be decoded: unknown bitmap header");
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (headerSize == 12) {
        width = static_cast<unsigned char>(bytes[18]) | (static_cast<unsigned char>(bytes[19]) << 8);
        height = static_cast<unsigned char>(bytes[20]) | (static_cast<unsigned char>(bytes[21]) << 8);
    } else {
        width = static_cast<std::int32_t>(littleEndian32(bytes, 18));
        height = static_cast<std::int32_t>(littleEndian32(bytes, 22));
    }
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0) throw ImageDecodeError("the image could not be decoded: an empty bitmap");
    if (width * height > kMaxImagePixels) {
        throw ImageTooLargeError(static_cast<int>(std::min<std::int64_t>(width, INT32_MAX)),
                                 static_cast<int>(std::min<std::int64_t>(height, INT32_MAX)));
    }
}

}  // namespace

int imageOrientation(std::string_view bytes) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return 1;
    std::size_t at = 2;
    // The markers before the picture's data; Exif sits in an APP1 segment.
    while (at + 4 <= bytes.size() && byte(at) == 0xFF) {
        const unsigned marker = byte(at + 1);
        if (marker == 0xDA || marker == 0xD9) break;
        const std::size_t length = (std::size_t(byte(at + 2)) << 8) | byte(at + 3);
        if (length < 2 || at + 2 + length > bytes.size()) break;
        const std::size_t start = at + 4, end = at + 2 + length;
        if (marker == 0xE1 && end - start >= 14 && bytes.substr(start, 6) == std::string_view("Exif\0\0", 6)) {
            const std::size_t tiff = start + 6;
            const bool little = byte(tiff) == 'I' && byte(tiff + 1) == 'I';
            if (!little && !(byte(tiff) == 'M' && byte(tiff + 1) == 'M')) return 1;
            auto u16 = [&](std::size_t p) -> std::optional<unsigned> {
                if (p + 2 > end) return std::nullopt;
                return little ? byte(p) | (unsigned(byte(p + 1)) << 8) : (unsigned(byte(p)) << 8) | byte(p + 1);
            };
            auto u32 = [&](std::size_t p) -> std::optional<std::uint32_t> {
                auto hi = u16(little ? p + 2 : p), lo = u16(little ? p : p + 2);
                if (!hi || !lo) return std::nullopt;
                return (std::uint32_t(*hi) << 16) | *lo;
            };
            const auto ifd = u32(tiff + 4);
            if (!ifd || *ifd > end - tiff) return 1;
            const auto count = u16(tiff + *ifd);
            if (!count) return 1;
            for (unsigned i = 0; i < *count; ++i) {
                const std::size_t entry = tiff + *ifd + 2 + std::size_t(i) * 12;
                const auto tag = u16(entry);
                if (!tag) return 1;
                if (*tag != 0x0112) continue;
                const auto value = u16(entry + 8);
                return value && *value >= 1 && *value <= 8 ? int(*value) : 1;
            }
            return 1;
        }
        at = end;
    }
    return 1;
}

namespace {

// The stored picture turned upright by its orientation.
GdkPixbuf* uprightPixbuf(GdkPixbuf* stored, int orientation) {
    auto turn = [](GdkPixbuf* from, GdkPixbufRotation rotation) { return gdk_pixbuf_rotate_simple(from, rotation); };
    auto mirror = [](GdkPixbuf* from, bool horizontal) { return gdk_pixbuf_flip(from, horizontal); };
    auto then = [](GdkPixbuf* first, GdkPixbuf* (*step)(const GdkPixbuf*, gboolean), bool horizontal) {
        GdkPixbuf* out = first ? step(first, horizontal) : nullptr;
        if (first) g_object_unref(first);
        return out;
    };
    switch (orientation) {
    case 2: return mirror(stored, true);
    case 3: return turn(stored, GDK_PIXBUF_ROTATE_UPSIDEDOWN);
    case 4: return mirror(stored, false);
    case 5: return then(turn(stored, GDK_PIXBUF_ROTATE_CLOCKWISE), gdk_pixbuf_flip, true);
    case 6: return turn(stored, GDK_PIXBUF_ROTATE_CLOCKWISE);
    case 7: return then(turn(stored, GDK_PIXBUF_ROTATE_COUNTERCLOCKWISE), gdk_pixbuf_flip, true);
    case 8: return turn(stored, GDK_PIXBUF_ROTATE_COUNTERCLOCKWISE);
    default: return GDK_PIXBUF(g_object_ref(stored));
    }
}

}  // namespace

DecodedImage decodeImage(std::string_view bytes, const DecodeSizeChooser& chooseSize) {
    const auto type = sniffImageType(bytes);
    if (!type) throw ImageDecodeError("the image could not be decoded: not a supported image format");
    if (*type == "bmp") checkBitmapHeader(bytes);
    // The PNG decoder takes a file cut before its end chunk without a word.
    if (*type == "png" && bytes.find("IEND", 8) == std::string_view::npos) {
        throw ImageDecodeError("the image could not be decoded: the file ends early");
    }
    struct Guard {
        GdkPixbufLoader* loader = nullptr;
        ~Guard() {
            if (loader) g_object_unref(loader);
        }
    } guard;
    GError* typeError = nullptr;
    guard.loader = gdk_pixbuf_loader_new_with_type(std::string(*type).c_str(), &typeError);
    if (!guard.loader) {
        std::string message = typeError ? typeError->message : "no decoder";
        if (typeError) g_error_free(typeError);
        throw ImageDecodeError("the image could not be decoded: " + message);
    }
    struct Size {
        int width = 0;
        int height = 0;
        bool tooLarge = false;
        const DecodeSizeChooser* choose = nullptr;
        bool swap = false;
    } size;
    size.choose = chooseSize ? &chooseSize : nullptr;
    const int orientation = *type == "jpeg" ? imageOrientation(bytes) : 1;
    size.swap = orientationSwapsSides(orientation);
    g_signal_connect(guard.loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* loader, int w, int h, gpointer data) {
                         auto* s = static_cast<Size*>(data);
                         s->width = w;
                         s->height = h;
                         if (static_cast<std::int64_t>(w) * h > kMaxImagePixels || w <= 0 || h <= 0) {
                             s->tooLarge = true;
                             // A size of 0 x 0 makes the decoder stop before it allocates anything.
                             gdk_pixbuf_loader_set_size(loader, 0, 0);
                         } else if (s->choose) {
                             // The chooser sees the upright sides and gives them back upright.
                             auto target = s->swap ? (*s->choose)(h, w) : (*s->choose)(w, h);
                             if (s->swap) std::swap(target.first, target.second);
                             if (target.first > 0 && target.second > 0 && (target.first != w || target.second != h)) {
                                 gdk_pixbuf_loader_set_size(loader, target.first, target.second);
                             }
                         }
                     }),
                     &size);
    // Fed in pieces so the header is read, and checked, before the pixels.
    const std::size_t piece = 16 * 1024;
    GError* error = nullptr;
    for (std::size_t at = 0; at < bytes.size() && !size.tooLarge; at += piece) {
        std::size_t n = std::min(piece, bytes.size() - at);
        if (!gdk_pixbuf_loader_write(guard.loader, reinterpret_cast<const guchar*>(bytes.data() + at), n, &error)) break;
    }
    GError* closeError = nullptr;
    gdk_pixbuf_loader_close(guard.loader, &closeError);
    // Closing is where a decoder finds the bytes ended early (a cut JPEG): its
    // picture is only the rows that came, and is no image to show.
    if (closeError && !error) {
        error = closeError;
    } else if (closeError) {
        g_error_free(closeError);
    }
    if (size.tooLarge) {
        if (error) g_error_free(error);
        throw size.swap ? ImageTooLargeError(size.height, size.width) : ImageTooLargeError(size.width, size.height);
    }
    if (error) {
        std::string message = error->message;
        g_error_free(error);
        throw ImageDecodeError("the image could not be decoded: " + message);
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(guard.loader);
    if (!pixbuf) throw ImageDecodeError("the image could not be decoded");
    GdkPixbuf* upright = uprightPixbuf(pixbuf, orientation);
    if (!upright) throw ImageDecodeError("the image could not be decoded: out of memory");
    return DecodedImage(upright);
}

std::string originOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    int port = g_uri_get_port(uri);
    g_uri_unref(uri);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (host.empty() || (scheme != "http" && scheme != "https")) return {};
    if (port < 0) port = scheme == "https" ? 443 : 80;
    return scheme + "://" + host + ":" + std::to_string(port);
}

std::function<HeaderList(const std::string&)> bearerHeadersFor(std::string restBase,
                                                               std::function<std::optional<std::string>()> token) {
    std::string restOrigin = originOf(restBase);
    return [restOrigin, token = std::move(token)](const std::string& url) -> HeaderList {
        if (restOrigin.empty() || originOf(url) != restOrigin || !token) return {};
        auto value = token();
        if (!value || value->empty()) return {};
        return {{"Authorization", "Bearer " + *value}};
    };
}

struct ImageLoader::Impl {
    ImageLoaderOptions options;
    SoupSession* session = soup_session_new();
    // Least recently used first.
    std::list<std::pair<std::string, DecodedImage>> lru;
    std::map<std::string, std::list<std::pair<std::string, DecodedImage>>::iterator> index;
    std::size_t bytes = 0;
    std::shared_ptr<std::size_t> inFlight = std::make_shared<std::size_t>(0);

    ~Impl() { g_object_unref(session); }

    const DecodedImage* cached(const std::string& url) {
        auto it = index.find(url);
        if (it == index.end()) return nullptr;
        lru.splice(lru.end(), lru, it->second);
        return &it->second->second;
    }
    void remember(const std::string& url, const DecodedImage& image) {
        if (index.contains(url)) return;
        lru.emplace_back(url, image);
        index[url] = std::prev(lru.end());
        bytes += image.byteSize();
        while (bytes > options.memoryCacheBytes && lru.size() > 1) {
            bytes -= lru.front().second.byteSize();
            index.erase(lru.front().first);
            lru.pop_front();
        }
    }

    Future<std::string> fetch(const std::string& url, AbortSignal signal) {
        SoupMessage* message = soup_message_new("GET", url.c_str());
        if (!message) return makeErrorFuture<std::string>(ImageFetchError(0, "not a valid image address: " + url));
        if (options.headersFor) {
            auto* headers = soup_message_get_request_headers(message);
            for (const auto& [name, value] : options.headersFor(url)) {
                soup_message_headers_append(headers, name.c_str(), value.c_str());
            }
        }
        struct Request {
            explicit Request(SoupMessage* m) : message(m) {}
            Request(const Request&) = delete;
            ~Request() {
                g_object_unref(cancellable);
                g_object_unref(message);
            }
            Completer<std::string> completer;
            GCancellable* cancellable = g_cancellable_new();
            SoupMessage* message;
            Subscription abort;
            std::shared_ptr<std::size_t> inFlight;
        };
        auto* request = new Request(message);
        request->inFlight = inFlight;
        ++*inFlight;
        auto future = request->completer.future();
        GCancellable* cancellable = request->cancellable;
        request->abort = signal.onAbort([cancellable] { g_cancellable_cancel(cancellable); });
        soup_session_send_and_read_async(
            session, message, G_PRIORITY_DEFAULT, request->cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Request> request(static_cast<Request*>(data));
                --*request->inFlight;
                request->abort.cancel();
                GError* error = nullptr;
                GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
                if (error) {
                    bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
                    std::string text = error->message;
                    g_error_free(error);
                    if (cancelled) {
                        request->completer.completeError(AbortedError("the image request was aborted"));
                        // Whoever aborted it may be gone; an abort is nobody's failure.
                        request->completer.future().ignoreError();
                    } else {
                        request->completer.completeError(ImageFetchError(0, "image request failed: " + text));
                    }
                    return;
                }
                guint status = soup_message_get_status(request->message);
                gsize size = 0;
                const char* raw = static_cast<const char*>(g_bytes_get_data(body, &size));
                std::string bytes(raw ? raw : "", size);
                g_bytes_unref(body);
                if (status < 200 || status >= 300) {
                    request->completer.completeError(
                        ImageFetchError(static_cast<int>(status), "image request failed with status " + std::to_string(status)));
                    return;
                }
                request->completer.complete(std::move(bytes));
            },
            request);
        return future;
    }
};

ImageLoader::ImageLoader(ImageLoaderOptions options) : impl_(std::make_shared<Impl>()) {
    impl_->options = std::move(options);
}

ImageLoader::~ImageLoader() = default;

std::size_t ImageLoader::memoryCacheSize() const { return impl_->lru.size(); }
std::size_t ImageLoader::requestsInFlight() const { return *impl_->inFlight; }

Future<DecodedImage> ImageLoader::load(std::string url, AbortSignal signal) {
    auto impl = impl_;
    if (const DecodedImage* hit = impl->cached(url)) co_return *hit;
    std::optional<std::string> bytes;
    if (impl->options.byteCache) bytes = co_await impl->options.byteCache->get(url);
    signal.throwIfAborted();
    const bool fromNetwork = !bytes;
    if (fromNetwork) bytes = co_await impl->fetch(url, signal);
    signal.throwIfAborted();
    auto data = std::make_shared<const std::string>(std::move(*bytes));
    auto decoding = runOnWorker([data, bound = impl->options.maxDecodedSide] {
        if (!bound || *bound <= 0) return std::make_shared<DecodedImage>(decodeImage(*data));
        return std::make_shared<DecodedImage>(decodeImage(*data, [side = *bound](int w, int h) {
            const int longest = std::max(w, h);
            if (longest <= side) return std::make_pair(w, h);
            const double factor = static_cast<double>(side) / longest;
            return std::make_pair(std::max(1, static_cast<int>(w * factor)), std::max(1, static_cast<int>(h * factor)));
        }));
    });
    auto image = co_await std::move(decoding);
    signal.throwIfAborted();
    // Only bytes that decoded are worth keeping.
    if (fromNetwork && impl->options.byteCache) impl->options.byteCache->put(url, *data);
    impl->remember(url, *image);
    co_return *image;
}

}  // namespace engine::ui
