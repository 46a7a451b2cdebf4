#pragma once

// What the to-do items section computes from the items it loaded: selection
// keys, the sheet and layer grouping of a check, the covered refs of a
// selection, the figure line, and the measurement ref an item points at.
// No GTK here; the widgets and the sheet actions live in todo_sheet_actions_views.

#include "app/models/assessment_todo.h"
#include "app/screens/assessments/widgets/todo_list_parts.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
struct MeasurementRef;
}

namespace quillory {

// The ref, else the id, else the label.
std::string todoItemSelectionKey(const TodoItem& item);

// Only file id, page number and annotation id are set: the first mark id, else
// the item's own id for a mark, else empty. None without a file.
std::optional<vondi::MeasurementRef> todoItemMeasurement(const TodoItem& item);
// The marks to highlight: every mark id, else the ref's annotation id, else none.
std::set<std::string> todoItemHighlights(const TodoItem& item, const vondi::MeasurementRef& ref);

// Value with unit, then cost, joined by " · "; empty when neither exists.
std::string todoItemFigure(const TodoItem& item, std::string_view currencySymbol);

// "Items", or "Items · 20 of 45 shown · 3 decided".
std::string todoItemsHeading(std::size_t loaded, std::int64_t total, std::int64_t decided);
// "<label> (<count>)" with " · <d> decided" when some are decided.
std::string todoItemsGroupTitle(std::string_view label, const std::vector<TodoItem>& items);
std::string_view todoItemKindLabel(TodoItemKind kind);

// "<fileUid>#<page>": two files that share a page are two sheets.
std::string todoItemSheetKey(const TodoItem& item);
// "Sheet p3", or "No sheet" without a page.
std::string todoItemSheetLabel(const TodoItem& item);

struct TodoSheetGroup {
    std::string key;
    std::string label;
    std::vector<TodoItem> items;
    // By layer ("" for none) in first-load order; rows go straight into the
    // sheet when there is only one.
    std::vector<TodoGroup<TodoItem>> layers;
};
std::vector<TodoSheetGroup> todoItemsBySheet(const std::vector<TodoItem>& items);
std::vector<TodoGroup<TodoItem>> todoItemsByKind(const std::vector<TodoItem>& items);
// "No layer" for an absent one.
std::string todoLayerLabel(std::string_view layer);

// At most this many items start a group expanded.
inline constexpr std::size_t kTodoGroupExpandedLimit = 10;

std::size_t todoUndecidedCount(const std::vector<TodoItem>& items);
// Ticked when there is at least one undecided item and all of them are selected.
bool todoGroupTicked(const std::vector<TodoItem>& items, const std::set<std::string>& selection);
// Adds or removes the keys of the undecided items only.
void todoToggleGroup(std::set<std::string>& selection, const std::vector<TodoItem>& items, bool selected);

// The refs of the selected items in load order; items without a ref are left out.
std::vector<std::string> todoCoveredRefs(const std::vector<TodoItem>& items, const std::set<std::string>& selection);
// "1 selected item", "2 selected items".
std::string todoSelectionAbout(std::size_t count);

}  // namespace quillory
