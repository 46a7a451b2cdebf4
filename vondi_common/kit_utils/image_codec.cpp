/*
 * Turns encoded image bytes into basic facts or a smaller JPEG with gdk-pixbuf, and reads their
 * EXIF tags with libexif. declaredImageSize stops at the header, so a caller can weigh the cost
 * before asking decodeImageInfo or reencodeAsJpeg for pixels. Those two go through
 * engine::ui::decodeImage and turn its two decode errors into an empty result. readExifTags parses
 * the same bytes without decoding the picture. The functions share no state, so they need no order
 * of calls.
 */
#include "vondi_common/kit_utils/image_codec.h"

#include "engine/ui/image_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libexif/exif-data.h>
#include <libexif/exif-mnote-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace vondi::image_codec {

std::string imageModeForBits(int bitsPerSample) {
    switch (bitsPerSample) {
        case 8:
            return "RGB";
        case 16:
            return "RGB16";
        case 32:
            return "RGB32";
        default:
            return "Unknown";
    }
}

// Feeds a pixbuf loader until its size-prepared signal reports the dimensions. Bytes no decoder
// recognises never raise the signal and give none.
std::optional<std::pair<int, int>> declaredImageSize(std::string_view bytes) {
    struct Probe {
        int width = 0;
        int height = 0;
        bool seen = false;
    } probe;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The handler runs inside the write and close calls below, so its pointer to the local probe
    // stays valid while the loader exists.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer data) {
                         auto* p = static_cast<Probe*>(data);
                         p->width = w;
                         p->height = h;
                         p->seen = true;
                         // 0 x 0 stops the decoder before it allocates the pixels.
                         gdk_pixbuf_loader_set_size(l, 0, 0);
                     }),
                     &probe);
    // Small pieces let the loop end soon after the header: a 5 MB photo whose size is known within
    // the first 16 KiB costs one write.
    const std::size_t piece = 16 * 1024;
    for (std::size_t at = 0; at < bytes.size() && !probe.seen; at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), n, nullptr)) break;
    }
    // A loader must be closed before its last reference goes, even after a failed write. Closing
    // can also push a short input's buffered bytes through the decoder, so probe.seen is tested
    // only afterwards. Errors are dropped because that flag alone decides the result.
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    if (!probe.seen) return std::nullopt;
    // The upright sides, as the decoder gives the picture.
    if (engine::ui::orientationSwapsSides(engine::ui::imageOrientation(bytes))) return std::pair{probe.height, probe.width};
    return std::pair{probe.width, probe.height};
}

std::optional<ImageInfo> decodeImageInfo(std::string_view bytes) {
    try {
        auto image = engine::ui::decodeImage(bytes);
        return ImageInfo{image.width(), image.height(), imageModeForBits(gdk_pixbuf_get_bits_per_sample(image.pixbuf()))};
    } catch (const engine::ui::ImageTooLargeError&) {
        return std::nullopt;
    } catch (const engine::ui::ImageDecodeError&) {
        return std::nullopt;
    }
}

// The chooser passed to decodeImage does two jobs: it asks keep about the declared size, then lets
// target pick the decode size. An empty target means the declared size. A kept image and an
// undecodable one both give none, so a caller that passes keep cannot tell them apart.
std::optional<std::vector<std::uint8_t>> reencodeAsJpeg(std::string_view bytes, const TargetSize& target, int quality,
                                                        const std::function<bool(int, int)>& keep) {
    // Set from inside the chooser, since its return value can only carry a size.
    bool kept = false;
    engine::ui::DecodeSizeChooser choose = [&](int width, int height) -> std::pair<int, int> {
        if (keep && keep(width, height)) {
            kept = true;
            return {width, height};
        }
        return target ? target(width, height) : std::pair{width, height};
    };
    std::optional<engine::ui::DecodedImage> image;
    try {
        image.emplace(engine::ui::decodeImage(bytes, choose));
    } catch (const engine::ui::ImageTooLargeError&) {
        return std::nullopt;
    } catch (const engine::ui::ImageDecodeError&) {
        return std::nullopt;
    }
    if (kept) return std::nullopt;
    gchar* buffer = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    const std::string qualityText = std::to_string(quality);
    // gdk-pixbuf takes save options as text pairs ended by a null pointer, so the quality number
    // is passed as a string.
    if (!gdk_pixbuf_save_to_buffer(image->pixbuf(), &buffer, &length, "jpeg", &error, "quality", qualityText.c_str(),
                                   nullptr)) {
        std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error("JPEG encoding failed: " + message);
    }
    // The encoder's buffer belongs to GLib: its bytes are copied out first, then it is released
    // with g_free rather than delete.
    std::vector<std::uint8_t> out(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

namespace {

// These names become the key prefixes that the summary code matches on, so changing one changes
// which tags it finds. A null result makes readExifTags skip the whole group.
const char* exifGroupName(ExifIfd ifd) {
    switch (ifd) {
        case EXIF_IFD_0:
            return "Image";
        case EXIF_IFD_1:
            return "Thumbnail";
        case EXIF_IFD_EXIF:
            return "EXIF";
        case EXIF_IFD_GPS:
            return "GPS";
        case EXIF_IFD_INTEROPERABILITY:
            return "Interoperability";
        default:
            return nullptr;
    }
}

// Rationals as numerator "/" denominator, whatever display text libexif would give.
std::string exifPrintable(ExifEntry* entry, ExifByteOrder order) {
    const bool rational = entry->format == EXIF_FORMAT_RATIONAL || entry->format == EXIF_FORMAT_SRATIONAL;
    if (rational && entry->data) {
        const unsigned unit = exif_format_get_size(entry->format);
        std::string text;
        // The second condition keeps reads inside the entry when its component count claims more
        // than its data holds. Three GPS values come out joined, as in "48/1, 51/1, 30/1".
        for (unsigned long i = 0; i < entry->components && (i + 1) * unit <= entry->size; ++i) {
            if (!text.empty()) text += ", ";
            const unsigned char* at = entry->data + i * unit;
            if (entry->format == EXIF_FORMAT_RATIONAL) {
                ExifRational r = exif_get_rational(at, order);
                text += std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
            } else {
                ExifSRational r = exif_get_srational(at, order);
                text += std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
            }
        }
        return text;
    }
    std::array<char, 1024> value{};
    const char* shown = exif_entry_get_value(entry, value.data(), value.size());
    return shown ? std::string(shown) : std::string();
}

}  // namespace

ExifTagMap readExifTags(std::string_view bytes) {
    ExifTagMap tags;
    // libexif takes the length as an unsigned int, so a larger input would be cut short by the
    // cast below.
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) return tags;
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new(), exif_data_unref);
    if (!data) return tags;
    // The conformance option would make libexif add the mandatory tags a file lacks.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<unsigned int>(bytes.size()));
    // The byte order is known only after loading, and the raw rationals need it to be read
    // correctly.
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd) {
        const char* group = exifGroupName(static_cast<ExifIfd>(ifd));
        ExifContent* content = data->ifd[ifd];
        if (!group || !content) continue;
        for (unsigned i = 0; i < content->count; ++i) {
            ExifEntry* entry = content->entries[i];
            const char* name = exif_tag_get_name_in_ifd(entry->tag, static_cast<ExifIfd>(ifd));
            if (!name) continue;
            // emplace keeps the first value when a group repeats a tag name.
            tags.emplace(std::string(group) + " " + name, exifPrintable(entry, order));
        }
    }
    // Maker notes sit outside the IFD tables. The handle is borrowed from data, so it is not
    // released here and must not outlive it.
    if (ExifMnoteData* note = exif_data_get_mnote_data(data.get())) {
        const unsigned count = exif_mnote_data_count(note);
        for (unsigned i = 0; i < count; ++i) {
            const char* name = exif_mnote_data_get_name(note, i);
            if (!name) continue;
            std::array<char, 1024> value{};
            const char* shown = exif_mnote_data_get_value(note, i, value.data(), value.size());
            tags.emplace(std::string("MakerNote ") + name, shown ? std::string(shown) : std::string());
        }
    }
    return tags;
}

}  // namespace vondi::image_codec
