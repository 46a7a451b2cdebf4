#pragma once

// What the memory views compute without a display: the grid's columns, the
// hover preview's place, the search filter, the review rows' texts and the
// link chips' labels and tooltips.

#include "vondi_common/memory/memory.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

inline constexpr double kMemoryGridInset = 16;
inline constexpr double kMemoryGridGap = 12;

// 1 while the usable width (available − 32) is below 700, else
// floor((w + 12) / 332) clamped to 2..4.
int memoryGridColumns(double availableWidth);
// The width of one card in a grid of that many columns.
double memoryCardWidth(double availableWidth, int columns);

// "MMM d, yyyy h:mm a" in local time.
std::string memoryDateText(const DateTime& time);

// What a grid card shows, all plain text.
struct MemoryCardTexts {
    std::string name;
    std::string origin;
    // "As of <date>" for the job brief with a refreshed-through time, else empty.
    std::string asOf;
    std::string description;
    std::string content;
    std::string updated;
};
MemoryCardTexts memoryCardTexts(const Memory& memory);
// A hash of what a card shows of the memory (its texts, origin, tags and
// time): a row whose cards keep theirs keeps its widget.
std::size_t memoryCardVersion(const Memory& memory);

// The search field's text as the filter applies it: trimmed, lower-cased.
std::string memorySearchQuery(std::string_view fieldText);
// The lower-cased names and contents of a list and which of its names are
// hidden, made once per list so a keystroke only matches.
struct MemorySearchText {
    std::vector<std::string> names;
    std::vector<std::string> contents;
    std::vector<bool> hidden;
};
MemorySearchText memorySearchText(const std::vector<Memory>& memories, const std::set<std::string>& hiddenNames);

// The indexes of the memories shown: hidden names dropped, then name or
// content containing the (already lower-cased) query.
std::vector<std::size_t> filterMemories(const MemorySearchText& text, std::string_view query);
std::vector<std::size_t> filterMemories(const std::vector<Memory>& memories, const std::set<std::string>& hiddenNames,
                                        std::string_view query);

struct MemoryPreviewRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct MemoryPreviewPlacement {
    double left = 0;
    double width = 0;
    double maxHeight = 0;
    bool below = true;
    // Below: the preview's top. Above: its bottom edge.
    double edge = 0;
};

// The card in overlay coordinates and the overlay's size.
MemoryPreviewPlacement placeMemoryPreview(const MemoryPreviewRect& card, double overlayWidth, double overlayHeight);

// One row of the review section.
struct MemoryReviewRow {
    std::string id;
    MemoryReviewKind kind = MemoryReviewKind::memory;
    std::string title;
    std::string subtitle;
    std::string body;
    bool decisions = false;
    std::optional<std::string> expectedUpdatedAt;
};

// Memories, then fragments, then claims, each in queue order.
std::vector<MemoryReviewRow> memoryReviewRows(const MemoryReviewQueue& queue, bool canReview);

// The outgoing or the incoming label of the link's kind.
const char* memoryLinkLabel(const MemoryLink& link);
// "memory-link-" + other uid + "-" + wire text.
std::string memoryLinkChipKey(const MemoryLink& link);
// Reason, description and "Asserted <n> times independently." (n above 1),
// blank-line separated; empty when there is nothing to say.
std::string memoryLinkTooltip(const MemoryLink& link);

}  // namespace vondi
