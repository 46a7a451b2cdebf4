#pragma once

// The count-symbol drawing tool's reply and the symbols it found.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vondi {

// One symbol found by the count-symbol tool.
struct SymbolInstance {
    // The symbol's outline in page fractions.
    std::vector<MarkPoint> ring;
    // Text found near the symbol, trimmed.
    std::string symbolNearby;

    // "ring" (array of point objects or nulls, a null giving (0, 0)), "nearby"
    // (text); "point", "widthMM" and "heightMM" are type-tested, not kept.
    static SymbolInstance fromJson(const Json& json);
};

struct SymbolCountResult {
    bool success = false;
    std::vector<SymbolInstance> instances;
    std::int64_t picked = -1;
    std::string identity;
    std::string message;

    // A value of the wrong type at any key raises TypeError; every element of
    // "instances" must be an object.
    static SymbolCountResult fromJson(const Json& json);
    // Whether the count came from the drawing file's own blocks: the identity
    // contains "block" (case-sensitive).
    bool fromBlocks() const;
};

}  // namespace vondi
