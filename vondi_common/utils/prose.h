#pragma once

// Tidies the prose the agent writes about quantities before it is shown:
// identity factors out, internal record ids turned into labels (or dropped),
// over-precise figures rounded, "*" written as "×", spaces tidied.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// The label of an internal id, or none.
using IdLabelResolver = std::function<std::optional<std::string>(const std::string& id)>;

struct TidyProseOptions {
    bool keepInternalIds = false;
    // The label of a measurement id; absent, braced references read "measurement".
    IdLabelResolver measurementLabel{};
};

std::string tidyProse(std::string_view text, const TidyProseOptions& options = {});

// Replaces "{0x…}" and bare or bracketed "0x…" ids (4+ hex digits) by their
// labels; a bare id without a label is dropped and the sentence closes up.
std::string rewriteInternalIds(std::string_view text, const IdLabelResolver& resolver);

// One stretch of a rewritten text: a plain run, or what stands for one id.
struct InternalIdPiece {
    // The run, or the id's replacement: the resolver's answer, "measurement"
    // for an unanswered braced id, or the close-up ("" or " ") of a dropped one.
    std::string text;
    // The id ("0x…", without braces or brackets); empty for a plain run.
    std::string id;
    // The resolver answered for this id.
    bool answered = false;

    bool isId() const { return !id.empty(); }
    friend bool operator==(const InternalIdPiece&, const InternalIdPiece&) = default;
};

// The rewrite as its pieces, in order; joining their texts gives
// rewriteInternalIds. The resolver is asked once for each id piece, in order,
// and never for a dimension such as "10x1234". No plain run is empty.
std::vector<InternalIdPiece> internalIdPieces(std::string_view text, const IdLabelResolver& resolver);

}  // namespace vondi
