#pragma once

// The cost block of the take-off detail panel: the worked cost expression and
// where the price comes from.

#include "app/screens/assessments/widgets/line_items/qs_format.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {
struct AppThemeData;
class LineItem;
struct LineItemFacts;
}  // namespace vondi

namespace quillory {

// Quantity and unit price are both present.
bool hasCostLadder(const vondi::LineItem& item);
// Something says where the price comes from.
bool hasPriceBlock(const vondi::LineItem& item, const vondi::LineItemFacts& facts);
// The stored price per unit, else the unit price, as a rate; "—" without either.
std::string priceGist(const vondi::LineItem& item, const QsFormat& format);
// "12.50 m² × $45.00 × (1 − 10%) ÷ (1 − 20%) = $633".
std::string costExpression(const vondi::LineItem& item, const QsFormat& format);
// The cost as a money total with a ladder, else the price gist.
std::string costSummary(const vondi::LineItem& item, const QsFormat& format);
// "Price used", then "Specified" and "Wastage" when there is something to say.
std::vector<std::pair<std::string, std::string>> priceRows(const vondi::LineItem& item,
                                                           const vondi::LineItemFacts& facts, const QsFormat& format);

// The expression and the price block (managed).
std::vector<Gtk::Widget*> costChildren(const vondi::LineItem& item, const vondi::LineItemFacts& facts,
                                       const QsFormat& format, const std::function<void()>& onOpenResourceWindow,
                                       const vondi::AppThemeData& theme);

}  // namespace quillory
