#include "app/screens/assessments/widgets/line_items/line_item_outline.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace quillory {

using vondi::LineItem;
using vondi::LineItemPtr;

namespace {

// One step of a UTF-8 text as a key that orders like UTF-16 code units: a
// character from U+E000 to U+FFFF sorts after every supplementary character
// (whose first unit is a surrogate), and a byte that starts no valid
// sequence becomes a lone low surrogate of its own, so any bytes order.
std::uint32_t nextUtf16OrderKey(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const auto invalid = [&] {
        ++i;
        return 0xDC00u + lead;
    };
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    std::uint32_t cp = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07u, least = 0x10000;
    } else {
        return invalid();
    }
    if (i + length > text.size()) return invalid();
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return invalid();
        cp = (cp << 6) | (next & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid();
    i += length;
    return cp >= 0xE000 && cp <= 0xFFFF ? cp + 0x110000 : cp;
}

int compareUtf16(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at < common && a[at] == b[at]) ++at;
    // Where the first differing bytes are both ASCII, everything before them
    // reads the same in both texts and the bytes decide.
    const bool asciiA = at == a.size() || static_cast<unsigned char>(a[at]) < 0x80;
    const bool asciiB = at == b.size() || static_cast<unsigned char>(b[at]) < 0x80;
    if (asciiA && asciiB) {
        if (at == a.size()) return at == b.size() ? 0 : -1;
        if (at == b.size()) return 1;
        return static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]) ? -1 : 1;
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t x = nextUtf16OrderKey(a, i);
        const std::uint32_t y = nextUtf16OrderKey(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

bool isGroup(const LineItem& item) { return item.lineItemType == "GROUP"; }

bool carriesWarning(const LineItem& item) {
    return item.warningMessage && !vondi::trimWhitespace(*item.warningMessage).empty();
}

// Visits item and everything reached from it, children before dependencies,
// each id once, in the order a recursive walk would; stops when visit
// returns false.
// A stack that lives on the call's frame until it outgrows kInline entries.
template <typename T, std::size_t kInline>
class InlineStack {
public:
    bool empty() const { return size_ == 0; }
    void push(T value) {
        if (size_ < kInline) {
            inline_[size_] = value;
        } else {
            spilled_.push_back(value);
        }
        ++size_;
    }
    T pop() {
        --size_;
        if (size_ < kInline) return inline_[size_];
        T value = spilled_.back();
        spilled_.pop_back();
        return value;
    }
    // Whether value is among the entries, newest last.
    bool contains(const T& value) const {
        const std::size_t held = std::min(size_, kInline);
        return std::find(inline_.begin(), inline_.begin() + held, value) != inline_.begin() + held ||
               std::find(spilled_.begin(), spilled_.end(), value) != spilled_.end();
    }
    std::size_t size() const { return size_; }

private:
    std::array<T, kInline> inline_{};
    std::vector<T> spilled_;
    std::size_t size_ = 0;
};

// Visits item and everything reached from it, children before dependencies,
// each id once, in the order a recursive walk would; stops when visit
// returns false.
template <typename Visit>
void walkOncePerId(const LineItem& item, Visit&& visit) {
    // Most walks meet a handful of ids: they are searched in a list until it grows.
    constexpr std::size_t kListed = 32;
    InlineStack<std::string_view, kListed> listed;
    std::unordered_set<std::string_view> hashed;
    const auto firstVisit = [&](std::string_view id) {
        if (hashed.empty()) {
            if (listed.contains(id)) return false;
            if (listed.size() < kListed) {
                listed.push(id);
                return true;
            }
            while (!listed.empty()) hashed.insert(listed.pop());
        }
        return hashed.insert(id).second;
    };
    InlineStack<const LineItem*, 16> stack;
    stack.push(&item);
    while (!stack.empty()) {
        const LineItem* next = stack.pop();
        if (!firstVisit(next->id)) continue;
        if (!visit(*next)) return;
        for (auto it = next->dependencyLineItems.rbegin(); it != next->dependencyLineItems.rend(); ++it) {
            if (*it) stack.push(it->get());
        }
        for (auto it = next->childLineItems.rbegin(); it != next->childLineItems.rend(); ++it) {
            if (*it) stack.push(it->get());
        }
    }
}

}  // namespace

namespace {

// What the display order reads of an item, gathered once per item so that a
// sort compares small records rather than reaching into large ones.
struct DisplayKey {
    std::optional<std::int64_t> orderKey;
    std::optional<std::int64_t> createdAt;  // the moment, whether read as UTC or local
    std::string_view id;
};

DisplayKey displayKeyOf(const LineItem& item) {
    return {item.orderKey, item.createdAt ? std::optional(item.createdAt->microsecondsSinceEpoch()) : std::nullopt,
            item.id};
}

int compareDisplayKeys(const DisplayKey& a, const DisplayKey& b) {
    if (a.orderKey != b.orderKey) {
        if (!a.orderKey) return 1;
        if (!b.orderKey) return -1;
        return *a.orderKey < *b.orderKey ? -1 : 1;
    }
    if (a.createdAt != b.createdAt) {
        if (!a.createdAt) return 1;
        if (!b.createdAt) return -1;
        return *a.createdAt < *b.createdAt ? -1 : 1;
    }
    return compareUtf16(a.id, b.id);
}

}  // namespace

int compareLineItemsForDisplay(const LineItem& a, const LineItem& b) {
    return compareDisplayKeys(displayKeyOf(a), displayKeyOf(b));
}

namespace {

struct DisplayEntry {
    DisplayKey key;
    const LineItemPtr* item;
};

bool entryBefore(const DisplayEntry& a, const DisplayEntry& b) {
    const bool aNull = !*a.item;
    const bool bNull = !*b.item;
    if (aNull || bNull) return !aNull && bNull;
    return compareDisplayKeys(a.key, b.key) < 0;
}

// The entries of items in display order, as pointers into the list, into order.
void displayOrder(const std::vector<LineItemPtr>& items, std::vector<DisplayEntry>& entries,
                  std::vector<const LineItemPtr*>& order) {
    entries.clear();
    entries.reserve(items.size());
    for (const LineItemPtr& item : items) entries.push_back({item ? displayKeyOf(*item) : DisplayKey{}, &item});
    // Replies mostly list siblings in order already: then nothing moves.
    if (!std::is_sorted(entries.begin(), entries.end(), entryBefore)) {
        std::sort(entries.begin(), entries.end(), entryBefore);
    }
    order.clear();
    order.reserve(items.size());
    for (const DisplayEntry& entry : entries) order.push_back(entry.item);
}

std::vector<const LineItemPtr*> displayOrder(const std::vector<LineItemPtr>& items) {
    std::vector<DisplayEntry> entries;
    std::vector<const LineItemPtr*> order;
    displayOrder(items, entries, order);
    return order;
}

}  // namespace

struct LineItemDisplayOrder::Buffers {
    std::vector<DisplayEntry> entries;
    std::vector<const LineItemPtr*> order;
};

LineItemDisplayOrder::LineItemDisplayOrder() : buffers_(std::make_unique<Buffers>()) {}
LineItemDisplayOrder::~LineItemDisplayOrder() = default;

const std::vector<const LineItemPtr*>& LineItemDisplayOrder::of(const std::vector<LineItemPtr>& items) {
    displayOrder(items, buffers_->entries, buffers_->order);
    return buffers_->order;
}

std::vector<LineItemPtr> sortLineItemsForDisplay(const std::vector<LineItemPtr>& items) {
    std::vector<LineItemPtr> sorted;
    sorted.reserve(items.size());
    for (const LineItemPtr* item : displayOrder(items)) sorted.push_back(*item);
    return sorted;
}

TreeExpandLevels<LineItemPtr> lineItemTreeLevels(const std::vector<LineItemPtr>& roots) {
    static const std::vector<LineItemPtr> none;
    static const std::string noId;
    return TreeExpandLevels<LineItemPtr>(
        roots, [](const LineItemPtr& item) -> const std::vector<LineItemPtr>& { return item ? item->childLineItems : none; },
        [](const LineItemPtr& item) -> const std::string& { return item ? item->id : noId; });
}

TreeExpandLevels<LineItemOutlineNode> outlineTreeLevels(const std::vector<LineItemOutlineNode>& roots) {
    return TreeExpandLevels<LineItemOutlineNode>(
        roots, [](const LineItemOutlineNode& node) -> const std::vector<LineItemOutlineNode>& { return node.children(); },
        [](const LineItemOutlineNode& node) -> const std::string& { return node.id(); });
}

const std::string& lineItemDisplayName(const LineItem& item) {
    if (item.name && !item.name->empty()) return *item.name;
    if (item.description && !item.description->empty()) return *item.description;
    return item.id;
}

bool lineItemHasWarningRecursive(const LineItem& item) {
    if (carriesWarning(item)) return true;
    if (item.childLineItems.empty() && item.dependencyLineItems.empty()) return false;
    bool found = false;
    walkOncePerId(item, [&](const LineItem& visited) {
        found = carriesWarning(visited);
        return !found;
    });
    return found;
}

std::vector<std::string> lineItemWarningMessagesRecursive(const LineItem& item) {
    std::vector<std::string> messages;
    walkOncePerId(item, [&](const LineItem& visited) {
        if (carriesWarning(visited)) {
            messages.push_back(lineItemDisplayName(visited) + ": " +
                               std::string(vondi::trimWhitespace(*visited.warningMessage)));
        }
        return true;
    });
    return messages;
}

bool isLineItemCostableChild(const LineItemPtr& child) { return child && child->lineItemType != "PRODUCT"; }

std::vector<LineItemPtr> lineItemCostableChildren(const LineItem& item) {
    std::vector<LineItemPtr> costable;
    for (const LineItemPtr& child : item.childLineItems) {
        if (isLineItemCostableChild(child)) costable.push_back(child);
    }
    return costable;
}

std::vector<LineItemOutlineNode> buildLineItemOutline(const std::vector<LineItemPtr>& roots) {
    // A walk over one item's children in display order. A group's own walk
    // puts its non-group children into the group's items; a walk below a
    // non-group item only looks for groups to lift.
    struct Walk {
        std::vector<const LineItemPtr*> children;
        std::size_t next = 0;
        bool ownsGroup = false;
    };
    std::vector<LineItemOutlineNode> outline;
    std::vector<LineItemOutlineNode> open;  // the groups being built, innermost last
    std::vector<Walk> walks;
    walks.push_back({displayOrder(roots)});

    const auto close = [&] {
        LineItemOutlineNode node = std::move(open.back());
        open.pop_back();
        const std::optional<double> cost = node.item_->cost();
        node.total_ = cost.value_or(0.0);
        if (open.empty()) {
            outline.push_back(std::move(node));
            return;
        }
        LineItemOutlineNode& parent = open.back();
        parent.items_.insert(parent.items_.end(), node.items_.begin(), node.items_.end());
        parent.warningCount_ += node.warningCount_;
        parent.children_.push_back(std::move(node));
    };

    while (!walks.empty()) {
        Walk& walk = walks.back();
        if (walk.next == walk.children.size()) {
            const bool ownsGroup = walk.ownsGroup;
            walks.pop_back();
            if (ownsGroup) close();
            continue;
        }
        const LineItemPtr& child = *walk.children[walk.next++];
        if (!child) continue;
        if (isGroup(*child)) {
            LineItemOutlineNode node;
            node.id_ = child->id;
            node.label_ = lineItemDisplayName(*child);
            node.item_ = child.get();
            open.push_back(std::move(node));
            walks.push_back({displayOrder(child->childLineItems), 0, true});
            continue;
        }
        if (walk.ownsGroup) {
            LineItemOutlineNode& group = open.back();
            group.items_.push_back(child.get());
            if (lineItemHasWarningRecursive(*child)) ++group.warningCount_;
        }
        if (!child->childLineItems.empty()) walks.push_back({displayOrder(child->childLineItems)});
    }
    return outline;
}

LineItemOutlineNode LineItemOutlineNode::detached(std::string id, std::string label,
                                                  std::vector<const vondi::LineItem*> items, double total,
                                                  std::size_t warningCount) {
    LineItemOutlineNode node;
    node.id_ = std::move(id);
    node.label_ = std::move(label);
    node.items_ = std::move(items);
    node.total_ = total;
    node.warningCount_ = warningCount;
    return node;
}

std::vector<const LineItemOutlineNode*> flattenLineItemOutline(const std::vector<LineItemOutlineNode>& nodes) {
    std::vector<const LineItemOutlineNode*> flat;
    std::vector<const LineItemOutlineNode*> stack;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) stack.push_back(&*it);
    while (!stack.empty()) {
        const LineItemOutlineNode* node = stack.back();
        stack.pop_back();
        flat.push_back(node);
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it) stack.push_back(&*it);
    }
    return flat;
}

std::optional<std::unordered_set<std::string>> outlineAncestorIds(const std::vector<LineItemOutlineNode>& nodes,
                                                                  const std::string& targetId) {
    // Each level's list with the next sibling to look at; the path is the
    // nodes whose children are being searched.
    struct Level {
        const std::vector<LineItemOutlineNode>* nodes;
        std::size_t next = 0;
    };
    std::vector<Level> levels{{&nodes}};
    std::vector<const std::string*> path;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.nodes->size()) {
            levels.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        const LineItemOutlineNode& node = (*level.nodes)[level.next++];
        if (node.id() == targetId) {
            std::unordered_set<std::string> ancestors;
            for (const std::string* id : path) ancestors.insert(*id);
            return ancestors;
        }
        if (node.hasChildren()) {
            path.push_back(&node.id());
            levels.push_back({&node.children()});
        }
    }
    return std::nullopt;
}

}  // namespace quillory
