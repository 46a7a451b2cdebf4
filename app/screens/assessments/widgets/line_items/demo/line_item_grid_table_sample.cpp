#include "app/screens/assessments/widgets/line_items/demo/line_item_grid_table_sample.h"

#include <memory>

namespace quillory {

namespace {

const char* kNames[] = {"Plasterboard wall lining", "Skirting board, primed MDF", "Ceiling paint, two coats",
                        "Timber stud framing 90x45", "Acoustic insulation batts", "Door hardware set",
                        "Ceramic floor tiles 600x600", "Waterproofing membrane"};
const char* kUnits[] = {"m2", "m", "ea", "hr", "m3", "sets"};

vondi::LineItemPtr leaf(std::size_t n) {
    auto line = std::make_shared<vondi::LineItem>("li-" + std::to_string(n));
    line->lineItemType = "MATERIAL";
    std::string name = kNames[n % 8];
    if (n % 97 == 0) {
        for (int i = 0; i < 20; ++i) name += " with a very long description note that goes on";
    }
    line->name = name + " " + std::to_string(n);
    line->quantity = 1 + static_cast<double>(n % 37) * 1.25;
    line->unitPrice = 5 + static_cast<double>(n % 11) * 3.5;
    line->unit = kUnits[n % 6];
    line->margin = (n % 5) * 0.05;
    line->storedCost = *line->quantity * *line->unitPrice;
    if (n % 3 == 0) {
        line->citations = {vondi::LineItemCitation("c-" + std::to_string(n))};
        line->citations[0].fileName = "A-10" + std::to_string(n % 9) + ".pdf";
        line->citations[0].pageNumber = static_cast<std::int64_t>(n % 12 + 1);
    }
    if (n % 7 == 0) {
        vondi::LineItemLastChange change;
        change.before = *line->quantity - 1;
        change.after = *line->quantity;
        line->lastChange = change;
    }
    return line;
}

}  // namespace

LineItemGridTableSample lineItemGridTableSample(std::size_t rowCount) {
    LineItemGridTableSample sample;
    std::size_t n = 0;
    auto push = [&](vondi::LineItemPtr line, int depth, bool expanded) {
        LineItemTableRowData row;
        row.item = line;
        row.depth = depth;
        row.isExpanded = expanded;
        row.selectionTristate = !line->childLineItems.empty();
        row.selection = n % 23 == 0;
        row.onSelectionChanged = [](std::optional<bool>) {};
        sample.rows.push_back(row);
        if (n % 17 == 0) sample.selectedIds.insert(line->id);
        if (n % 13 == 0) sample.litIds.insert(line->id);
    };
    while (sample.rows.size() < rowCount) {
        auto top = std::make_shared<vondi::LineItem>("g-" + std::to_string(++n));
        top->lineItemType = "GROUP";
        top->name = "Level " + std::to_string(n) + " fit-out";
        top->unit = "sum";
        top->quantity = 1;
        push(top, 0, true);
        for (int mid = 0; mid < 4 && sample.rows.size() < rowCount; ++mid) {
            auto group = std::make_shared<vondi::LineItem>("g-" + std::to_string(++n));
            group->lineItemType = "GROUP";
            group->name = "Room " + std::to_string(mid + 1);
            group->unit = "sum";
            push(group, 1, true);
            top->childLineItems.push_back(group);
            for (int low = 0; low < 3 && sample.rows.size() < rowCount; ++low) {
                auto sub = std::make_shared<vondi::LineItem>("g-" + std::to_string(++n));
                sub->lineItemType = "GROUP";
                sub->name = "Trade package " + std::to_string(low + 1);
                std::vector<vondi::LineItemPtr> leaves;
                for (int i = 0; i < 6; ++i) leaves.push_back(leaf(++n));
                sub->childLineItems = leaves;
                sub->unit = "sum";
                group->childLineItems.push_back(sub);
                push(sub, 2, true);
                for (const auto& line : leaves) {
                    if (line->id.back() == '5') line->dependencyLineItems = {leaf(++n), leaf(++n)};
                    push(line, 3, !line->dependencyLineItems.empty());
                    if (line->dependencyLineItems.empty()) continue;
                    LineItemTableRowData header;
                    header.item = line;
                    header.depth = 4;
                    header.isDependencyHeader = true;
                    sample.rows.push_back(header);
                    for (const auto& dep : line->dependencyLineItems) {
                        LineItemTableRowData row;
                        row.item = dep;
                        row.depth = 4;
                        row.isDependency = true;
                        sample.rows.push_back(row);
                    }
                }
            }
        }
    }
    return sample;
}

}  // namespace quillory
