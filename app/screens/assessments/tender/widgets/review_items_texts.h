#pragma once

// What the review panel says of values, facts, options, money and previews,
// and the state of one card's answer. Pure code: no widget.

#include "app/models/review_item.h"
#include "app/services/api/review_items_api.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

// The texts the panel shows of values, paths, options and counts.
std::string reviewValueText(const vondi::Json& value);
std::string reviewFactText(const std::string& path);
std::string reviewMarkCount(std::size_t count);
// A fraction as a whole percentage: 0.62 gives "62".
std::string reviewPercent(double fraction);
// "Yes 70% (in use)".
std::string reviewOptionLabel(const ReviewOption& option, const vondi::Json& chosen);
std::string reviewOptionTip(const ReviewOption& option);
std::string reviewKindLabel(ReviewItemKind kind);
// "−$1,234.50": en_NZ grouping, two decimals, the symbol given.
std::string reviewMoney(double amount, const std::string& symbol);
// The lines of a preview: "write <key>: <total>", "take off <key>: <total>",
// or "leave the lines as they are"; then the refused results' errors.
struct ReviewPreviewLines {
    std::vector<std::string> lines;
    std::vector<std::string> errors;
};
ReviewPreviewLines reviewPreviewLines(const ReviewAnswerResult& result);

// One drawing page of a list of marks, with the marks on it in list order.
struct ReviewMarkPage {
    std::string fileId;
    std::string fileName;
    std::int64_t page = 0;
    std::vector<ReviewMark> marks;

    // Grouped by file and page, in the order their first mark comes.
    static std::vector<ReviewMarkPage> of(const std::vector<ReviewMark>& marks);
};

// What the user picked on one card; lives while the item is listed.
struct ReviewCardState {
    // Fact path to the picked value, in the order picked.
    std::vector<std::pair<std::string, vondi::Json>> picks;
    std::optional<ReviewAnswerResult> preview;
    bool busy = false;
    std::optional<std::string> error;

    const vondi::Json* pickFor(const std::string& path) const;
    vondi::Json answer(const ReviewItem& item) const;
    bool complete(const ReviewItem& item) const;
    bool changed(const ReviewItem& item) const;
    // Picks value for the fact; a value the same as the one in use drops the pick.
    void pick(const ReviewFact& fact, vondi::Json value);
};

// Values are the same when their texts are.
bool reviewSameValue(const vondi::Json& a, const vondi::Json& b);

}  // namespace quillory
