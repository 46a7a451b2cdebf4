#pragma once

// What one drawing's overlay shows: hidden layers, marks hidden or shown one
// by one, the marks in focus, the schedule mark compared with the drawing's
// outline and how much of each label is drawn.

#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quillory {

// An immutable set of names or mark ids, shared between copies: a drawing
// holds thousands of marks, and every change copies the whole visibility.
class OverlayIdSet {
public:
    OverlayIdSet();
    OverlayIdSet(std::set<std::string> ids);  // NOLINT: a set reads as one
    OverlayIdSet(std::initializer_list<std::string> ids);

    const std::set<std::string>& items() const { return *ids_; }
    operator const std::set<std::string>&() const { return *ids_; }  // NOLINT: reads as the set
    bool contains(const std::string& id) const { return ids_->count(id) > 0; }
    bool empty() const { return ids_->empty(); }
    std::size_t size() const { return ids_->size(); }
    auto begin() const { return ids_->begin(); }
    auto end() const { return ids_->end(); }

    friend bool operator==(const OverlayIdSet& a, const OverlayIdSet& b) {
        return a.ids_ == b.ids_ || *a.ids_ == *b.ids_;
    }

private:
    std::shared_ptr<const std::set<std::string>> ids_;
};

struct TakeoffOverlayVisibility {
    OverlayIdSet hiddenLayers;
    OverlayIdSet hiddenOverlayIds;
    OverlayIdSet shownOverlayIds;
    // Empty when nothing is focused.
    OverlayIdSet focusedOverlayIds;
    std::optional<std::string> comparedMarkId;
    vondi::MeasurementLabelDetail labelDetail = vondi::MeasurementLabelDetail::full;

    // A field left out stays. For comparedMarkId the outer optional says
    // whether it was passed: passing std::optional<std::string>() clears it.
    struct Changes {
        std::optional<OverlayIdSet> hiddenLayers{};
        std::optional<OverlayIdSet> hiddenOverlayIds{};
        std::optional<OverlayIdSet> shownOverlayIds{};
        std::optional<OverlayIdSet> focusedOverlayIds{};
        std::optional<std::optional<std::string>> comparedMarkId{};
        std::optional<vondi::MeasurementLabelDetail> labelDetail{};
    };
    TakeoffOverlayVisibility copyWith(Changes changes) const;

    bool operator==(const TakeoffOverlayVisibility&) const = default;
};

}  // namespace quillory
