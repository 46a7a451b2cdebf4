#pragma once

// The figures and tags under the take-off detail panel's title row, and the
// lump-sum notice below them.

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "vondi_common/theme/tokens/argb.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class Widget;
}  // namespace Gtk

namespace vondi {
struct AppThemeData;
class LineItem;
struct LineItemFinding;
struct MaterialUsage;
}  // namespace vondi

namespace quillory {

// A fraction (at most 1) is scaled to a percent; rounded half away from zero;
// none for a score that is not a finite number.
std::optional<int> takeoffConfidencePercent(double score);
// "Hours set" or "To buy set", with " · calc. was <value>" once drifted; none without a set value.
std::optional<std::string> takeoffSetTagLabel(const vondi::LineItem& item, const vondi::MaterialUsage& usage,
                                              const QsFormat& format);
std::string lumpSumTitle(const vondi::LineItemFinding& finding);
std::string lumpSumText(const vondi::LineItemFinding& finding);

struct TakeoffHeaderTag {
    std::string label;
    // Uncoloured when none.
    std::optional<vondi::Argb> color;
    bool operator==(const TakeoffHeaderTag&) const = default;
};

struct TakeoffHeaderInputs {
    const vondi::LineItem* item = nullptr;
    QsFormat format{false};
    std::optional<std::string> modifiedByLabel;
    const vondi::MaterialUsage* resourceUsage = nullptr;
    int openQuestions = 0;
    bool changePending = false;
    std::function<void()> onEditQuantity;
};

std::vector<TakeoffHeaderTag> takeoffHeaderTags(const TakeoffHeaderInputs& inputs, const vondi::AppThemeData& theme,
                                                vondi::Argb warning);
// Fills box (emptied first) with the modified line, the tiles, "Edit quantity",
// the tags and the lump-sum notice.
void fillTakeoffHeader(Gtk::Box& box, const TakeoffHeaderInputs& inputs, const vondi::AppThemeData& theme);

}  // namespace quillory
