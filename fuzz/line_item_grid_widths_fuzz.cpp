// Arbitrary stored text as the remembered column widths: the reader never
// throws and keeps only known columns at widths within their bounds.

#include "app/screens/assessments/widgets/line_items/line_item_grid_texts.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<engine::ui::DataGridColumn> columns = [] {
        std::vector<engine::ui::DataGridColumn> list;
        for (const char* field : {"name", "quantity", "unit", "unitPrice", "sources", "margin", "cost", "actions"}) {
            engine::ui::DataGridColumn column;
            column.field = field;
            column.minWidth = std::string_view(field) == "name" ? 180 : 60;
            list.push_back(column);
        }
        return list;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [field, width] : quillory::readLineItemColumnWidths(text, columns)) {
        const engine::ui::DataGridColumn* known = nullptr;
        for (const auto& column : columns) {
            if (column.field == field) known = &column;
        }
        if (!known || !std::isfinite(width) || width < known->minWidth || width > quillory::kLineItemMaxColumnWidth) {
            std::fprintf(stderr, "bad width for %s\n", field.c_str());
            std::abort();
        }
    }
    return 0;
}
