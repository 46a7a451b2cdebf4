#include "app/screens/assessments/widgets/line_items/line_item_grid_texts.h"

#include "engine/ui/data_grid/data_grid_cells.h"
#include "vondi_common/utils/json.h"

#include <algorithm>
#include <cmath>

namespace quillory {

std::vector<std::vector<std::string>> splitLineItemGridPaste(std::string_view text) {
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string> cells;
        bool any = false;
        std::size_t from = 0;
        while (true) {
            const std::size_t tab = line.find('\t', from);
            std::string_view cell = line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from);
            any = any || !cell.empty();
            cells.emplace_back(cell);
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        if (any) lines.push_back(std::move(cells));
        if (last) break;
        start = end + 1;
    }
    return lines;
}

namespace {

// The field's value for a new item, or the refusal.
std::optional<std::string> readNewRowValue(const std::string& field, const std::string& cell, bool showMarkup,
                                           std::string& out) {
    if (field == "name" || field == "unit") {
        out = cell;
        return std::nullopt;
    }
    std::string digits = cell;
    std::erase(digits, ',');
    const std::optional<double> read = engine::ui::parseDataGridNumber(digits);
    if (!read || !std::isfinite(*read)) return "Invalid " + field + " value: " + cell;
    double value = *read;
    if (field == "margin") {
        if (value < 0 || (!showMarkup && value >= 100)) return "Invalid margin: " + cell;
        const double p = value / 100;
        value = showMarkup ? p / (1 + p) : p;
        // A markup so large that its margin rounds to the whole price.
        if (value >= 1) return "Invalid margin: " + cell;
    } else if ((field == "cost" || field == "unitPrice") && value < 0) {
        return "Negative " + field + ": " + cell;
    }
    out = engine::ui::dataGridValueText(value);
    return std::nullopt;
}

}  // namespace

LineItemGridPastePlan planLineItemGridPaste(std::string_view text, const std::vector<std::string>& columns,
                                            int currentColumn, int rowsFromCurrent, bool showMarkup) {
    LineItemGridPastePlan plan;
    std::vector<std::vector<std::string>> lines = splitLineItemGridPaste(text);
    const std::size_t onExisting = std::min(lines.size(), static_cast<std::size_t>(std::max(0, rowsFromCurrent)));
    for (std::size_t i = onExisting; i < lines.size(); ++i) {
        std::map<std::string, std::string> fields;
        for (std::size_t c = 0; c < lines[i].size(); ++c) {
            const long long index = static_cast<long long>(currentColumn) + static_cast<long long>(c);
            if (index < 0 || index >= static_cast<long long>(columns.size())) break;
            const std::string& field = columns[static_cast<std::size_t>(index)];
            const std::string cell = engine::ui::trimDataGridText(lines[i][c]);
            if (cell.empty() || field == "sources" || field == "actions") continue;
            std::string value;
            if (auto refusal = readNewRowValue(field, cell, showMarkup, value)) {
                plan.error = std::move(refusal);
                plan.newRows.clear();
                return plan;
            }
            fields[field] = std::move(value);
        }
        plan.newRows.push_back(std::move(fields));
    }
    lines.resize(onExisting);
    plan.existingLines = std::move(lines);
    return plan;
}

std::map<std::string, double> readLineItemColumnWidths(std::string_view text,
                                                       const std::vector<engine::ui::DataGridColumn>& columns) {
    std::map<std::string, double> widths;
    try {
        const vondi::Json stored = vondi::Json::parse(text);
        if (!stored.is_object()) return {};
        for (const engine::ui::DataGridColumn& column : columns) {
            const auto found = stored.find(column.field);
            if (found == stored.end()) continue;
            if (!found->is_number()) return {};
            const double width = found->get<double>();
            // A damaged value must not push the other columns out of reach.
            if (!std::isfinite(width) || width < column.minWidth || width > kLineItemMaxColumnWidth) continue;
            widths[column.field] = width;
        }
    } catch (...) {
        return {};
    }
    return widths;
}

}  // namespace quillory
