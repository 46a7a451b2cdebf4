// Arbitrary text (in one or two parts) through the id rewrite's pieces and a
// document text's spans, with a resolver the first byte picks: none, one that
// never answers, or one that answers every id with a label, tappable or not
// by the id's last digit. The pieces join to the rewrite, no plain piece is
// empty, the spans read as the rewrite with each tappable label in its place,
// every link is a tappable answer, and a text without "0x" reads as written.

#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/prose.h"
#include "vondi_common/widgets/document/doc_text_spans.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

using fuzzing::require;

namespace {

bool tappable(const std::string& id) { return (id.back() - '0') % 2 == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int mode = data[0] % 3;
    const std::size_t split = data[1] % (size - 1);
    const std::string whole(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string first = whole.substr(0, split);
    const std::string second = whole.substr(split);

    const vondi::DocResolve answering = [](const std::string& id) -> std::optional<vondi::DocReference> {
        return vondi::DocReference{"<" + id + ">", tappable(id) ? std::function<void()>([] {}) : nullptr};
    };
    const vondi::DocResolve silent = [](const std::string&) -> std::optional<vondi::DocReference> { return std::nullopt; };
    const vondi::DocResolve* resolve = mode == 0 ? nullptr : mode == 1 ? &silent : &answering;
    const vondi::IdLabelResolver labels = [&](const std::string& id) -> std::optional<std::string> {
        if (!resolve) return std::nullopt;
        const auto answer = (*resolve)(id);
        return answer ? std::optional(answer->label) : std::nullopt;
    };

    std::string expected;
    for (const std::string* part : {&first, &second}) {
        const auto pieces = vondi::internalIdPieces(*part, labels);
        std::string joined;
        for (const auto& piece : pieces) {
            require(piece.isId() || !piece.text.empty(), "empty plain piece", *part);
            require(!piece.isId() || piece.id.rfind("0x", 0) == 0, "id piece without 0x", *part);
            require(!piece.answered || resolve == &answering, "answered without an answer", *part);
            joined += piece.text;
        }
        const std::string rewritten = vondi::rewriteInternalIds(*part, labels);
        require(joined == rewritten, "pieces do not join to the rewrite", *part);
        require(g_utf8_validate(rewritten.data(), static_cast<gssize>(rewritten.size()), nullptr), "rewrite not UTF-8",
                *part);
        if (part->find("0x") == std::string::npos && g_utf8_validate(part->data(), static_cast<gssize>(part->size()), nullptr)) {
            require(rewritten == *part, "a text without ids changed", *part);
        }
        expected += rewritten;
    }

    const auto spans = vondi::docTextSpans({{std::nullopt, first}, {std::nullopt, second}}, std::nullopt, resolve);
    require(spans.text() == expected, "spans do not read as the rewrite", whole);
    std::size_t linkSpans = 0;
    for (const auto& span : spans.spans) {
        if (span.link < 0) {
            require(!span.text.empty(), "empty plain span", whole);
            continue;
        }
        require(static_cast<std::size_t>(span.link) == linkSpans++, "links out of order", whole);
        require(span.text == spans.links[span.link].label, "link span is not its label", whole);
        require(static_cast<bool>(spans.links[span.link].onTap), "a link that cannot be tapped", whole);
    }
    require(linkSpans == spans.links.size(), "a link without its span", whole);
    require(resolve == &answering || spans.links.empty(), "links without tappable answers", whole);
    return 0;
}
