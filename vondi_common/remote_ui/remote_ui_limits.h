#pragma once

// Bounds on what an untrusted compiled library may make the interpreter do.
// Going past one fails the load or the evaluation, which shows the error view.

#include <cstddef>
#include <cstdint>

namespace vondi::remote_ui {

// Bytes of one compiled library.
inline constexpr std::size_t kMaxLibraryBytes = 8u * 1024 * 1024;
// Steps of one path.
inline constexpr std::size_t kMaxPathSteps = 32;
// Widget instances nested inside one another (this also stops recursive components).
inline constexpr int kMaxInstanceDepth = 64;
// Widget instances made by one evaluation.
inline constexpr std::int64_t kMaxInstances = 20000;
// Loop elements visited by one evaluation.
inline constexpr std::int64_t kMaxLoopElements = 100000;
// Nodes evaluated by one evaluation: arguments copied out of nested
// components can grow with every level, so their total work is bounded too.
// Expanding a list counts each element, and a lookup in a document map of
// more than 64 entries counts each entry.
inline constexpr std::int64_t kMaxNodeEvaluations = 4000000;
// Evaluations nested inside one another: switches, loop items and arguments
// passed down each stay within the codec's nesting, but chained they can
// nest far deeper, and each level takes stack.
inline constexpr int kMaxEvaluationNesting = 1000;
// Containers of host data nested inside one another: replies are read
// without a depth bound, and deeper containers are left out rather than
// converted by recursion.
inline constexpr int kMaxDataDepth = 256;

}  // namespace vondi::remote_ui
