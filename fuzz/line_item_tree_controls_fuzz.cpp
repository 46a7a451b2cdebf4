// Line-item trees built from arbitrary bytes through the tree controls' rules
// and the tab's search. The first bytes are the query (any bytes, malformed
// UTF-8 included) and the bar's flags; the rest is a stream of operations on
// a cursor: add a child or a dependency below it with a name and a tag text
// of raw bytes or known tag words, step up, list one of its own ancestors
// below it again, start a new root, or open ids. Ids come from a small
// alphabet, so they repeat. Nothing may crash or loop; the counts, the kept
// items and the levels keep their rules.
#include "app/screens/assessments/tender/line_items_search.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls_rules.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using fuzzing::require;
using quillory::HierarchicalLineItemsListState;
using vondi::LineItem;
using vondi::LineItemPtr;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::string text(std::size_t most) {
        std::string out;
        const std::size_t length = next() % (most + 1);
        for (std::size_t i = 0; i < length && !done(); ++i) out.push_back(char(next()));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr std::size_t kMaxItems = 400;

// Words that map to work categories (two to one of them), to plain tags, or to nothing.
const char* const kTagWords[] = {"carpentry", "framing", "Electrical", "sparky", "roof_ing", "urgent",
                                 "  ", ",", "soq", "Plumbing", "\xc3\x28", "gas fitting"};

std::string idFrom(std::uint8_t byte) { return "i" + std::to_string(byte % 20); }

LineItemPtr makeItem(Bytes& bytes, std::vector<LineItemPtr>& made) {
    auto item = std::make_shared<LineItem>();
    item->id = idFrom(bytes.next());
    const std::uint8_t traits = bytes.next();
    if (traits & 1) item->name = bytes.text(12);
    if (traits & 2) {
        std::string tags;
        for (int i = 0, n = traits >> 5; i < n; ++i) {
            const std::uint8_t pick = bytes.next();
            tags += (pick & 0x80) ? bytes.text(6) : std::string(kTagWords[pick % std::size(kTagWords)]);
            tags += (pick & 0x40) ? ", " : " ";
        }
        item->tags = tags;
    }
    if (traits & 4) item->storedCost = double(bytes.next()) - 40;
    if (traits & 8) item->costBeforeMargin = double(bytes.next());
    made.push_back(item);
    return item;
}

struct Tree {
    std::vector<LineItemPtr> roots;
    std::vector<LineItemPtr> made;
    ~Tree() {
        // Cut the links an ancestor listed below its descendant holds.
        for (const LineItemPtr& item : made) {
            item->childLineItems.clear();
            item->dependencyLineItems.clear();
        }
    }
};

// Each object reached through children (and dependencies when asked) once.
template <typename Visit>
void walk(const std::vector<LineItemPtr>& roots, bool withDependencies, Visit&& visit) {
    std::vector<const LineItem*> stack;
    for (const auto& root : roots) {
        if (root) stack.push_back(root.get());
    }
    std::unordered_set<const LineItem*> seen;
    while (!stack.empty()) {
        const LineItem* item = stack.back();
        stack.pop_back();
        if (!seen.insert(item).second) continue;
        visit(*item);
        for (const auto& child : item->childLineItems) {
            if (child) stack.push_back(child.get());
        }
        if (withDependencies) {
            for (const auto& dependency : item->dependencyLineItems) {
                if (dependency) stack.push_back(dependency.get());
            }
        }
    }
}

void checkTags(const Tree& tree) {
    const auto tags = quillory::presentLineItemTags(tree.roots);
    const auto counts = quillory::countLineItemTags(tree.roots);
    const int all = quillory::countAllLineItems(tree.roots);
    int distinct = 0;
    walk(tree.roots, true, [&distinct](const LineItem&) { ++distinct; });
    require(all == distinct, "the item count differs from the distinct items", std::to_string(all));
    std::set<std::string> keys;
    for (const auto& tag : tags) {
        require(keys.insert(tag.key).second, "a tag listed twice", tag.key);
        const auto count = counts.find(tag.key);
        require(count != counts.end() && count->second >= 1, "a present tag without a count", tag.key);
    }
    for (const auto& [key, count] : counts) {
        require(keys.contains(key), "a counted tag not present", key);
        require(count <= all, "a tag counted more often than there are items", key);
    }
}

void checkSearch(const Tree& tree, const std::string& rawQuery) {
    const std::string query = vondi::lowerCaseForMatching(rawQuery);
    const auto kept = quillory::filterLineItemsBySearch(tree.roots, query);
    if (query.empty()) {
        require(kept == tree.roots, "an empty query changed the tree", "");
        return;
    }
    // A kept item that does not match stands for its matching descendants: it keeps some children.
    std::vector<const LineItem*> stack;
    for (const auto& item : kept) stack.push_back(item.get());
    std::unordered_set<const LineItem*> seen;
    while (!stack.empty()) {
        const LineItem* item = stack.back();
        stack.pop_back();
        require(item != nullptr, "kept a missing item", "");
        if (!seen.insert(item).second || quillory::lineItemSearchMatches(*item, query)) continue;
        require(!item->childLineItems.empty(), "kept an item that neither matches nor holds a match", item->id);
        for (const auto& child : item->childLineItems) stack.push_back(child.get());
    }
}

void checkLevels(const Tree& tree, HierarchicalLineItemsListState& state) {
    auto levels = quillory::lineItemExpandLevels(tree.roots, state.expandedParentIds);
    require(levels.current >= 0 && levels.current <= levels.max, "a level out of range",
            std::to_string(levels.current) + "/" + std::to_string(levels.max));
    // One level at a time reaches the top within max steps.
    for (int step = 0; step <= levels.max + 1; ++step) {
        const int before = levels.current;
        const bool expandable = levels.canExpand();
        const bool changed = quillory::expandOneLineItemLevel(tree.roots, state);
        require(changed == expandable, "expanding a level disagrees with its flag", std::to_string(before));
        levels = quillory::lineItemExpandLevels(tree.roots, state.expandedParentIds);
        if (!changed) break;
        require(levels.current > before, "expanding a level did not raise it", std::to_string(before));
    }
    require(!levels.canExpand(), "levels still closed after expanding each", std::to_string(levels.current));
    // One level at a time closes every parent within max steps; dependency lists stay.
    const auto dependencies = state.expandedDependencyIds;
    for (int step = 0; step <= levels.max + 1; ++step) {
        const int before = levels.deepestExpanded;
        const bool collapsible = levels.canCollapse();
        const bool changed = quillory::collapseOneLineItemLevel(tree.roots, state);
        require(changed == collapsible, "collapsing a level disagrees with its flag", std::to_string(before));
        levels = quillory::lineItemExpandLevels(tree.roots, state.expandedParentIds);
        if (!changed) break;
        require(levels.deepestExpanded < before, "collapsing a level did not lower it", std::to_string(before));
    }
    require(!levels.canCollapse(), "a parent still open after collapsing each", std::to_string(levels.deepestExpanded));
    require(state.expandedDependencyIds == dependencies, "collapsing a level closed a dependency list", "");

    quillory::expandAllLineItems(tree.roots, state);
    levels = quillory::lineItemExpandLevels(tree.roots, state.expandedParentIds);
    require(levels.current == levels.max, "expand all left a level closed", std::to_string(levels.current));
    walk(tree.roots, true, [&state](const LineItem& item) {
        require(item.dependencyLineItems.empty() || state.expandedDependencyIds.contains(item.id),
                "expand all left a dependency list closed", item.id);
    });
    quillory::collapseAllLineItems(state);
    require(state.expandedParentIds.empty() && state.expandedDependencyIds.empty(), "collapse all left one open", "");
}

void checkMenu(const Tree& tree, std::uint8_t flags, const HierarchicalLineItemsListState& state) {
    quillory::LineItemControlsBarInputs in;
    in.warningsOffered = flags & 1;
    in.levelsOffered = flags & 2;
    in.reviewOffered = flags & 4;
    in.moneyOffered = flags & 8;
    in.displayModeOffered = flags & 16;
    in.addItemOffered = flags & 32;
    in.showMarkup = flags & 64;
    in.showPreMarginCost = !(flags & 128);
    in.tagsOffered = quillory::anyLineItemTag(tree.roots);
    in.selectedTagCount = std::min<std::size_t>(quillory::presentLineItemTags(tree.roots).size(), flags % 3);
    in.levels = quillory::lineItemExpandLevels(tree.roots, state.expandedParentIds);
    const auto rows = quillory::lineItemControlsMenuRows(in);
    require(rows.empty() || !rows.front().dividerBefore, "the menu opens with a divider", "");
    require(quillory::lineItemOptionsCount(in) >= 0, "a negative options count", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const std::string query = bytes.text(24);
    const std::uint8_t flags = bytes.next();
    HierarchicalLineItemsListState state;
    Tree tree;
    std::vector<LineItemPtr> cursor;
    // An item's own cost sums its children's, so the totals take trees without cycles, as decoded ones are.
    bool cyclic = false;
    const auto below = [&](bool dependency, const LineItemPtr& item) {
        if (cursor.empty()) {
            tree.roots.push_back(item);
        } else {
            (dependency ? cursor.back()->dependencyLineItems : cursor.back()->childLineItems).push_back(item);
        }
    };
    while (!bytes.done() && tree.made.size() < kMaxItems) {
        const std::uint8_t op = bytes.next();
        switch (op % 7) {
            case 0:
            case 1: {
                const LineItemPtr item = makeItem(bytes, tree.made);
                below(op % 7 == 1, item);
                cursor.push_back(item);
                break;
            }
            case 2:
                if (!cursor.empty()) cursor.pop_back();
                break;
            case 3:
                if (!cursor.empty()) {
                    below((op >> 4) & 1, cursor[bytes.next() % cursor.size()]);
                    cyclic = true;
                }
                break;
            case 4: cursor.clear(); break;
            case 5: state.expandedParentIds.insert(idFrom(bytes.next())); break;
            case 6: state.expandedDependencyIds.insert(idFrom(bytes.next())); break;
        }
    }
    checkTags(tree);
    checkSearch(tree, query);
    if (!cyclic) {
        (void)quillory::lineItemsTotalCost(tree.roots);
        (void)quillory::lineItemsCostBeforeMargin(tree.roots);
    }
    checkMenu(tree, flags, state);
    checkLevels(tree, state);
    return 0;
}
