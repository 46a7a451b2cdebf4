#include "app/screens/assessments/widgets/todo_sheet_actions.h"

#include "app/screens/assessments/tender/widgets/pane_kit_format.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/utils/text.h"

#include <algorithm>

namespace quillory {

// Items with the same key are selected together: two items that have neither ref nor id but share
// a label count as one entry in the selection.
std::string todoItemSelectionKey(const TodoItem& item) {
    if (item.reference) return *item.reference;
    if (item.id) return *item.id;
    return item.label;
}

std::optional<vondi::MeasurementRef> todoItemMeasurement(const TodoItem& item) {
    if (!item.fileUid) return std::nullopt;
    std::string annotationId;
    if (!item.markIds.empty()) {
        annotationId = item.markIds.front();
    } else if (item.kind == TodoItemKind::annotation && item.id) {
        annotationId = *item.id;
    }
    vondi::MeasurementRef ref(std::move(annotationId));
    ref.fileId = item.fileUid;
    ref.pageNumber = item.page;
    return ref;
}

std::set<std::string> todoItemHighlights(const TodoItem& item, const vondi::MeasurementRef& ref) {
    if (!item.markIds.empty()) return {item.markIds.begin(), item.markIds.end()};
    if (!ref.annotationId.empty()) return {ref.annotationId};
    return {};
}

std::string todoItemFigure(const TodoItem& item, std::string_view currencySymbol) {
    std::vector<std::string> parts;
    // Trimming removes the space that is left at the end when there is no unit.
    if (item.value) parts.push_back(std::string(vondi::trimWhitespace(formatPaneNumber(*item.value) + " " + item.unit.value_or(""))));
    if (item.cost) parts.push_back(formatPaneMoney(*item.cost, currencySymbol));
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += " · ";
        out += part;
    }
    return out;
}

std::string todoItemsHeading(std::size_t loaded, std::int64_t total, std::int64_t decided) {
    // With a total of 0 the other two counts are ignored.
    if (total == 0) return "Items";
    std::string out = "Items · " + std::to_string(loaded) + " of " + std::to_string(total) + " shown";
    if (decided >= 1) out += " · " + std::to_string(decided) + " decided";
    return out;
}

std::string todoItemsGroupTitle(std::string_view label, const std::vector<TodoItem>& items) {
    // The count in brackets includes decided items: four marks with one decided give "Marks (4) ·
    // 1 decided".
    std::string out = std::string(label) + " (" + std::to_string(items.size()) + ")";
    const auto decided = std::count_if(items.begin(), items.end(), [](const TodoItem& i) { return i.decided; });
    if (decided >= 1) out += " · " + std::to_string(decided) + " decided";
    return out;
}

std::string_view todoItemKindLabel(TodoItemKind kind) {
    switch (kind) {
    case TodoItemKind::finding: return "Findings";
    case TodoItemKind::lineItem: return "Rows";
    case TodoItemKind::component: return "Components";
    case TodoItemKind::measurement: return "Measurements";
    case TodoItemKind::annotation: return "Marks";
    case TodoItemKind::sheet: return "Sheets";
    }
    return "Findings";
}

std::string todoItemSheetKey(const TodoItem& item) {
    // Page 3 of file "f1" gives "f1#3"; an item with neither file nor page gives "#0". A missing
    // page and page 0 of the same file share a key.
    return item.fileUid.value_or("") + "#" + std::to_string(item.page.value_or(0));
}

std::string todoItemSheetLabel(const TodoItem& item) {
    return item.page ? "Sheet p" + std::to_string(*item.page) : std::string("No sheet");
}

std::vector<TodoSheetGroup> todoItemsBySheet(const std::vector<TodoItem>& items) {
    std::vector<TodoSheetGroup> sheets;
    for (auto& group : groupBy<TodoItem>(items, todoItemSheetKey)) {
        TodoSheetGroup sheet;
        sheet.key = std::move(group.key);
        // groupBy creates a group only when it has an item to put in, so front() always exists
        // here.
        sheet.label = todoItemSheetLabel(group.items.front());
        // Must come before the move below, which empties group.items. The layers hold their own
        // copies, so each item is stored both in the sheet and in its layer.
        sheet.layers = groupBy<TodoItem>(group.items, [](const TodoItem& i) { return i.layer.value_or(""); });
        sheet.items = std::move(group.items);
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

std::vector<TodoGroup<TodoItem>> todoItemsByKind(const std::vector<TodoItem>& items) {
    return groupBy<TodoItem>(items, [](const TodoItem& i) { return std::string(i.kind.name()); });
}

std::string todoLayerLabel(std::string_view layer) {
    return layer.empty() ? std::string("No layer") : std::string(layer);
}

std::size_t todoUndecidedCount(const std::vector<TodoItem>& items) {
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [](const TodoItem& i) { return !i.decided; }));
}

bool todoGroupTicked(const std::vector<TodoItem>& items, const std::set<std::string>& selection) {
    // Stays false for an empty group or one where everything is decided, so such a group is never
    // ticked. With three items, one of them decided, selecting the other two is enough.
    bool any = false;
    for (const auto& item : items) {
        if (item.decided) continue;
        any = true;
        if (!selection.contains(todoItemSelectionKey(item))) return false;
    }
    return any;
}

void todoToggleGroup(std::set<std::string>& selection, const std::vector<TodoItem>& items, bool selected) {
    for (const auto& item : items) {
        // A decided item is passed over in both directions, so clearing a group doesn't erase the
        // key of a decided item by itself.
        if (item.decided) continue;
        if (selected) {
            selection.insert(todoItemSelectionKey(item));
        } else {
            selection.erase(todoItemSelectionKey(item));
        }
    }
}

std::vector<std::string> todoCoveredRefs(const std::vector<TodoItem>& items, const std::set<std::string>& selection) {
    std::vector<std::string> refs;
    for (const auto& item : items) {
        // For an item with a ref the key is that ref. Decided items aren't filtered out here, and
        // a ref shared by two loaded items is listed twice.
        if (item.reference && selection.contains(todoItemSelectionKey(item))) refs.push_back(*item.reference);
    }
    return refs;
}

std::string todoSelectionAbout(std::size_t count) {
    // Only 1 takes the singular; 0 gives "0 selected items".
    return std::to_string(count) + " selected item" + (count == 1 ? "" : "s");
}

}  // namespace quillory
