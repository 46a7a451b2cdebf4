// Arbitrary markdown through the rich-text editor's codec: the text read in
// is kept when written and read again, what is written is stable after one
// round (written again, the same markdown), and a block export writes without
// reading it back does read back as itself.

#include "fuzz/fuzz_require.h"
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_markdown_codec.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using fuzzing::require;

namespace {

// The block with its blanks at either end unstyled, as a reader gives them back.
vondi::RichBlock endsUnstyled(vondi::RichBlock block) {
    const std::string text = block.text();
    std::size_t lead = 0;
    while (lead < text.size() && (text[lead] == ' ' || text[lead] == '\t')) ++lead;
    std::size_t trail = 0;
    while (trail < text.size() - lead && (text[text.size() - 1 - trail] == ' ' || text[text.size() - 1 - trail] == '\t')) ++trail;
    const int length = block.length();
    const int from = static_cast<int>(lead);
    const int to = length - static_cast<int>(trail);
    auto delta = vondi::sliceDelta(block.delta, 0, from);
    for (auto& span : delta) span = {span.text, 0, {}};
    auto middle = vondi::sliceDelta(block.delta, from, to);
    delta.insert(delta.end(), middle.begin(), middle.end());
    auto end = vondi::sliceDelta(block.delta, to, length);
    for (auto& span : end) delta.push_back({span.text, 0, {}});
    block.delta = vondi::normalizedDelta(std::move(delta));
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto blocks = vondi::importRichMarkdown(input);
    const std::string text = vondi::richDocumentText(blocks);
    require(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr), "the text read is not UTF-8", input);
    const std::string written = vondi::exportRichMarkdown(blocks);
    const auto again = vondi::importRichMarkdown(written);
    require(vondi::richDocumentText(again) == text, "writing lost or changed text", input);
    require(vondi::exportRichMarkdown(again) == written, "written twice, the markdown differs", input);
    for (const auto& block : blocks) {
        if (block.length() == 0 || !vondi::richBlockReadsBackAsWritten(block)) continue;
        const auto read = vondi::importRichMarkdown(vondi::exportRichMarkdown({block}));
        require(read.size() == 1 && endsUnstyled(read.front()) == endsUnstyled(block),
                "a block written without reading it back reads back otherwise", input);
    }
    return 0;
}
