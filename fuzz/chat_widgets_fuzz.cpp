// The chat's markdown on arbitrary bytes through the renderer's display-free
// stage with the chat's syntax: every markup string it makes must parse as
// Pango markup. And the attachment data-URL decoder: what it accepts must be
// what a lenient decoder reads from the same text.
#include "fuzz/pango_link_markup.h"
#include "vondi_common/widgets/chat/chat_widgets_images.h"
#include "vondi_common/widgets/chat/chat_widgets_markdown_rules.h"

#include <glib.h>
#include <pango/pango.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void checkMarkup(const std::string& markup) {
    if (!pangoAcceptsLabelMarkup(markup)) {
        std::fprintf(stderr, "refused markup: %s\n", markup.c_str());
        std::abort();
    }
}

void checkBlocks(const std::vector<vondi::MarkdownBlock>& blocks) {
    for (const vondi::MarkdownBlock& block : blocks) {
        if (!block.markup.empty()) checkMarkup(block.markup);
        for (const auto& row : block.rows) checkBlocks(row);
        checkBlocks(block.children);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    vondi::MarkdownStyleSheet sheet;
    sheet.codeBackground = 0xFFEEEEEE;
    sheet.linkUnderline = 0xFF3366CC;
    sheet.code.fontFamily = "monospace";
    sheet.code.fontWeight = 600;
    checkBlocks(vondi::parseMarkdown(input, vondi::chatMarkdownSyntax(), sheet).blocks);
    (void)vondi::chatLinkAction(std::string(input));

    if (auto bytes = vondi::decodeStrictBase64(input)) {
        const std::string text(input);
        gsize length = 0;
        guchar* lenient = g_base64_decode(text.c_str(), &length);
        const bool same = length == bytes->size() && (length == 0 || std::memcmp(bytes->data(), lenient, length) == 0);
        g_free(lenient);
        if (!same) {
            std::fprintf(stderr, "base64 readings differ\n");
            std::abort();
        }
    }
    (void)vondi::chatDataUrlBytes(input);
    return 0;
}
