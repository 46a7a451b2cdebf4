#pragma once

// The drawing page or photo of a line item's measurements with their marks
// over it, its page buttons and the layer chips of the shown page. It turns to
// the page of the mark whose row is under the pointer or has the focus.

#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "engine/async/listenable.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/assessment_measurement.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class RemoteUiAnnotatedFigure;
struct RemoteUiOverlayVisibility;
}  // namespace vondi

namespace quillory {

struct LayerChipEntry;

// The id of the mark whose measurement row is hovered or focused.
using FocusedMarkNotifier = engine::ValueNotifier<std::optional<std::string>>;

struct MeasurementPreviewInputs {
    vondi::MeasurementRef preview{""};
    std::vector<vondi::MeasurementRef> references;
    std::optional<std::string> assessmentId;
    vondi::MeasurementJumpActionPtr onJump;
    std::shared_ptr<FocusedMarkNotifier> focusedMarkId;
    // Where the host keeps the page shown, across builds of the figure.
    std::shared_ptr<int> keptPage;
};

// "assessment-page:" + trimmed page id, else "assessment-image:" + trimmed image id; empty with neither.
std::string measurementPageKey(const vondi::MeasurementRef& ref);
// The first reference with a page id, else the first with an image id.
std::optional<vondi::MeasurementRef> measurementPreviewRef(const std::vector<vondi::MeasurementRef>& references);

class MeasurementPreviewFigure : public engine::ui::View<Gtk::Box> {
public:
    MeasurementPreviewFigure(engine::Ref ref, MeasurementPreviewInputs inputs);
    ~MeasurementPreviewFigure() override;

    // New inputs: the page index stays (clamped when built).
    void setInputs(MeasurementPreviewInputs inputs);

    // One reference per page key, in the order the item first refers to them.
    std::vector<vondi::MeasurementRef> pages() const;
    int pageIndex() const { return pageIndex_; }
    // The clamped index of the page shown.
    int shownIndex() const;
    // The layer chips of the shown page: each measurement reference once.
    std::vector<LayerChipEntry> layerEntries() const;
    // What the painter is given for the shown page.
    vondi::RemoteUiOverlayVisibility overlayOptions() const;
    // Null when nothing is shown.
    vondi::RemoteUiAnnotatedFigure* figure() { return figure_; }
    // How often the whole figure was built, and the marks given again without it.
    int builds() const { return builds_; }
    int focusUpdates() const { return focusUpdates_; }

    void setPageIndex(int index);

private:
    void onMount() override;
    void follow();
    void onFocusedMarkChanged();
    std::optional<TakeoffOverlayScope> scope() const;
    void watchScope();
    void rebuild();
    // The marks' options changed on the same page: only the figure repaints.
    void refreshOverlay();

    MeasurementPreviewInputs inputs_;
    int pageIndex_ = 0;
    bool mounted_ = false;
    engine::Subscription focusListener_;
    std::optional<TakeoffOverlayScope> watched_;
    std::optional<TakeoffOverlayVisibility> visibility_;
    engine::ListenerHandle visibilityListener_;
    vondi::RemoteUiAnnotatedFigure* figure_ = nullptr;
    int builds_ = 0;
    int focusUpdates_ = 0;
};

}  // namespace quillory
