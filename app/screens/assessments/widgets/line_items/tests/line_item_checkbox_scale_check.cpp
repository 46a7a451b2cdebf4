// Run with the display at double scale (GDK_SCALE=2, set by the test's entry).
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/tests/check_look.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillory {
namespace {

// At double scale the row's check draws its marks as sharp as the stock one, in every tick state.
TEST(LineItemCheckboxDoubleScale, DrawsAsAStockCheck) {
    for (const std::optional<bool> value : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        SCOPED_TRACE(!value ? "partly ticked" : *value ? "ticked" : "unticked");
        LineItemCheckbox row("line_item_checkbox", value, true, false, [](bool) {});
        Gtk::CheckButton stock;
        check_look::showAsStock(stock, value);
        const std::string drawn = check_look::drawnPixels(row, 2);
        EXPECT_EQ(row.get_scale_factor(), 2);
        EXPECT_NE(drawn.find_first_not_of('\0'), std::string::npos);
        EXPECT_TRUE(drawn == check_look::drawnPixels(stock, 2));
    }
}

}  // namespace
}  // namespace quillory
