#pragma once

// Tidies the prose the agent writes about quantities before it is shown:
// identity factors out, internal record ids turned into labels (or dropped),
// over-precise figures rounded, "*" written as "×", spaces tidied.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace vondi
