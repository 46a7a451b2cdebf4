// Arbitrary markdown through the rich-text editor's codec: the text read in
// is kept when written and read again, and what is written is stable after
// one round (written again, the same markdown).

#include "fuzz/fuzz_require.h"
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_markdown_codec.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

using fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto blocks = vondi::importRichMarkdown(input);
    const std::string text = vondi::richDocumentText(blocks);
    require(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr), "the text read is not UTF-8", input);
    const std::string written = vondi::exportRichMarkdown(blocks);
    const auto again = vondi::importRichMarkdown(written);
    require(vondi::richDocumentText(again) == text, "writing lost or changed text", input);
    require(vondi::exportRichMarkdown(again) == written, "written twice, the markdown differs", input);
    return 0;
}
