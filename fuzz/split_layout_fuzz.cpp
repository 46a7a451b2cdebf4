// Arbitrary text as a stored split layout: the reader may reject it only as
// unreadable JSON or a type error, and whatever it accepts must be weights the
// split view can take as they are.

#include "app/core/layout/split_layout_weights.h"
#include "fuzz/fuzz_guard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the number of panes, the rest is the stored text.
    const std::size_t areas = data[0] % 8;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzing::guarded("readStoredSplitWeights", [&] {
        std::optional<std::vector<double>> weights;
        try {
            weights = quillory::readStoredSplitWeights(text, areas);
        } catch (const vondi::Json::parse_error&) {
            return;
        }
        if (!weights) return;
        const bool fits = weights->size() == areas &&
                          std::all_of(weights->begin(), weights->end(),
                                      [](double w) { return std::isfinite(w) && w >= 0; }) &&
                          std::any_of(weights->begin(), weights->end(), [](double w) { return w > 0; });
        if (!fits) {
            std::fprintf(stderr, "accepted weights that do not fit %zu panes\n", areas);
            std::abort();
        }
    });
    return 0;
}
