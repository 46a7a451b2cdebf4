#pragma once

// Level-by-level expanding and collapsing of any forest (the tree list's
// line items, the outline rail's groups). A parent is a node with children;
// the roots are at depth 0. It keeps a reference to the caller's roots and
// never copies the forest; each call walks it afresh, with its own stack, so
// the roots must outlive it.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quillory {

using ExpandedIds = std::unordered_set<std::string>;

template <typename T>
class TreeExpandLevels {
public:
    using ChildrenOf = std::function<const std::vector<T>&(const T&)>;
    using IdOf = std::function<const std::string&(const T&)>;

    TreeExpandLevels(const std::vector<T>& roots, ChildrenOf childrenOf, IdOf idOf)
        : roots_(roots), childrenOf_(std::move(childrenOf)), idOf_(std::move(idOf)) {}

    // One more than the deepest parent's depth; 0 when no node has children.
    int maxLevel() const {
        int level = 0;
        eachParent([&](const T&, int depth) { level = std::max(level, depth + 1); });
        return level;
    }

    // The ids of the parents at depth, in pre-order.
    std::vector<std::string> parentIdsAtDepth(int depth) const {
        std::vector<std::string> ids;
        eachParent([&](const T& node, int at) {
            if (at == depth) ids.push_back(idOf_(node));
        });
        return ids;
    }

    // Every parent's id, by depth, then in pre-order.
    std::vector<std::string> allParentIds() const {
        std::vector<std::vector<std::string>> byDepth;
        eachParent([&](const T& node, int depth) {
            if (static_cast<std::size_t>(depth) >= byDepth.size()) byDepth.resize(depth + 1);
            byDepth[depth].push_back(idOf_(node));
        });
        std::vector<std::string> ids;
        for (auto& level : byDepth) std::move(level.begin(), level.end(), std::back_inserter(ids));
        return ids;
    }

    // How many levels are fully open from the top: the shallowest depth with
    // a parent not in expanded, else maxLevel().
    int currentLevel(const ExpandedIds& expanded) const {
        int level = 0;
        int shallowestClosed = -1;
        eachParent([&](const T& node, int depth) {
            level = std::max(level, depth + 1);
            if ((shallowestClosed < 0 || depth < shallowestClosed) && !expanded.contains(idOf_(node))) {
                shallowestClosed = depth;
            }
        });
        return shallowestClosed < 0 ? level : shallowestClosed;
    }

    // The greatest depth of a parent in expanded (whatever its ancestors); -1 for none.
    int deepestExpandedDepth(const ExpandedIds& expanded) const {
        int deepest = -1;
        eachParent([&](const T& node, int depth) {
            if (depth > deepest && expanded.contains(idOf_(node))) deepest = depth;
        });
        return deepest;
    }

    // Every parent at the current level (those open already included), or
    // nothing when all levels are open.
    std::vector<std::string> idsToExpandOneLevel(const ExpandedIds& expanded) const {
        const int level = currentLevel(expanded);
        return level < maxLevel() ? parentIdsAtDepth(level) : std::vector<std::string>();
    }

    // Every parent at the deepest expanded depth (closed ones included), or nothing.
    std::vector<std::string> idsToCollapseOneLevel(const ExpandedIds& expanded) const {
        const int deepest = deepestExpandedDepth(expanded);
        return deepest >= 0 ? parentIdsAtDepth(deepest) : std::vector<std::string>();
    }

private:
    // Calls visit(parent, depth) for every parent in pre-order.
    template <typename Visit>
    void eachParent(Visit&& visit) const {
        struct Level {
            const std::vector<T>* nodes;
            std::size_t next;
        };
        std::vector<Level> levels{{&roots_, 0}};
        // The child lists open along the path: a node listed again below
        // itself has the very same list, and is not opened a second time.
        std::unordered_set<const std::vector<T>*> open;
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == level.nodes->size()) {
                open.erase(level.nodes);
                levels.pop_back();
                continue;
            }
            const T& node = (*level.nodes)[level.next++];
            const std::vector<T>& children = childrenOf_(node);
            if (children.empty() || open.contains(&children)) continue;
            visit(node, static_cast<int>(levels.size()) - 1);
            open.insert(&children);
            levels.push_back({&children, 0});
        }
    }

    const std::vector<T>& roots_;
    ChildrenOf childrenOf_;
    IdOf idOf_;
};

}  // namespace quillory
