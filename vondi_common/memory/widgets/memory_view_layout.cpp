/*
 * Computes the memory views' numbers and texts as plain functions over values, keeping no state
 * between calls. Column count and card width subtract the same inset, so they agree when given the
 * same available width. Searching has two steps: the list is lower-cased once into parallel
 * arrays, then a query walks them and yields indexes into that list, which hold only while the
 * list stays the same. Review rows flatten three kinds of item into one shape, and preview
 * placement picks side, size and edge from rectangles alone.
 */
#include "vondi_common/memory/widgets/memory_view_layout.h"

#include "vondi_common/utils/date_patterns.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vondi {

namespace {

// One card plus one gap: 332 less the gap of 12 leaves 320, the narrowest a card gets once there
// are two or more columns.
constexpr double kCardSlot = 332;
constexpr double kOneColumnBelow = 700;
constexpr double kPreviewMinWidth = 280;
constexpr double kPreviewMaxWidth = 500;
constexpr double kPreviewMaxHeight = 350;
constexpr double kPreviewPreferredRoom = 200;
constexpr double kPreviewEdge = 8;
constexpr double kPreviewGap = 4;

double usableWidth(double availableWidth) { return std::max(0.0, availableWidth - 2 * kMemoryGridInset); }

}  // namespace

int memoryGridColumns(double availableWidth) {
    const double w = usableWidth(availableWidth);
    if (w < kOneColumnBelow) return 1;
    // n cards have only n - 1 gaps, so one gap is added before dividing by whole slots. An
    // available width of 1032 leaves 1000, and 1012 / 332 = 3.05 gives 3 columns, each (1000 - 24)
    // / 3 = 325.3 wide.
    return std::clamp(static_cast<int>(std::floor((w + kMemoryGridGap) / kCardSlot)), 2, 4);
}

double memoryCardWidth(double availableWidth, int columns) {
    const double w = usableWidth(availableWidth);
    if (columns <= 1) return w;
    return std::max(0.0, (w - (columns - 1) * kMemoryGridGap) / columns);
}

std::string memoryDateText(const DateTime& time) { return formatMonthDayYearTime12(time); }

MemoryCardTexts memoryCardTexts(const Memory& memory) {
    MemoryCardTexts texts;
    texts.name = memory.name;
    texts.origin = memoryOriginLabel(memory.origin);
    if (memory.name == "JOB_BRIEF" && memory.refreshedThrough) texts.asOf = "As of " + memoryDateText(*memory.refreshedThrough);
    texts.description = memory.description;
    texts.content = memory.content;
    texts.updated = "Updated " + memoryDateText(memory.updatedAt);
    return texts;
}

// The id is not mixed in, so two memories with equal contents get the same number; a key built
// from it must carry the id as well. Each mix depends on the seed so far, which makes the order of
// texts and tags count. std::hash promises equal results only within one run, so the number must
// not be stored.
std::size_t memoryCardVersion(const Memory& memory) {
    std::size_t seed = 0;
    const auto mix = [&seed](std::string_view text) {
        seed ^= std::hash<std::string_view>{}(text) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    };
    for (std::string_view text : {std::string_view(memory.updatedAtText), std::string_view(memory.name),
                                  std::string_view(memory.content), std::string_view(memory.description),
                                  std::string_view(memory.origin)}) {
        mix(text);
    }
    for (const std::string& tag : memory.tags) mix(tag);
    mix(memory.refreshedThrough ? std::to_string(memory.refreshedThrough->microsecondsSinceEpoch()) : "");
    return seed;
}

std::string memorySearchQuery(std::string_view fieldText) {
    return lowerCaseForMatching(trimWhitespace(fieldText));
}

// The three arrays share the list's indexes, so every memory gets an entry in each, hidden ones
// included; skipping one would shift all later matches.
MemorySearchText memorySearchText(const std::vector<Memory>& memories, const std::set<std::string>& hiddenNames) {
    MemorySearchText text;
    text.names.reserve(memories.size());
    text.contents.reserve(memories.size());
    text.hidden.reserve(memories.size());
    for (const Memory& memory : memories) {
        text.names.push_back(lowerCaseForMatching(memory.name));
        text.contents.push_back(lowerCaseForMatching(memory.content));
        text.hidden.push_back(hiddenNames.contains(memory.name));
    }
    return text;
}

std::vector<std::size_t> filterMemories(const MemorySearchText& text, std::string_view query) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < text.names.size(); ++i) {
        if (text.hidden[i]) continue;
        // An empty query passes everything not hidden. Name and content are searched apart, so a
        // query cannot match across the end of one and the start of the other.
        if (!query.empty() && text.names[i].find(query) == std::string::npos &&
            text.contents[i].find(query) == std::string::npos) {
            continue;
        }
        out.push_back(i);
    }
    return out;
}

std::vector<std::size_t> filterMemories(const std::vector<Memory>& memories, const std::set<std::string>& hiddenNames,
                                        std::string_view query) {
    return filterMemories(memorySearchText(memories, hiddenNames), query);
}

// Example: a card at left 700, top 600, sized 320 by 150, in a 1000 by 800 overlay. The width
// stays 320 and left is pulled back to 1000 - 320 - 8 = 672. Below there is 42, above 592, so it
// goes above with a height of at most 350 and its bottom edge at 596.
MemoryPreviewPlacement placeMemoryPreview(const MemoryPreviewRect& card, double overlayWidth, double overlayHeight) {
    MemoryPreviewPlacement placement;
    placement.width =
        std::min(std::max(card.width, kPreviewMinWidth), std::min(kPreviewMaxWidth, std::max(0.0, overlayWidth - 16)));
    // The inner max keeps the upper bound from dropping under the lower one in a tiny overlay,
    // where std::clamp would be undefined.
    placement.left = std::clamp(card.left, kPreviewEdge,
                                std::max(kPreviewEdge, overlayWidth - placement.width - kPreviewEdge));
    const double below = std::max(0.0, overlayHeight - card.top - card.height - kPreviewEdge);
    const double above = std::max(0.0, card.top - kPreviewEdge);
    // Below wins when it has 200 or at least as much room as above; a tie goes below.
    placement.below = below >= std::min(above, kPreviewPreferredRoom);
    placement.maxHeight = std::min(placement.below ? below : above, kPreviewMaxHeight);
    placement.edge = placement.below ? card.top + card.height + kPreviewGap : card.top - kPreviewGap;
    return placement;
}

std::vector<MemoryReviewRow> memoryReviewRows(const MemoryReviewQueue& queue, bool canReview) {
    std::vector<MemoryReviewRow> rows;
    rows.reserve(queue.size());
    for (const Memory& memory : queue.memories) {
        rows.push_back({.id = memory.id,
                        .kind = MemoryReviewKind::memory,
                        .title = memory.name,
                        .subtitle = std::string(memoryOriginLabel(memory.origin)) + " · " +
                                    lowerCaseForMatching(memory.reviewState),
                        .body = memory.content,
                        .decisions = !memory.boardUid.empty() || canReview,
                        .expectedUpdatedAt = memory.updatedAtText});
    }
    for (const MemoryFragment& fragment : queue.fragments) {
        rows.push_back({.id = fragment.id,
                        .kind = MemoryReviewKind::fragment,
                        .title = fragment.memoryName,
                        .subtitle = "Merge proposal · " + lowerCaseForMatching(fragment.origin) + " · " +
                                    memoryDateText(fragment.createdAt),
                        .body = fragment.content,
                        .decisions = true});
    }
    for (const MemoryClaim& claim : queue.claims) {
        rows.push_back({.id = claim.id,
                        .kind = MemoryReviewKind::claim,
                        .title = claim.record + ": " + claim.heading,
                        .subtitle = "Inferred · " + std::to_string(claim.support) + " observations",
                        .body = claim.claim,
                        .decisions = canReview});
    }
    return rows;
}

const char* memoryLinkLabel(const MemoryLink& link) {
    return link.outgoing ? outgoingLabel(link.kind) : incomingLabel(link.kind);
}

// The kind is part of the key because one memory can be linked in several ways.
std::string memoryLinkChipKey(const MemoryLink& link) {
    return "memory-link-" + link.otherUid + "-" + wireText(link.kind);
}

std::string memoryLinkTooltip(const MemoryLink& link) {
    std::string out;
    const auto add = [&out](const std::string& part) {
        if (part.empty()) return;
        if (!out.empty()) out += "\n\n";
        out += part;
    };
    add(link.reason);
    add(link.otherDescription);
    if (link.evidenceCount > 1) add("Asserted " + std::to_string(link.evidenceCount) + " times independently.");
    return out;
}

}  // namespace vondi
