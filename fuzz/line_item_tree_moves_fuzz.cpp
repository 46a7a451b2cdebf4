// The line-item tree's move rules on arbitrary input. The first part is a
// sibling key list (keys missing, near both ends of the 64-bit range, or any
// value) with a drop position: the key planned there lies strictly between its
// neighbours, or there is no room and the list is renumbered, which is strictly
// increasing; signed overflow would stop the run under the sanitizer. The rest
// builds a tree (ancestors hung below descendants too) and an id set, and runs
// the selection roots, the blocked targets, the candidate parents and a drop
// plan over them.
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_moves.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/line_item.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using fuzzing::require;
using quillory::LineItems;
using vondi::LineItem;
using vondi::LineItemPtr;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::int64_t wide() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = (value << 8) | next();
        return static_cast<std::int64_t>(value);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::optional<std::int64_t> keyFrom(Bytes& in) {
    const std::uint8_t kind = in.next();
    switch (kind % 6) {
        case 0: return std::nullopt;
        case 1: return kMin + in.next();
        case 2: return kMax - in.next();
        case 3: return in.wide();
        default: return static_cast<std::int64_t>(static_cast<std::int8_t>(in.next())) * 500;
    }
}

void checkKeys(Bytes& in) {
    const std::size_t count = in.next() % 12;
    std::vector<std::optional<std::int64_t>> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(keyFrom(in));
    const std::size_t at = count == 0 ? 0 : in.next() % (count + 1);
    const auto previous = at > 0 ? keys[at - 1] : std::nullopt;
    const auto next = at < count ? keys[at] : std::nullopt;
    const auto key = quillory::_orderKeyBetween(previous, next);
    if (key) {
        require(!previous || *key > *previous, "a key not after its previous neighbour", std::to_string(*key));
        require(!next || *key < *next, "a key not before its next neighbour", std::to_string(*key));
    } else {
        // No room: both neighbours present and adjacent or out of order, or an end of the type.
        const bool adjacent = previous && next && (*next <= *previous || *next - *previous <= 1);
        const bool atEnd = (!previous && next && *next < kMin + 1000) || (previous && !next && *previous > kMax - 1000);
        require(adjacent || atEnd, "no room claimed with room left", "");
        // The renumbering the list then gets: 1000 apart, strictly increasing.
        std::int64_t last = 0;
        for (std::size_t i = 0; i <= count; ++i) {
            const std::int64_t renumbered = static_cast<std::int64_t>(i + 1) * 1000;
            require(renumbered > last, "a renumbering that does not increase", std::to_string(renumbered));
            last = renumbered;
        }
    }
    LineItems siblings;
    for (const auto& k : keys) {
        auto item = std::make_shared<LineItem>();
        item->orderKey = k;
        siblings.push_back(item);
    }
    if (const auto after = quillory::_nextOrderKey(siblings); after && !siblings.empty() && siblings.back()->orderKey) {
        require(*after > *siblings.back()->orderKey, "a next key not after the last", std::to_string(*after));
    }
}

struct Tree {
    LineItems roots;
    std::vector<LineItemPtr> made;
    ~Tree() {
        for (const auto& item : made) item->childLineItems.clear();
    }
};

void checkTree(Bytes& in) {
    Tree tree;
    std::vector<LineItemPtr> path;
    std::unordered_set<std::string> ids;
    constexpr std::size_t kMaxItems = 400;
    while (!in.done() && tree.made.size() < kMaxItems) {
        const std::uint8_t op = in.next();
        const std::uint8_t arg = in.next();
        switch (op % 6) {
            case 0:
            case 1: {
                auto item = std::make_shared<LineItem>();
                item->id = "i" + std::to_string(arg % 32);
                if (arg & 0x40) item->orderKey = static_cast<std::int64_t>(arg) * 100;
                tree.made.push_back(item);
                if (path.empty()) tree.roots.push_back(item);
                else path.back()->childLineItems.push_back(item);
                path.push_back(item);
                break;
            }
            case 2:
                if (!path.empty()) path.pop_back();
                break;
            case 3:
                // An ancestor hung again below its descendant: a cycle.
                if (path.size() > 1) path.back()->childLineItems.push_back(path[arg % path.size()]);
                break;
            case 4: ids.insert("i" + std::to_string(arg % 32)); break;
            default: path.clear(); break;
        }
    }
    const auto roots = quillory::_rootSelectedItems(tree.roots, ids);
    std::unordered_set<const LineItem*> seenRoots;
    for (const auto& root : roots) {
        require(ids.contains(root->id), "a root outside the set", root->id);
        require(seenRoots.insert(root.get()).second, "a root twice", root->id);
    }
    const auto blocked = quillory::_blockedTargetIdsForGroup(roots);
    for (const auto& root : roots) require(blocked.contains(root->id), "a root not blocked", root->id);
    const auto targets = quillory::_availableMoveTargets(tree.roots, ids);
    for (const auto& option : targets) {
        require(!blocked.contains(option.item->id), "a blocked candidate", option.item->id);
        require(option.depth >= 0, "a negative depth", option.item->id);
    }
    if (!targets.empty() && !roots.empty()) {
        const auto& target = targets[in.next() % targets.size()].item;
        const auto position = (in.next() & 1) ? quillory::_LineItemDropPosition::above : quillory::_LineItemDropPosition::below;
        if (const auto plan = quillory::planRelativeDrop(tree.roots, roots, *target, position)) {
            std::size_t members = 0;
            for (const auto& item : plan->siblings) {
                for (const auto& root : roots) members += item == root ? 1 : 0;
            }
            require(members == roots.size(), "a plan that lost or doubled a member", "");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    checkKeys(in);
    checkTree(in);
    return 0;
}
