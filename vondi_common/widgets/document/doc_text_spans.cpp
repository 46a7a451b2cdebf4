#include "vondi_common/widgets/document/doc_text_spans.h"

#include "vondi_common/utils/prose.h"

namespace vondi {

std::string DocSpanList::text() const {
    std::string out;
    for (const auto& span : spans) out += span.text;
    return out;
}

DocSpanList docTextSpans(const std::vector<DocTextPart>& parts, const std::optional<TextStyle>& baseStyle,
                         const DocResolve* resolve) {
    DocSpanList out;
    for (const DocTextPart& part : parts) {
        std::vector<std::optional<DocReference>> answers;
        const auto pieces = internalIdPieces(part.text, [&](const std::string& id) -> std::optional<std::string> {
            answers.push_back(resolve && *resolve ? (*resolve)(id) : std::nullopt);
            if (!answers.back()) return std::nullopt;
            return answers.back()->label;
        });
        std::string plain;
        const auto flush = [&] {
            if (!plain.empty()) out.spans.push_back({std::move(plain), part.style, -1, part.italic, part.background});
            plain.clear();
        };
        std::size_t asked = 0;
        for (const InternalIdPiece& piece : pieces) {
            if (piece.isId()) {
                const std::optional<DocReference>& answer = answers[asked++];
                if (answer && answer->onTap) {
                    flush();
                    out.spans.push_back({answer->label, part.style ? part.style : baseStyle,
                                         static_cast<int>(out.links.size()), part.italic, part.background});
                    out.links.push_back(*answer);
                    continue;
                }
            }
            plain += piece.text;
        }
        flush();
    }
    return out;
}

}  // namespace vondi
