#pragma once

// The drawing viewer's measure toolbar: the editor's tools in a scrolling
// strip with the current tool's control, the layer and colour menus, the
// finish buttons of drafts and the actions on the selected or picked marks,
// then the scale status and "Done". It listens to the editor itself, so an
// editor change rebuilds this bar and nothing else of the viewer.

#include "app/screens/assessments/tender/widgets/measurement_layers.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class ToggleButton;
class Widget;
}

namespace quillory {

class CurrentLayerMenu;
class MeasurementColorMenuButton;
class PdfMeasurementEditorController;
class ScrollableToolStrip;
class ToolStripScroll;
enum class PdfMeasureTool;

struct MeasureToolDescription {
    PdfMeasureTool tool;
    const char* key;
    const char* icon;
    const char* tooltip;
};

// The tools in the order the toolbar shows them.
const std::vector<MeasureToolDescription>& measureTools();

struct MeasureToolbarInputs {
    std::shared_ptr<PdfMeasurementEditorController> editor;
    std::shared_ptr<ToolStripScroll> scroll;
    // Without an assessment there is no layer menu.
    bool withLayers = false;
    std::function<std::vector<MeasurementLayer>()> layers;
    std::function<std::optional<std::string>()> currentLayer;
    std::function<void(std::string)> chooseLayer;
    // Runs on every press of the tool's button, after the tool is chosen.
    std::function<void(PdfMeasureTool)> onToolPressed;
    // The current tool's control, or null when it has none. Handing back the
    // widget already shown keeps it; another one replaces it.
    std::function<Gtk::Widget*(PdfMeasureTool)> toolControl;
    std::function<void()> onWallsView;
    std::function<void()> onFinishCorners;
    std::function<void()> onRename;
    std::function<void()> onPitch;
    std::function<void()> onGroup;
    std::function<void()> onDelete;
    std::function<void(const std::string& markId)> onLink;
    std::function<void(const std::string& markId, const std::string& label)> onFile;
    // The line items of the selected saved mark; null for none.
    std::function<Gtk::Widget*(const std::string& markId)> lineItemsControl;
    std::function<Gtk::Widget*()> scaleStatus;
    std::function<void()> onDone;
};

class MeasureToolbar : public engine::ui::View<Gtk::Box> {
public:
    static constexpr std::chrono::milliseconds kRevealDuration{180};

    MeasureToolbar(engine::Ref ref, MeasureToolbarInputs inputs);
    ~MeasureToolbar() override;

    // Builds the bar again from the editor and the viewer's state.
    void rebuild();
    int builds() const { return builds_; }
    bool selectionActionsShown() const { return selectionActionsShown_; }
    ScrollableToolStrip* strip() const { return strip_; }

private:
    // The tools, walls view and menus stay and are updated; the rest is built anew.
    void buildLastingTools();
    void updateLastingTools();
    std::vector<Gtk::Widget*> changingTools();
    Gtk::ToggleButton* toolButton(const MeasureToolDescription& tool);
    void revealSelectionActions(bool shown);

    MeasureToolbarInputs inputs_;
    ScrollableToolStrip* strip_ = nullptr;
    Gtk::Box* tail_ = nullptr;
    Gtk::Box* lasting_ = nullptr;
    Gtk::Box* changing_ = nullptr;
    Gtk::Box* toolControlSlot_ = nullptr;
    std::vector<std::pair<PdfMeasureTool, Gtk::ToggleButton*>> toolButtons_;
    Gtk::ToggleButton* walls_ = nullptr;
    CurrentLayerMenu* layers_ = nullptr;
    MeasurementColorMenuButton* colour_ = nullptr;
    bool selectionActionsShown_ = false;
    bool settingActive_ = false;
    int builds_ = 0;
    engine::Subscription editorListener_;
    engine::Subscription revealAfterFrame_;
};

}  // namespace quillory
