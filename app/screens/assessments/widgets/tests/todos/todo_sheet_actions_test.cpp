#include "app/screens/assessments/widgets/todo_sheet_actions.h"

#include "vondi_common/models/assessment_measurement.h"

#include <gtest/gtest.h>

namespace {

using namespace quillory;

TodoItem item(std::optional<std::string> ref, std::optional<std::string> file = std::nullopt,
              std::optional<std::int64_t> page = std::nullopt, std::optional<std::string> layer = std::nullopt,
              bool decided = false) {
    TodoItem out;
    out.kind = TodoItemKind::annotation;
    out.label = ref.value_or("label");
    out.reference = std::move(ref);
    out.fileUid = std::move(file);
    out.page = page;
    out.layer = std::move(layer);
    out.decided = decided;
    return out;
}

TEST(TodoItemSelectionKey, RefThenIdThenLabel) {
    TodoItem a;
    a.label = "L";
    EXPECT_EQ(todoItemSelectionKey(a), "L");
    a.id = "id";
    EXPECT_EQ(todoItemSelectionKey(a), "id");
    a.reference = "ref";
    EXPECT_EQ(todoItemSelectionKey(a), "ref");
}

TEST(TodoItemMeasurement, RefAndHighlights) {
    struct Case {
        const char* name;
        TodoItemKind kind;
        std::optional<std::string> id;
        std::optional<std::string> file;
        std::vector<std::string> marks;
        std::optional<std::string> annotation;  // none: no ref at all
        std::set<std::string> highlights;
    };
    const Case cases[] = {
        {"no file", TodoItemKind::annotation, "a1", std::nullopt, {"m1"}, std::nullopt, {}},
        {"mark ids", TodoItemKind::annotation, "a1", "f1", {"m1", "m2"}, "m1", {"m1", "m2"}},
        {"annotation without marks", TodoItemKind::annotation, "a1", "f1", {}, "a1", {"a1"}},
        {"component without marks", TodoItemKind::component, "c1", "f1", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TodoItem i;
        i.kind = c.kind;
        i.id = c.id;
        i.fileUid = c.file;
        i.page = 3;
        i.markIds = c.marks;
        const auto ref = todoItemMeasurement(i);
        ASSERT_EQ(ref.has_value(), c.annotation.has_value());
        if (!ref) continue;
        EXPECT_EQ(ref->annotationId, *c.annotation);
        EXPECT_EQ(ref->fileId, c.file);
        EXPECT_EQ(ref->pageNumber, 3);
        EXPECT_FALSE(ref->label || ref->resultId || ref->pageId || ref->layer);
        EXPECT_EQ(todoItemHighlights(i, *ref), c.highlights);
    }
}

TEST(TodoItemFigure, NumberUnitAndMoney) {
    struct Case {
        std::optional<double> value;
        std::optional<std::string> unit;
        std::optional<double> cost;
        std::string figure;
    };
    const Case cases[] = {
        {std::nullopt, "m", std::nullopt, ""},
        {1234.5, "m²", std::nullopt, "1,234.5 m²"},
        {2.0, std::nullopt, std::nullopt, "2"},
        {std::nullopt, std::nullopt, 1500.4, "$1,500"},
        {12.345, "m", -40.0, "12.35 m · −$40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        TodoItem i;
        i.value = c.value;
        i.unit = c.unit;
        i.cost = c.cost;
        EXPECT_EQ(todoItemFigure(i, "$"), c.figure);
    }
}

TEST(TodoItemsTexts, HeadingTitlesAndAbout) {
    EXPECT_EQ(todoItemsHeading(0, 0, 0), "Items");
    EXPECT_EQ(todoItemsHeading(20, 45, 0), "Items · 20 of 45 shown");
    EXPECT_EQ(todoItemsHeading(20, 45, 3), "Items · 20 of 45 shown · 3 decided");
    const std::vector<TodoItem> group = {item("a", "f", 3, {}, true), item("b", "f", 3), item("c", "f", 3),
                                         item("d", "f", 3)};
    EXPECT_EQ(todoItemsGroupTitle("Sheet p3", group), "Sheet p3 (4) · 1 decided");
    EXPECT_EQ(todoItemsGroupTitle("Marks", {item("a")}), "Marks (1)");
    EXPECT_EQ(todoSelectionAbout(1), "1 selected item");
    EXPECT_EQ(todoSelectionAbout(2), "2 selected items");
    EXPECT_EQ(todoLayerLabel(""), "No layer");
    EXPECT_EQ(todoItemKindLabel(TodoItemKind::lineItem), "Rows");
}

TEST(TodoItemsGrouping, SheetsAndLayersInLoadOrder) {
    const std::vector<TodoItem> items = {
        item("a", "f1", 3, "Walls"), item("b", "f2", 3), item("c", "f1", 3),
        item("d", std::nullopt, std::nullopt), item("e", "f2", 3, "Slabs"),
    };
    const auto sheets = todoItemsBySheet(items);
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].key, "f1#3");
    EXPECT_EQ(sheets[1].key, "f2#3");
    EXPECT_EQ(sheets[2].key, "#0");
    EXPECT_EQ(sheets[0].label, "Sheet p3");
    EXPECT_EQ(sheets[1].label, "Sheet p3");
    EXPECT_EQ(sheets[2].label, "No sheet");
    ASSERT_EQ(sheets[0].layers.size(), 2u);
    EXPECT_EQ(sheets[0].layers[0].key, "Walls");
    EXPECT_EQ(sheets[0].layers[1].key, "");
    ASSERT_EQ(sheets[1].layers.size(), 2u);
    EXPECT_EQ(sheets[1].layers[0].key, "");
    EXPECT_EQ(sheets[2].layers.size(), 1u);
    EXPECT_EQ(sheets[0].items.size(), 2u);

    std::vector<TodoItem> byKind = {item("a"), item("b"), item("c")};
    byKind[1].kind = TodoItemKind::finding;
    const auto kinds = todoItemsByKind(byKind);
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].key, "annotation");
    EXPECT_EQ(kinds[0].items.size(), 2u);
    EXPECT_EQ(kinds[1].key, "finding");
}

TEST(TodoItemsSelection, GroupTogglesOnlyUndecidedAndRefsKeepLoadOrder) {
    TodoItem noRef = item(std::nullopt);
    noRef.id = "x";
    const std::vector<TodoItem> sheet = {item("c"), item("a", {}, {}, {}, true), item("b"), noRef};
    std::set<std::string> selection = {"a", "other"};
    EXPECT_FALSE(todoGroupTicked(sheet, selection));
    todoToggleGroup(selection, sheet, true);
    EXPECT_EQ(selection, (std::set<std::string>{"a", "b", "c", "other", "x"}));
    EXPECT_TRUE(todoGroupTicked(sheet, selection));
    EXPECT_EQ(todoUndecidedCount(sheet), 3u);
    // Load order, not key order; the item without a ref is left out.
    EXPECT_EQ(todoCoveredRefs(sheet, selection), (std::vector<std::string>{"c", "a", "b"}));
    todoToggleGroup(selection, sheet, false);
    EXPECT_EQ(selection, (std::set<std::string>{"a", "other"}));
    EXPECT_TRUE(todoCoveredRefs({noRef}, {"x"}).empty());

    const std::vector<TodoItem> allDecided = {item("a", {}, {}, {}, true)};
    EXPECT_EQ(todoUndecidedCount(allDecided), 0u);
    EXPECT_FALSE(todoGroupTicked(allDecided, {"a"}));
}

}  // namespace
