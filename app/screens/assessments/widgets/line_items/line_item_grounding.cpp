#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"

#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_item_text_patterns.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillory {

using namespace line_item_patterns;

namespace {

constexpr std::string_view kBandLabels[] = {"Grounded", "Inferred", "Assumed", "Allowed"};
constexpr std::string_view kBandNames[] = {"grounded", "inferred", "assumed", "allowed"};

constexpr std::pair<std::string_view, LineItemGroundingBand> kBandWords[] = {
    {"grounded", LineItemGroundingBand::grounded},
    {"inferred", LineItemGroundingBand::inferred},
    {"assumed", LineItemGroundingBand::assumed},
    {"allowed", LineItemGroundingBand::allowed}};

// The whole text upper-cased (not trimmed) is one of the band words.
std::optional<LineItemGroundingBand> parseBand(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // Letters outside ASCII may upper-case into one ("ſ" to "S"): those go the long way.
    const bool ascii = std::all_of(text->begin(), text->end(), [](char c) { return (c & 0x80) == 0; });
    const std::string folded = ascii ? std::string() : vondi::lowerAscii(vondi::upperCaseForMatching(*text));
    const std::string_view word = ascii ? std::string_view(*text) : std::string_view(folded);
    for (const auto& [name, band] : kBandWords) {
        if (word.size() == name.size() && wordAt(word, 0, name)) return band;
    }
    return std::nullopt;
}

LineItemGroundingBand weakestBand(LineItemGroundingBand quantity, LineItemGroundingBand cost) {
    return groundingRank(cost) > groundingRank(quantity) ? cost : quantity;
}

std::optional<LineItemGroundingSummary> summarize(std::optional<LineItemGroundingAxis> quantity,
                                                  std::optional<LineItemGroundingAxis> cost) {
    if (!quantity && !cost) return std::nullopt;
    const LineItemGroundingBand band =
        quantity && cost ? weakestBand(quantity->band, cost->band) : (quantity ? quantity->band : cost->band);
    return LineItemGroundingSummary(std::move(quantity), std::move(cost), band);
}

std::optional<LineItemGroundingSummary> groundingFromFields(const vondi::LineItem& item) {
    std::optional<LineItemGroundingAxis> quantity;
    std::optional<LineItemGroundingAxis> cost;
    if (auto band = parseBand(item.qtyGrounding)) quantity = LineItemGroundingAxis{*band, std::nullopt};
    if (auto band = parseBand(item.costGrounding)) cost = LineItemGroundingAxis{*band, std::nullopt};
    return summarize(std::move(quantity), std::move(cost));
}

// In a grounding line, the first "<word> <BAND>" with an optional "(note)":
// the word and the band each between ASCII word boundaries, white space
// between them, letters in either case.
std::optional<LineItemGroundingAxis> firstAxis(std::string_view line, std::string_view word) {
    for (std::size_t at = 0; at + word.size() <= line.size(); ++at) {
        // The first letter in either case before the whole word: most places hold neither.
        if ((line[at] | 0x20) != word[0]) continue;
        if (!wordAt(line, at, word) || (at > 0 && isAsciiWordChar(line[at - 1]))) continue;
        std::size_t pos = at + word.size();
        std::size_t space = spaceAt(line, pos);
        if (space == 0) continue;
        while (space > 0) {
            pos += space;
            space = spaceAt(line, pos);
        }
        for (const auto& [name, band] : kBandWords) {
            const std::size_t end = pos + name.size();
            if (!wordAt(line, pos, name) || (end < line.size() && isAsciiWordChar(line[end]))) continue;
            std::size_t open = end;
            while (std::size_t s = spaceAt(line, open)) open += s;
            std::optional<std::string> note;
            if (open < line.size() && line[open] == '(') {
                if (std::size_t close = line.find(')', open + 1); close != std::string_view::npos) {
                    std::string text(vondi::trimWhitespace(line.substr(open + 1, close - open - 1)));
                    if (!text.empty()) note = std::move(text);
                }
            }
            return LineItemGroundingAxis{band, std::move(note)};
        }
    }
    return std::nullopt;
}

// Calls back with the rest of the line after every "**Grounding:**" (either case).
template <typename F>
void forEachGroundingLine(std::string_view text, F&& onLine) {
    static constexpr std::string_view kMarker = "**grounding:**";
    std::size_t pos = 0;
    while ((pos = text.find("**", pos)) != std::string_view::npos) {
        if (!wordAt(text, pos, kMarker)) {
            ++pos;
            continue;
        }
        const std::size_t start = pos + kMarker.size();
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        onLine(text.substr(start, end - start));
        pos = end;
    }
}

void keepWeaker(std::optional<LineItemGroundingAxis>& kept, std::optional<LineItemGroundingAxis> found) {
    if (found && (!kept || groundingRank(found->band) > groundingRank(kept->band))) kept = std::move(found);
}

// A subtree's weakest summary and the item it is the own grounding of (none
// for the root's own, which stays unnamed); the name is set once at the end.
struct Found {
    LineItemGroundingSummary summary;
    const vondi::LineItem* from;
};

void keepWeaker(std::optional<Found>& kept, std::optional<Found> found) {
    if (found && (!kept || groundingRank(found->summary.band) > groundingRank(kept->summary.band))) {
        kept = std::move(found);
    }
}

std::string axisDescription(std::string_view name, const std::optional<LineItemGroundingAxis>& axis) {
    std::string line(name);
    if (!axis) return line + ": Not classified";
    line += ": ";
    line += groundingLabel(axis->band);
    if (axis->note) line += " - " + *axis->note;
    return line;
}

// Line-item types by their text, each distinct text parsed once in a walk: a tree repeats a few.
class ParsedTypes {
public:
    vondi::LineItemType operator()(const std::optional<std::string>& text) {
        if (!text) return vondi::LineItemType::fromString(std::nullopt);
        for (const auto& [seenText, type] : parsed_) {
            if (seenText == *text) return type;
        }
        const vondi::LineItemType type = vondi::LineItemType::fromString(std::string(vondi::trimWhitespace(*text)));
        parsed_.emplace_back(*text, type);
        return type;
    }

private:
    // Views of texts the walked tree holds, alive for the walk.
    std::vector<std::pair<std::string_view, vondi::LineItemType>> parsed_;
};

}  // namespace

int groundingRank(LineItemGroundingBand band) { return static_cast<int>(band); }

std::string_view groundingLabel(LineItemGroundingBand band) { return kBandLabels[static_cast<int>(band)]; }

std::string toString(LineItemGroundingBand band) {
    return "LineItemGroundingBand." + std::string(kBandNames[static_cast<int>(band)]);
}

LineItemGroundingSummary::LineItemGroundingSummary(std::optional<LineItemGroundingAxis> quantity,
                                                   std::optional<LineItemGroundingAxis> cost,
                                                   LineItemGroundingBand band, std::optional<std::string> attributedItem)
    : quantity(std::move(quantity)), cost(std::move(cost)), band(band), attributedItem(std::move(attributedItem)) {
    if (!this->quantity && !this->cost) throw std::logic_error("Grounding summary requires at least one axis");
}

LineItemGroundingSummary LineItemGroundingSummary::attributedTo(std::string name) const {
    return LineItemGroundingSummary(quantity, cost, band, std::move(name));
}

std::optional<LineItemGroundingSummary> resolveLineItemGrounding(const vondi::LineItem& item) {
    if (auto fromFields = groundingFromFields(item)) return fromFields;
    std::optional<LineItemGroundingAxis> quantity;
    std::optional<LineItemGroundingAxis> cost;
    for (const std::string* text : {item.costExplanation ? &*item.costExplanation : nullptr,
                                    item.explanation ? &*item.explanation : nullptr}) {
        if (!text) continue;
        forEachGroundingLine(*text, [&](std::string_view line) {
            keepWeaker(quantity, firstAxis(line, "qty"));
            keepWeaker(cost, firstAxis(line, "cost"));
        });
    }
    return summarize(std::move(quantity), std::move(cost));
}

std::optional<LineItemGroundingSummary> resolveLineItemGroundingRecursive(const vondi::LineItem& item) {
    // Trees come from replies: the walk keeps its own stack. Ids point into
    // the items, which outlive it.
    struct Frame {
        const vondi::LineItem* item;
        std::size_t next = 0;
        std::optional<Found> weakest;
    };
    std::unordered_set<std::string_view> visited{item.id};
    std::vector<Frame> stack;
    stack.push_back({&item, 0, std::nullopt});
    while (true) {
        Frame& top = stack.back();
        const vondi::LineItem* child = nullptr;
        while (!child && top.next < top.item->childLineItems.size()) {
            const vondi::LineItemPtr& next = top.item->childLineItems[top.next++];
            // An id met before yields nothing.
            if (isLineItemCostableChild(next) && visited.insert(next->id).second) child = next.get();
        }
        if (child) {
            stack.push_back({child, 0, std::nullopt});
            continue;
        }
        std::optional<Found> yielded = std::move(top.weakest);
        if (!yielded) {
            if (auto own = resolveLineItemGrounding(*top.item)) {
                yielded = Found{std::move(*own), stack.size() > 1 ? top.item : nullptr};
            }
        }
        stack.pop_back();
        if (!stack.empty()) {
            keepWeaker(stack.back().weakest, std::move(yielded));
            continue;
        }
        if (!yielded) return std::nullopt;
        if (!yielded->from) return std::move(yielded->summary);
        return yielded->summary.attributedTo(lineItemDisplayName(*yielded->from));
    }
}

LineItemGroupSubtree lineItemGroupSubtree(const vondi::LineItem& group) {
    // The three walks in one, each keeping what it visits and skips:
    // - the cost breakdown goes down children, a group node (children, or the
    //   group type) once per object, a leaf counted each time it is met;
    // - the grounding goes down costable children, each id once, the root's
    //   included, and takes the weakest bottom up;
    // - the warnings go down children and then dependencies, each id once.
    // All three meet nodes in the same order, children before dependencies.
    enum : unsigned char { kBreakdown = 1, kGrounding = 2, kWarnings = 4 };
    LineItemGroupSubtree subtree;
    ParsedTypes typeOf;
    const auto isGroupNode = [](const vondi::LineItem& item) {
        return !item.childLineItems.empty() || item.lineItemType == "GROUP";
    };
    // Which id-keyed walks have met an id; groups the breakdown walked, by object.
    std::unordered_map<std::string_view, unsigned char> seen;
    std::unordered_set<const vondi::LineItem*> walked{&group};
    struct Frame {
        const vondi::LineItem* item;
        unsigned char walks;
        std::size_t child = 0;
        std::size_t dependency = 0;
        std::optional<Found> weakest;
    };
    std::vector<Frame> stack;
    const auto enter = [&](const vondi::LineItem& item, unsigned char walks) {
        if (walks & kWarnings) {
            const auto& message = item.warningMessage;
            if (message && !vondi::trimWhitespace(*message).empty()) {
                subtree.warningMessages.push_back(lineItemDisplayName(item) + ": " +
                                                  std::string(vondi::trimWhitespace(*message)));
            }
        }
        stack.push_back({&item, walks, 0, 0, std::nullopt});
    };
    // The walks of these, among wanted, that have not met its id yet; marks them met.
    const auto firstMeetings = [&seen](const vondi::LineItem& item, unsigned char wanted) -> unsigned char {
        if (!wanted) return 0;
        unsigned char& met = seen[item.id];
        const unsigned char fresh = wanted & ~met;
        met |= fresh;
        return fresh;
    };
    seen[group.id] = kGrounding | kWarnings;
    enter(group, kBreakdown | kGrounding | kWarnings);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const vondi::LineItem& item = *top.item;
        if (top.child < item.childLineItems.size()) {
            const vondi::LineItemPtr& child = item.childLineItems[top.child++];
            if (!child) continue;
            unsigned char walks = 0;
            if (top.walks & kBreakdown) {
                if (!isGroupNode(*child)) {
                    subtree.costBreakdown[typeOf(child->lineItemType)] += child->cost().value_or(0);
                } else if (walked.insert(child.get()).second) {
                    walks |= kBreakdown;
                }
            }
            const unsigned char idWalks =
                (top.walks & kWarnings) | ((top.walks & kGrounding) && isLineItemCostableChild(child) ? kGrounding : 0);
            walks |= firstMeetings(*child, idWalks);
            if (walks) enter(*child, walks);
            continue;
        }
        if ((top.walks & kWarnings) && top.dependency < item.dependencyLineItems.size()) {
            const vondi::LineItemPtr& dependency = item.dependencyLineItems[top.dependency++];
            if (dependency && firstMeetings(*dependency, kWarnings)) enter(*dependency, kWarnings);
            continue;
        }
        std::optional<Found> yielded;
        if (top.walks & kGrounding) {
            yielded = std::move(top.weakest);
            if (!yielded) {
                if (auto own = resolveLineItemGrounding(item)) {
                    yielded = Found{std::move(*own), stack.size() > 1 ? &item : nullptr};
                }
            }
        }
        stack.pop_back();
        if (!stack.empty()) {
            if (yielded) keepWeaker(stack.back().weakest, std::move(yielded));
            continue;
        }
        if (yielded) {
            subtree.grounding = yielded->from ? yielded->summary.attributedTo(lineItemDisplayName(*yielded->from))
                                              : std::move(yielded->summary);
        }
    }
    return subtree;
}

std::optional<std::vector<std::pair<vondi::LineItemPtr, LineItemGroupSubtree>>> lineItemGroupSubtrees(
    const std::vector<vondi::LineItemPtr>& roots) {
    // One walk, children then dependencies as a group's own walk goes. With each item and id met
    // once, a group's own walk is the part of this one below it, met in the same order: a warning goes
    // to every group open above it and a leaf's cost to those above it through children only, each
    // summed in the order its own walk would; the grounding goes bottom up along costable children.
    // Groups nest a few levels: a chain deeper than this is left to the groups' own walks.
    constexpr std::size_t kMaxOpenGroups = 64;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::pair<vondi::LineItemPtr, LineItemGroupSubtree>> groups;
    std::unordered_set<const vondi::LineItem*> items;
    std::unordered_set<std::string_view> ids;
    ParsedTypes typeOf;
    struct Frame {
        const vondi::LineItemPtr* item;
        // The open groups a leaf child's cost counts for: from this one on (a dependency starts anew).
        std::size_t costFrom;
        // Its weakest yields its parent's grounding (a costable child, not a dependency).
        bool grounds;
        std::size_t group = kNone;
        std::size_t child = 0;
        std::size_t dependency = 0;
        std::optional<Found> weakest;
    };
    std::vector<std::size_t> open;
    std::vector<Frame> stack;
    const auto enter = [&](const vondi::LineItemPtr& slot, std::size_t costFrom, bool grounds) {
        const vondi::LineItem& item = *slot;
        if (!items.insert(&item).second || !ids.insert(item.id).second) return false;
        Frame frame{.item = &slot, .costFrom = costFrom, .grounds = grounds};
        if (item.isGroupItem()) {
            if (open.size() >= kMaxOpenGroups) return false;
            frame.group = groups.size();
            groups.emplace_back(slot, LineItemGroupSubtree{});
            open.push_back(frame.group);
        }
        if (const auto& message = item.warningMessage; message && !vondi::trimWhitespace(*message).empty()) {
            const std::string text = lineItemDisplayName(item) + ": " + std::string(vondi::trimWhitespace(*message));
            for (const std::size_t group : open) groups[group].second.warningMessages.push_back(text);
        }
        stack.push_back(std::move(frame));
        return true;
    };
    for (const auto& root : roots) {
        if (!root) continue;
        if (!enter(root, 0, false)) return std::nullopt;
        while (!stack.empty()) {
            Frame& top = stack.back();
            const vondi::LineItem& item = **top.item;
            if (top.child < item.childLineItems.size()) {
                const vondi::LineItemPtr& child = item.childLineItems[top.child++];
                if (!child) continue;
                const std::size_t costFrom = top.costFrom;
                if (child->childLineItems.empty() && child->lineItemType != "GROUP") {
                    const vondi::LineItemType type = typeOf(child->lineItemType);
                    const double cost = child->cost().value_or(0);
                    for (std::size_t i = costFrom; i < open.size(); ++i) groups[open[i]].second.costBreakdown[type] += cost;
                }
                if (!enter(child, costFrom, isLineItemCostableChild(child))) return std::nullopt;
                continue;
            }
            if (top.dependency < item.dependencyLineItems.size()) {
                const vondi::LineItemPtr& dependency = item.dependencyLineItems[top.dependency++];
                if (dependency && !enter(dependency, open.size(), false)) return std::nullopt;
                continue;
            }
            Frame done = std::move(top);
            stack.pop_back();
            std::optional<Found> yielded = std::move(done.weakest);
            const bool own = !yielded;
            if (own) {
                if (auto grounding = resolveLineItemGrounding(item)) yielded = Found{std::move(*grounding), &item};
            }
            if (done.group != kNone) {
                open.pop_back();
                // A group's own grounding stays unnamed; a descendant's is named after it.
                if (yielded) {
                    groups[done.group].second.grounding =
                        own ? yielded->summary : yielded->summary.attributedTo(lineItemDisplayName(*yielded->from));
                }
            }
            if (done.grounds && yielded) keepWeaker(stack.back().weakest, std::move(yielded));
        }
    }
    return groups;
}

std::string groundingTooltip(const LineItemGroundingSummary& summary) {
    std::string text = "Evidence: " + std::string(groundingLabel(summary.band));
    text += "\n" + axisDescription("Quantity", summary.quantity);
    text += "\n" + axisDescription("Cost", summary.cost);
    text += "\nEffective band: " + std::string(groundingLabel(summary.band));
    if (summary.attributedItem) text += "\nWeakest item: " + *summary.attributedItem;
    return text;
}

vondi::Argb lineItemGroundingColor(bool dark, LineItemGroundingBand band) {
    static constexpr vondi::Argb kLight[] = {0xFF176B3A, 0xFF0E5A82, 0xFF805600, 0xFF9A3412};
    static constexpr vondi::Argb kDark[] = {0xFF78D69A, 0xFF7FC4E8, 0xFFFFCB66, 0xFFFF9F7A};
    return (dark ? kDark : kLight)[static_cast<int>(band)];
}

vondi::Argb lineItemGroundingColor(const vondi::AppThemeData& theme, LineItemGroundingBand band) {
    return lineItemGroundingColor(theme.colorScheme.dark, band);
}

}  // namespace quillory
