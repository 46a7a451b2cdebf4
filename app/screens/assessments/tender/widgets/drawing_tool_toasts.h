#pragma once

// The texts the viewer's server drawing tools show after a reply. Every
// builder takes any figures the server sends, NaN and infinities too, and
// returns a text.

#include <cstddef>
#include <string>

namespace quillory {

struct TracedRegion;
struct TracedRegionCovering;
struct TracedRegionResult;

// The words for what covers a region, with " on <layer>" when it has one.
std::string coveringName(const TracedRegionCovering& covering);
// What a trace at a point measured, from the region's sides and openings.
std::string tracedRegionToast(const TracedRegion& region);
// What the same-material tool took; `added` is the number of marks added.
std::string alikeToast(const TracedRegionResult& reply, std::size_t added);

}  // namespace quillory
