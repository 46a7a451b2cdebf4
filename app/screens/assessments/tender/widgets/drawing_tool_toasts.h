#pragma once

// The texts the viewer's server drawing tools show after a reply. Every
// builder takes any figures the server sends, NaN and infinities too, and
// returns a text.

#include <cstddef>
#include <string>
#include <vector>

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

namespace quillory {

struct PageSpace;
struct OutlinedCornersResult;
enum class CandidateKind;

// "Kitchen measured — 14.20 m² (15.60 m round, 92% of it on drawn line work)".
std::string pageSpaceToast(const PageSpace& space);
std::string outlinedCornersToast(const OutlinedCornersResult& outline);
// Why a clicked candidate of that kind cannot be filed from the candidates tool.
std::string refusedCandidateText(CandidateKind kind);
// A fraction as a whole percentage; 0 for what is no number.
std::string wholePercent(double fraction);

}  // namespace quillory

namespace vondi {
struct SymbolCountResult;
}

namespace quillory {

struct FrameRun;

// The nearby text of the picked instance, or "Count".
std::string countName(const vondi::SymbolCountResult& reply);
std::string countToast(const vondi::SymbolCountResult& reply, std::size_t added);
std::string frameToast(const FrameRun& run, std::size_t added);
std::string boxToast(std::size_t runs, std::size_t lengths, double totalMm);
// Each run's title, a repeated one numbered from its second: "Rafter", "Rafter (2)".
std::vector<std::string> frameRunNames(const std::vector<FrameRun>& runs);

}  // namespace quillory
