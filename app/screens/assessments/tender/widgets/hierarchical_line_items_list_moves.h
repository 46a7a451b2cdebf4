#pragma once

// Restructuring the line-item tree: order keys, drag groups, the drop rules,
// candidate parents, and the save sequences of drops, moves and inserts. No
// widgets: the list runs the sequences and reacts to their end.
//
// Order keys come from the server and may be any 64-bit value: every key is
// computed with overflow checks, and a key that does not fit counts as no
// room, which renumbers the siblings.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillory {

class LineItemEditService;
class LineItemsApi;

using LineItems = std::vector<vondi::LineItemPtr>;

enum class _LineItemDropPosition { above, below };
enum class _LineItemDropIntent { above, makeChild, below };

struct _MoveTargetOption {
    vondi::LineItemPtr item;
    int depth = 0;
};

// The key between two neighbours; none when there is no room.
std::optional<std::int64_t> _orderKeyBetween(std::optional<std::int64_t> previous, std::optional<std::int64_t> next);
// The key after the last of the (display-sorted) siblings; none when it does not fit.
std::optional<std::int64_t> _nextOrderKey(const LineItems& siblings);
bool _hasNullOrderKeys(const LineItems& items);

// The parent id of an item of the tree (through children), or none for a root or a stranger.
std::optional<std::string> _parentIdOf(const LineItems& roots, const std::string& id);
// The display-sorted children of the parent; the roots for none or an empty id;
// empty when the parent is not in the tree.
LineItems _siblingsForParent(const LineItems& roots, const std::optional<std::string>& parentId);
// Selected items none of whose ancestors is selected, in depth-first tree order.
LineItems _rootSelectedItems(const LineItems& roots, const std::unordered_set<std::string>& ids);
void _collectSelfAndDescendantIds(const vondi::LineItem& item, std::unordered_set<std::string>& into);
std::unordered_set<std::string> _blockedTargetIdsForGroup(const LineItems& group);
std::vector<_MoveTargetOption> _availableMoveTargets(const LineItems& roots, const std::unordered_set<std::string>& ids);

// What the drop rules look at.
struct LineItemDropContext {
    const LineItems& roots;
    const std::vector<std::string>& selectedIds;
    bool readOnly = false;
};
LineItems _dragGroupFor(const LineItemDropContext& context, const vondi::LineItemPtr& item);
bool _canDropRelativeTo(const LineItemDropContext& context, const vondi::LineItemPtr& dragged,
                        const vondi::LineItem& target);
bool _canDropOnParent(const LineItemDropContext& context, const vondi::LineItemPtr& dragged,
                      const vondi::LineItem& target);
bool _canAcceptForIntent(const LineItemDropContext& context, const vondi::LineItemPtr& dragged,
                         const vondi::LineItem& target, _LineItemDropIntent intent);

// A before-or-after drop worked out: the new parent and the new sibling list.
struct RelativeDropPlan {
    std::optional<std::string> parentId;
    LineItems siblings;
};
std::optional<RelativeDropPlan> planRelativeDrop(const LineItems& roots, const LineItems& group,
                                                 const vondi::LineItem& target, _LineItemDropPosition position);

// The save sequences. Each sends its batch edits one after another, changes
// the items in place as it goes, and ends at the first failure.
using LineItemEdits = std::shared_ptr<LineItemEditService>;

engine::Future<void> _saveSiblingOrderKeys(LineItemEdits service, LineItems list);
engine::Future<void> _setParentForDrop(LineItemEdits service, LineItems roots, vondi::LineItemPtr item,
                                       std::optional<std::string> parentId);
engine::Future<void> _moveItemToSiblingPosition(LineItemEdits service, LineItems roots,
                                                std::optional<std::string> parentId, vondi::LineItemPtr item,
                                                LineItems siblings);
engine::Future<void> _moveGroupToSiblingPositions(LineItemEdits service, LineItems roots,
                                                  std::optional<std::string> parentId, LineItems group,
                                                  LineItems siblings);
// The drop of a group (one item or several) before or after the target;
// moved stays false when the target is gone and nothing was sent.
engine::Future<void> dropGroupRelativeTo(LineItemEdits service, LineItems roots, LineItems group,
                                         vondi::LineItemPtr target, _LineItemDropPosition position,
                                         std::shared_ptr<bool> moved);
engine::Future<void> _moveItemsToParent(LineItemEdits service, LineItems items, vondi::LineItemPtr target);
// Runs the work outliving its caller; completes with its failure, or with none.
engine::Future<std::exception_ptr> failureOfOutliving(engine::Future<void> work);

struct LineItemInsert {
    std::string assessmentId;
    bool readOnly = false;
    vondi::LineItemPtr anchor;
    bool below = false;
    bool child = false;
};
// The body of the create request for an empty item under parentId with that key.
vondi::Json insertedLineItemBody(const std::string& assessmentId, const std::optional<std::string>& parentId,
                                 std::int64_t key);
// Creates an empty item beside or under the anchor; fails with a state error
// when it cannot go there (nothing sent).
engine::Future<vondi::LineItemPtr> _insertTableItem(LineItemEdits service, std::shared_ptr<LineItemsApi> api,
                                                    LineItems roots, LineItemInsert insert);

}  // namespace quillory
