#pragma once

// The compare bar's picked quotes as chips drawn in one widget: a bar of a
// hundred picks would otherwise lay out and paint a hundred labels whenever
// one pick changes.

#include "vondi_common/theme/tokens/argb.h"

#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

struct QuoteCompareChip {
    // Which pick the chip shows (the quote's id): a chip of the same key and
    // text keeps its measured text when the others change.
    std::string key;
    std::string text;
    std::string tooltip;
};

// A new managed field named name; the chips wrap at their own widths.
Gtk::Widget* makeQuoteCompareChips(const std::string& name);
// Shows these chips in this order, in ink on fill, in a field made above;
// no-op for any other widget.
void setQuoteCompareChips(Gtk::Widget& field, std::vector<QuoteCompareChip> chips, vondi::Argb ink, vondi::Argb fill);

// What a field shows, for tests: each chip with where it is drawn.
struct QuoteCompareChipPlace {
    QuoteCompareChip chip;
    int x = 0, y = 0, width = 0, height = 0;
};
std::vector<QuoteCompareChipPlace> quoteCompareChipPlaces(const Gtk::Widget& field);

}  // namespace quillory
