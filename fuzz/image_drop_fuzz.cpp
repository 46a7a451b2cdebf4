// Arbitrary path texts (separators, dots, broken UTF-8) as dropped files: the
// name is always the text after the last "/", never holds one, and a photo is
// exactly a name whose text after its last "." is one of the ten extensions in
// ASCII lower case. The same bytes as a dropped photo's preview: only known
// formats decode, within the pixel cap, at the tile's size; a failure is one
// of the two decode errors. The same bytes as a dropped drawing: no crash, and
// a preview is a PNG within the tile.

#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"
#include "app/screens/assessments/widgets/svg_preview.h"
#include "engine/ui/image_loader.h"
#include "fuzz/fuzz_require.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using fuzzing::require;

namespace {

constexpr int kTileSide = 192;

void names(std::string_view path) {
    const std::string name = quillory::droppedFileName(path);
    require(name.find('/') == std::string::npos, "a separator in the name", name);
    require(path.size() >= name.size() && path.substr(path.size() - name.size()) == name, "not the path's end", name);
    require(name.size() == path.size() || path[path.size() - name.size() - 1] == '/', "not the last segment", name);

    const auto dot = name.rfind('.');
    std::string tail = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (auto& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const std::array<std::string_view, 10> photos = {"jpg", "jpeg", "png",  "gif",  "webp",
                                                            "bmp", "tiff", "svg", "heic", "heif"};
    const bool expected = dot != std::string::npos && std::find(photos.begin(), photos.end(), tail) != photos.end();
    require(quillory::droppedImageAccepted(name) == expected, "the extension rule disagrees", name);

    const std::string one = quillory::rejectedDropText({name});
    require(one == name + " is not an image. Use the Files tab to upload documents.", "the single text", one);
}

void preview(std::string_view bytes) {
    const auto type = engine::ui::sniffImageType(bytes);
    try {
        auto image = engine::ui::decodeImage(bytes, [](int w, int h) {
            require(static_cast<std::int64_t>(w) * h <= engine::ui::kMaxImagePixels, "size chosen above the cap", "");
            const double scale = std::min(1.0, double(kTileSide) / std::max(w, h));
            return std::make_pair(std::max(1, int(w * scale)), std::max(1, int(h * scale)));
        });
        require(type.has_value(), "a format outside the allow-list decoded", std::string(bytes.substr(0, 16)));
        require(image.width() > 0 && image.height() > 0, "an empty picture", "");
        require(image.width() <= kTileSide && image.height() <= kTileSide, "decoded above the tile", "");
    } catch (const engine::ui::ImageDecodeError&) {
    } catch (const engine::ui::ImageTooLargeError& error) {
        require(static_cast<std::int64_t>(error.width) * error.height > engine::ui::kMaxImagePixels ||
                    error.width <= 0 || error.height <= 0,
                "refused below the cap", "");
    }
}

void drawing(std::string_view bytes) {
    const auto png = quillory::svgPreviewPng(vondi::Bytes(bytes.begin(), bytes.end()), kTileSide);
    if (!png) return;
    const std::string_view encoded(reinterpret_cast<const char*>(png->data()), png->size());
    require(engine::ui::sniffImageType(encoded).has_value(), "a preview that is no known image", "");
    auto image = engine::ui::decodeImage(encoded);
    require(image.width() > 0 && image.height() > 0, "an empty drawing", "");
    require(image.width() <= kTileSide && image.height() <= kTileSide, "drawn above the tile", "");
}

}  // namespace

// Drawn text loads the fonts once per process: those caches are never freed, by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    names(bytes);
    preview(bytes);
    drawing(bytes);
    return 0;
}
