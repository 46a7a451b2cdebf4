// Arbitrary bytes as an image: only the six allowed formats reach a decoder,
// the size is checked before any pixel, and a failure is one of the two
// decode errors. The same bytes cut in three as a name, a content type and a
// key: detection always answers, and the temporary audio file built from
// them always lies directly inside its directory.

#include "app/screens/assessments/tender/widgets/viewers/viewer_file_names.h"
#include "engine/ui/image_loader.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/widgets/files/file_type_utils.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using fuzzing::require;

namespace {

void decode(std::string_view bytes) {
    const auto type = engine::ui::sniffImageType(bytes);
    try {
        // A small target size keeps each input quick; the size check runs first either way.
        auto image = engine::ui::decodeImage(bytes, [](int w, int h) {
            require(static_cast<std::int64_t>(w) * h <= engine::ui::kMaxImagePixels, "size chosen above the cap", "");
            return std::make_pair(std::min(w, 64), std::min(h, 64));
        });
        require(type.has_value(), "a format outside the allow-list decoded", std::string(bytes.substr(0, 16)));
        require(image.width() > 0 && image.height() > 0, "an empty picture", "");
    } catch (const engine::ui::ImageDecodeError&) {
    } catch (const engine::ui::ImageTooLargeError& error) {
        require(static_cast<std::int64_t>(error.width) * error.height > engine::ui::kMaxImagePixels ||
                    error.width <= 0 || error.height <= 0,
                "refused below the cap", "");
    }
}

void names(std::string_view data) {
    const auto first = data.find('\n');
    const auto second = first == std::string_view::npos ? first : data.find('\n', first + 1);
    const std::string name(data.substr(0, first));
    const std::string contentType = first == std::string_view::npos ? "" : std::string(data.substr(first + 1, second - first - 1));
    const std::string key = second == std::string_view::npos ? "" : std::string(data.substr(second + 1));
    const auto type = vondi::FileTypeUtils::detect(name, contentType, key);
    require(type >= vondi::SupportedFileType::pdf && type <= vondi::SupportedFileType::unsupported, "no such type", "");

    quillory::FileViewerItem item{.id = key, .name = name};
    if (!contentType.empty()) item.s3Object = vondi::S3Object("s", "b", contentType);
    (void)quillory::unsupportedFileExtension(item);
    const std::string extension = quillory::audioFileExtension(item);
    const std::string file = quillory::audioPreviewFileName(item.id, extension);
    require(file.find('/') == std::string::npos && file.find('\0') == std::string::npos, "a path in the name", file);
    const std::string directory = "/run/private-dir";
    gchar* joined = g_build_filename(directory.c_str(), file.c_str(), nullptr);
    gchar* canonical = g_canonicalize_filename(joined, "/");
    gchar* parent = g_path_get_dirname(canonical);
    const bool insideDirectory = directory == parent && std::string(canonical) != directory;
    g_free(parent);
    g_free(canonical);
    g_free(joined);
    require(insideDirectory, "the temporary file leaves its directory", file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    decode(bytes);
    names(bytes);
    return 0;
}
