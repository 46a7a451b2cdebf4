#pragma once

// The spans of a document text: its parts rewritten around their internal
// ids, each tappable reference a link span of its own. Nothing here parses
// markup or looks for marker characters: what is not a resolved id stays as
// written.

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/document/doc_references.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct DocTextPart {
    std::optional<TextStyle> style;
    std::string text;
    // What a text style does not carry: a slanted face and a fill behind the run.
    bool italic = false;
    std::optional<Argb> background;
};

struct DocSpan {
    std::string text;
    // The part's style; for a link, the part's or else the base style.
    std::optional<TextStyle> style;
    // Index into the links, or -1 for plain text.
    int link = -1;
    bool italic = false;
    std::optional<Argb> background;
};

struct DocSpanList {
    std::vector<DocSpan> spans;
    std::vector<DocReference> links;
    std::string text() const;
};

// resolve may be null (no scope: no id is answered).
DocSpanList docTextSpans(const std::vector<DocTextPart>& parts, const std::optional<TextStyle>& baseStyle,
                         const DocResolve* resolve);

}  // namespace vondi
