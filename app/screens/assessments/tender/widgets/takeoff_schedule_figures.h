#pragma once

// The schedule panel's inputs and the figures and texts its rows show.

#include "app/models/mark_filing.h"
#include "app/models/takeoff_overlay_visibility.h"
#include "app/models/takeoff_records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct TakeoffSchedulePanelInputs {
    std::string assessmentId;
    std::string fileId;
    OverlayIdSet hiddenLayers;
    OverlayIdSet hiddenOverlayIds;
    OverlayIdSet shownOverlayIds;
    std::function<void(const std::string& layerName)> onToggleLayer;
    std::function<void(const std::string& markId, bool hidden)> onToggleMark;
    std::function<void(const TakeoffScheduleMark& mark, const std::set<std::string>& ids)> onFocusMark;
    std::function<void(const TakeoffScheduleMark& mark)> onCompareMark;
    std::optional<std::string> comparedMarkId;
};

// Figures and texts of the schedule.

// The count, a space and the noun, singular only for 1: "1 sheet", "2 sheets".
std::string countedNoun(std::int64_t n, const std::string& one, const std::string& many);

// Two decimals, then the first trailing ".0+" or "0+" dropped: 12.5, 12, 0.
std::string formatScheduleValue(double value);
// The layer's colour as opaque 0xAARRGGBB, or none for the outline colour.
std::optional<std::uint32_t> scheduleSwatchColour(std::string_view colour);
bool scheduleMarkHidden(const TakeoffScheduleMark& mark, bool layerHidden, const TakeoffSchedulePanelInputs& inputs);
std::string scheduleRepeatMessage(const TakeoffScheduleMark& mark);
std::string scheduleSectionFigure(const TakeoffComponentSection& section);
std::string scheduleHeightFigure(const TakeoffComponentZ& z);
// "Selected line item: 3 marks on p2, p5", or the no-marks text.
std::string selectedItemText(const std::vector<const TakeoffScheduleMark*>& marks);
// The first listed mark of the lowest page; null for none.
const TakeoffScheduleMark* selectedItemFocus(const std::vector<const TakeoffScheduleMark*>& marks);
// The first drawable kind whose wire word is the component's kind.
std::optional<MarkKind> scheduleDrawKind(const TakeoffScheduleMark& mark);
// "1 derived quantity", "2 derived quantities", or the component text.
std::string scheduleChevronTooltip(const TakeoffScheduleMark& mark);

}  // namespace quillory
