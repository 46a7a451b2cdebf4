// File kinds from a content type, an object key and a name.
#include "vondi_common/widgets/files/file_type_utils.h"

#include <gtest/gtest.h>

using vondi::FileTypeUtils;
using vondi::SupportedFileType;

namespace {

TEST(FileTypeUtils, DetectsFromTypeThenKeyThenName) {
    using T = SupportedFileType;
    const std::optional<std::string> none;
    const struct {
        std::optional<std::string> name, contentType, key;
        T expected;
    } cases[] = {
        // A specific type wins over both extensions.
        {"a.xlsx", "application/pdf", "k/a.docx", T::pdf},
        {none, "Application/PDF; x=y", none, T::pdf},
        {none, " image/PNG ", none, T::image},
        // A generic or unknown type gives way to the key, then the name.
        {"a.png", "application/octet-stream", "k/a.dwg", T::cad},
        {"a.png", "application/octet-stream", "k/abc123", T::image},
        {"a.ifczip", "application/x-unknown", none, T::bim},
        {"notes.md", "text/plain", none, T::markdown},
        {"doc.DOCX", "text/plain", "k/hash", T::docx},
        // text/plain with no known extension is still markdown.
        {"readme", "text/plain", "k/hash", T::markdown},
        {"archive.tar.gz", none, "k/archive.tar.gz", T::unsupported},
        {"", none, "", T::unsupported},
        {"trailing.", none, none, T::unsupported},
        {none, "video/webm", none, T::audio},
        {"m.msg", none, none, T::msg},
        {"x.HTM", none, none, T::html},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("-") + " | " + c.contentType.value_or("-") + " | " + c.key.value_or("-"));
        EXPECT_EQ(FileTypeUtils::detect(c.name, c.contentType, c.key), c.expected);
    }
}

TEST(FileTypeUtils, EveryTypeHasAGlyphAndTintSharedAsTheTablesSay) {
    using T = SupportedFileType;
    // The file views draw each kind with these Lucide glyphs.
    const struct {
        T type;
        char32_t glyph;
    } glyphs[] = {
        {T::pdf, 0xE0CC},   {T::xlsx, 0xE0E9},  {T::xls, 0xE0E9},      {T::csv, 0xE0E9}, {T::docx, 0xE0C0},
        {T::doc, 0xE0C0},   {T::image, 0xE0F6}, {T::audio, 0xE118},    {T::markdown, 0xE0CC},
        {T::msg, 0xE10F},   {T::html, 0xE0C3},  {T::cad, 0xE4F1},      {T::bim, 0xE061},
        {T::unsupported, 0xE0C0},
    };
    for (const auto& g : glyphs) {
        EXPECT_EQ(vondi::supportedFileTypeGlyph(g.type), g.glyph) << vondi::supportedFileTypeName(g.type);
    }
    EXPECT_EQ(vondi::supportedFileTypeGlyph(T::pdf), vondi::supportedFileTypeGlyph(T::markdown));
    EXPECT_EQ(vondi::supportedFileTypeGlyph(T::doc), vondi::supportedFileTypeGlyph(T::unsupported));
    EXPECT_NE(vondi::supportedFileTypeGlyph(T::image), vondi::supportedFileTypeGlyph(T::audio));
    EXPECT_EQ(vondi::supportedFileTypeTint(T::xls), vondi::supportedFileTypeTint(T::csv));
    EXPECT_NE(vondi::supportedFileTypeTint(T::pdf), vondi::supportedFileTypeTint(T::unsupported));
    EXPECT_STREQ(vondi::supportedFileTypeName(T::bim), "bim");
    EXPECT_EQ(FileTypeUtils::fromExtension("TIFF"), T::image);
    EXPECT_EQ(FileTypeUtils::fromExtension("tif"), T::unsupported);
}

}  // namespace
