#pragma once

// The take-off workspace's 3D model tab: the model viewer with its addresses,
// credential, mode and layer, the pick that selects and highlights what an
// element is built from, the element card and the side window around it, and
// the edits of a picked element's mark.

#include "app/screens/assessments/tender/widgets/twin_side_window.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "app/widgets/twin_viewer/twin_viewer_bridge.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Container;
class Label;
class Spinner;
class ToggleButton;
}  // namespace Gtk

namespace vondi {
struct SourceAnchor;
}

namespace quillory {

class TwinElementPopover;
class TwinHighlightNotifier;
class TwinModelView;
class ViewerCredential;

struct TwinModelPaneInputs {
    std::string assessmentId;
    bool readOnly = true;
    std::function<void(const vondi::SourceAnchor&)> onOpenSource;
};

// The footer of a model with nothing built: the message trimmed, or "Nothing buildable yet".
std::string twinEmptyModelSummary(const std::optional<std::string>& message);
// The footer's counts: elements, provisional, areas above each plane, shapes measured twice.
std::string twinModelFooter(const TwinModelSummary& summary);
// The picked element's planes, face, height witness and provisional flag; empty without a face.
std::string twinFaceLine(const TwinElementSelection& selection);

// Where the viewer, the card and the side window go in a pane of that size.
struct TwinPaneLayout {
    bool narrow = false;
    // Wide: the side slot's width; 0 without one.
    int sideWidth = 0;
    // Narrow: the side slot's height.
    int sideHeight = 0;
    bool side = false;
    bool card = false;
    // Narrow: the card's largest height.
    int cardMaxHeight = 0;
    bool operator==(const TwinPaneLayout&) const = default;
};
TwinPaneLayout twinPaneLayout(int width, int height, std::optional<TwinSideTool> side, bool cardSelection);

class TwinModelPane : public engine::ui::View<Gtk::Box> {
public:
    TwinModelPane(engine::Ref ref, TwinModelPaneInputs inputs);
    ~TwinModelPane() override;

    const TwinModelPaneInputs& inputs() const { return inputs_; }

    // What the pane last handed to the viewer (the seam tests drive the pane by).
    const TwinModelInputs& viewInputs() const { return viewInputs_; }
    TwinModelView* view() const { return view_; }
    TwinViewMode mode() const { return mode_; }
    const std::optional<std::string>& layer() const { return layer_; }
    const std::optional<TwinElementSelection>& selection() const { return selection_; }
    const TwinPaneLayout& layout() const { return layout_; }
    TwinElementPopover* card() const { return card_; }
    TwinSideWindow* sideWindow() const { return sideWindow_; }
    int sidePageIndex() const { return sidePageIndex_; }

    // The viewer's reports.
    void onElementSelected(const std::optional<TwinElementSelection>& selection);
    void onEditOnDrawing(const TwinEditRequest& request);
    void openProperties(const TwinElementSelection& selection);
    void setMode(TwinViewMode mode);
    // The card's actions.
    engine::Future<void> deleteMark(TwinElementSelection selection);
    engine::Future<void> restateFigure(TwinElementSelection selection, TwinEditableFigure figure, double value);
    engine::Future<void> saveReshape(TwinGeometryEdit edit);

private:
    struct Side {
        TwinSideTool tool;
        TwinElementSelection selection;
        std::string markId;
    };

    void onMount() override;
    engine::Future<void> loadCredential();
    engine::Future<void> loadLayer();
    void saveLayer(const std::string& layer);
    std::optional<std::string> heldGuid() const;
    void showHighlight(const TwinElementSelection& selection);
    void clearHighlight();
    void closeCard();
    void openSide(TwinSideTool tool, const TwinElementSelection& selection, bool quiet = false);
    void closeSide();
    void editOnDrawing(const TwinElementSelection& selection);
    void openDetails(const std::string& lineItemId);
    void takeoffChanged();
    vondi::SourceAnchor anchorOf(const TwinElementSelection& selection) const;
    vondi::SourceAnchor markAnchorOf(const TwinElementSelection& selection, const std::string& markId) const;
    void openSource(const vondi::SourceAnchor& anchor) const;
    std::optional<std::string> selectedLineItem() const;

    // The chrome and what the viewer is given.
    void buildChrome();
    void rebuild();
    TwinModelInputs viewerInputs();
    vondi::Json themeTable() const;
    void showFooter();
    void layOut();
    void syncCard();
    void syncSide();

    TwinModelPaneInputs inputs_;
    // The view state.
    std::optional<std::string> authorization_;
    std::optional<std::string> layer_;
    bool preferencesLoaded_ = false;
    TwinViewMode mode_ = TwinViewMode::model;
    std::optional<Side> side_;
    int sidePageIndex_ = 0;
    std::optional<std::string> errorText_;
    bool nothingBuilt_ = false;
    std::optional<std::string> emptyMessage_;
    TwinModelSummary summary_;
    std::optional<TwinElementSelection> selection_;
    std::optional<std::string> focusLineItemId_;
    std::shared_ptr<TwinHighlightNotifier> highlight_;
    std::shared_ptr<ViewerCredential> credential_;

    // The widgets.
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* notice_ = nullptr;
    Gtk::Box* content_ = nullptr;
    Gtk::ToggleButton* model3d_ = nullptr;
    Gtk::ToggleButton* plan2d_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::Container* area_ = nullptr;
    Gtk::Box* viewSlot_ = nullptr;
    Gtk::Box* sideSlot_ = nullptr;
    Gtk::Box* cardSlot_ = nullptr;
    Gtk::Label* footer_ = nullptr;
    Gtk::Label* faceLine_ = nullptr;
    TwinModelView* view_ = nullptr;
    TwinElementPopover* card_ = nullptr;
    TwinSideWindow* sideWindow_ = nullptr;
    TwinModelInputs viewInputs_;
    TwinPaneLayout layout_;
    bool settingMode_ = false;
};

}  // namespace quillory
