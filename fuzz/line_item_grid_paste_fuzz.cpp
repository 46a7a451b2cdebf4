// Arbitrary clipboard text pasted at an arbitrary column, row count and mode:
// the plan either refuses with a message and nothing else, or puts every kept
// line either on an existing row or into a new item whose fields are grid
// columns other than the sources and actions, numbers finite and in range.

#include "app/screens/assessments/widgets/line_items/line_item_grid_texts.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int column = static_cast<int>(data[0] % 10) - 1;
    const int rows = static_cast<int>(data[1] % 6) - 1;
    const bool markup = data[2] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
    static const std::vector<std::string> columns = {"name", "quantity", "unit", "unitPrice",
                                                     "sources", "margin", "cost", "actions"};
    const quillory::LineItemGridPastePlan plan = quillory::planLineItemGridPaste(text, columns, column, rows, markup);
    const std::size_t lines = quillory::splitLineItemGridPaste(text).size();
    if (plan.error) {
        require(!plan.error->empty(), "empty refusal");
        require(plan.newRows.empty() && plan.existingLines.empty(), "a refusal with something to apply");
        return 0;
    }
    require(plan.existingLines.size() + plan.newRows.size() == lines, "a line lost or added");
    require(plan.existingLines.size() <= static_cast<std::size_t>(rows < 0 ? 0 : rows), "more lines than rows");
    static const std::set<std::string> numbers = {"quantity", "unitPrice", "margin", "cost"};
    for (const auto& fields : plan.newRows) {
        for (const auto& [field, value] : fields) {
            require(field != "sources" && field != "actions", "a skipped column filled");
            require(!value.empty(), "an empty field kept");
            if (!numbers.contains(field)) continue;
            const double number = std::strtod(value.c_str(), nullptr);
            require(std::isfinite(number), "a number not finite");
            if (field == "margin") require(number >= 0 && number < 1, "a margin out of range");
            if (field == "cost" || field == "unitPrice") require(number >= 0, "a negative price");
        }
    }
    return 0;
}
