#pragma once

// The drawing layer that new marks go to, as the drawing viewer reads it:
// a layer name and that layer's colour, each optional. The empty value has
// neither (the viewer shows no layers).

#include <cstdint>
#include <optional>
#include <string>

namespace quillory {

struct DrawingLayerTarget {
    std::optional<std::string> layer;
    // 32-bit ARGB.
    std::optional<std::uint32_t> color;

    bool operator==(const DrawingLayerTarget&) const = default;
};

}  // namespace quillory
