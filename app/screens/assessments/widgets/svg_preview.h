#pragma once

// Small previews of SVG photos, rendered from their bytes alone.

#include "vondi_common/api/http_response.h"

#include <optional>

namespace quillory {

// The drawing scaled to fit within maxSide pixels a side, as a PNG; none for
// bytes that are not a drawing with a usable size, for a compressed
// drawing, which is never inflated, and for one whose rendering would take a
// worker for long (much text, a declared entity, very many elements). No base file is given, so
// nothing outside the bytes (files, network) is ever loaded. Blocks: call it
// on a worker.
std::optional<vondi::Bytes> svgPreviewPng(const vondi::Bytes& bytes, int maxSide);

}  // namespace quillory
