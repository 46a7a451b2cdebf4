#pragma once

// What one drawing's overlay shows: hidden layers, marks hidden or shown one
// by one, the marks in focus, the schedule mark compared with the drawing's
// outline and how much of each label is drawn.

#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <optional>
#include <set>
#include <string>

namespace quillory {

struct TakeoffOverlayVisibility {
    std::set<std::string> hiddenLayers;
    std::set<std::string> hiddenOverlayIds;
    std::set<std::string> shownOverlayIds;
    // Empty when nothing is focused.
    std::set<std::string> focusedOverlayIds;
    std::optional<std::string> comparedMarkId;
    vondi::MeasurementLabelDetail labelDetail = vondi::MeasurementLabelDetail::full;

    // A field left out stays. For comparedMarkId the outer optional says
    // whether it was passed: passing std::optional<std::string>() clears it.
    struct Changes {
        std::optional<std::set<std::string>> hiddenLayers{};
        std::optional<std::set<std::string>> hiddenOverlayIds{};
        std::optional<std::set<std::string>> shownOverlayIds{};
        std::optional<std::set<std::string>> focusedOverlayIds{};
        std::optional<std::optional<std::string>> comparedMarkId{};
        std::optional<vondi::MeasurementLabelDetail> labelDetail{};
    };
    TakeoffOverlayVisibility copyWith(Changes changes) const;

    bool operator==(const TakeoffOverlayVisibility&) const = default;
};

}  // namespace quillory
