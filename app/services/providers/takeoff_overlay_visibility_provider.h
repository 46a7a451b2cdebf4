#pragma once

// The overlay visibility of each drawing file of an assessment, shared by the
// document viewer, the schedule panel and the layer chips.

#include "app/models/takeoff_overlay_visibility.h"
#include "engine/state/state.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace quillory {

// One drawing file of one assessment.
struct TakeoffOverlayScope {
    std::string assessmentId;
    std::string fileId;

    using OwnsItsData = void;  // a family key
    bool operator==(const TakeoffOverlayScope&) const = default;
    std::size_t hash() const;
    std::string toString() const { return assessmentId + "/" + fileId; }
};

class TakeoffOverlayVisibilityNotifier : public engine::Notifier<TakeoffOverlayVisibility, TakeoffOverlayScope> {
public:
    // Clears the focus when exactly these ids are focused (in any order);
    // otherwise focuses them.
    void toggleFocus(const std::set<std::string>& ids);
    // The mark becomes the compared one, or stops being it.
    void toggleCompared(const std::string& markId);
    void toggleLayer(const std::string& layerName);
    // Flips the marks from what the caller saw: hidden (they are hidden now)
    // moves the ids from the hidden marks to the shown ones; otherwise back.
    void toggleOverlayIds(const std::set<std::string>& ids, bool hidden);
    // Hides every listed layer but this one (the layers already hidden stay
    // hidden) and shows this one.
    void showOnlyLayer(const std::string& layerName, const std::vector<std::string>& allLayers);
    // Shows every layer and drops the shown and focused marks; the hidden
    // marks become none when visible, else the page's marks given.
    void setAllVisible(bool visible, const std::set<std::string>& pageMarkIds);
    // full, quantity, none, full again.
    void cycleLabelDetail();

protected:
    TakeoffOverlayVisibility build(const TakeoffOverlayScope& scope) override;
};

// Kept for the run, one member per scope.
extern const engine::NotifierFamily<TakeoffOverlayVisibilityNotifier> takeoffOverlayVisibilityProvider;

}  // namespace quillory
