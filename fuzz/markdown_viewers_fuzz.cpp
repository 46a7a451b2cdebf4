// Arbitrary text as a markdown file, an HTML file, an image reference and an
// attachment's name and type. Before the first input, nesting ten thousand
// deep and a table of a hundred columns and rows go through once; an input
// opening with byte 1 is the rest repeated 500 times (deep nesting), with
// byte 2 a table of 30 columns and rows holding the rest. The renderer and the editor's
// import always answer with valid text and no NUL; the sanitised HTML,
// parsed again, holds no script, no "on…" attribute and no "javascript:"
// address; the photo uid is trimmed; decoding either fails or keeps the bytes.

#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/html_sanitizer.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_markdown_codec.h"

#include <glib.h>
#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using fuzzing::require;

namespace {

std::string repeated(std::string_view piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

std::string table(std::string_view cell, int size) {
    std::string row = "|", rule = "|";
    for (int c = 0; c < size; ++c) {
        row += std::string(cell) + "|";
        rule += "---|";
    }
    std::string out = row + "\n" + rule + "\n";
    for (int r = 0; r < size; ++r) out += row + "\n";
    return out;
}

std::string expand(const uint8_t* data, size_t size) {
    std::string rest(reinterpret_cast<const char*>(data) + 1, size ? size - 1 : 0);
    if (size == 0) return {};
    if (data[0] == 1 && !rest.empty() && rest.size() <= 8) return repeated(rest, 500);
    if (data[0] == 2 && rest.size() <= 8) return table(rest, 30);
    return std::string(reinterpret_cast<const char*>(data), size);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// No script element, event attribute or script address in the sanitised text.
void checkSanitised(const std::string& input) {
    const std::string clean = vondi::sanitizeHtml(input, quillory::htmlFileSanitizePolicy());
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, clean.data(), clean.size());
    std::vector<const GumboNode*> stack{output->root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) continue;
        const GumboElement& element = node->v.element;
        require(element.tag != GUMBO_TAG_SCRIPT, "a script came through", input);
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            require(!startsWithNoCase(attribute->name, "on"), "an event attribute came through", input);
            std::string value;
            for (const char* p = attribute->value; *p; ++p) {
                if (!g_ascii_isspace(*p) && static_cast<unsigned char>(*p) >= 0x20) value += *p;
            }
            require(!startsWithNoCase(value, "javascript:"), "a script address came through", input);
        }
        for (unsigned i = 0; i < element.children.length; ++i) {
            stack.push_back(static_cast<const GumboNode*>(element.children.data[i]));
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

void checkText(const std::string& text, const char* what, const std::string& input) {
    require(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr), what, input);
    require(text.find('\0') == std::string::npos, what, input);
}

void check(const std::string& input);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* piece : {">", "- ", "* ", "*", "[", "<div>", "1. ", "~~", "**"}) check(repeated(piece, 10000) + "x");
    check(table("cell", 100));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(expand(data, size));
    return 0;
}

namespace {

void check(const std::string& input) {
    static const vondi::MarkdownStyleSheet sheet;
    const vondi::MarkdownDocument rendered = vondi::parseMarkdown(input, vondi::MarkdownSyntax{}, sheet);
    std::vector<const vondi::MarkdownBlock*> blocks;
    for (const auto& block : rendered.blocks) blocks.push_back(&block);
    while (!blocks.empty()) {
        const vondi::MarkdownBlock* block = blocks.back();
        blocks.pop_back();
        checkText(block->text, "the renderer's text is not clean UTF-8", input);
        for (const auto& child : block->children) blocks.push_back(&child);
    }

    const auto imported = vondi::importRichMarkdown(input);
    checkText(vondi::richDocumentText(imported), "the import's text is not clean UTF-8", input);
    for (const auto& block : imported) {
        require(block.type != vondi::RichBlockType::heading || (block.level >= 1 && block.level <= 3),
                "a heading level outside 1-3", input);
    }

    checkSanitised(input);
    (void)quillory::isStandaloneHtmlDocument(input);

    const std::string uid = quillory::assessmentImageUid(input);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    require(uid.empty() || (!blank(uid.front()) && !blank(uid.back())), "an untrimmed uid", input);

    try {
        require(quillory::decodeStrictUtf8(input) == input, "decoding changed the text", input);
    } catch (const std::runtime_error&) {
        require(!g_utf8_validate(input.data(), static_cast<gssize>(input.size()), nullptr) ||
                    input.find('\0') != std::string::npos,
                "valid text refused", input);
    }

    std::int64_t bytes = 0;
    std::memcpy(&bytes, input.data(), std::min<std::size_t>(sizeof bytes, input.size()));
    const std::string shown = quillory::msgAttachmentSize(bytes);
    require(shown.empty() == (bytes <= 0), "a size shown for nothing, or none for bytes", input);
    const auto cut = input.find('\n');
    const auto kind = quillory::msgAttachmentKind(input.substr(0, cut),
                                                  cut == std::string::npos ? std::string() : input.substr(cut + 1));
    require(kind >= vondi::SupportedFileType::pdf && kind <= vondi::SupportedFileType::unsupported, "no such kind", input);
}

}  // namespace
