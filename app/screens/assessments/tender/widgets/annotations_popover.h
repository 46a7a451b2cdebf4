#pragma once

// The marks popover of the drawing viewer: the page's marks by layer, one row
// per mark or combination, with show/hide toggles on every layer and row and
// the row actions, or, in whole-drawing scope, the file's take-off schedule.
// It fills the window: a click outside its panel closes it.

#include "app/models/takeoff_overlay_visibility.h"
#include "app/screens/assessments/widgets/semantic_area_naming.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Box;
class Fixed;
class ScrolledWindow;
}

namespace vondi {
class LinkedLineItemsIndex;
}

namespace quillory {

struct TakeoffScheduleMark;

struct AnnotationsPopoverInputs {
    // The button the panel hangs from, looked up when placed; none when it is not there.
    std::function<Gtk::Widget*()> anchor;
    std::string assessmentId;
    std::string fileId;
    std::vector<PageAnnotationEntry> entries;
    std::function<std::vector<std::string>(const std::string& markId)> lineItemIdsForMark;
    // The links of a tree, kept by the opener for the tree it last saw; none: the panel makes its own.
    std::function<std::shared_ptr<const vondi::LinkedLineItemsIndex>(const std::vector<vondi::LineItemPtr>&)> linkedIndexFor;
    OverlayIdSet hiddenLayers;
    OverlayIdSet hiddenIds;
    OverlayIdSet shownIds;
    bool wholeDrawing = false;
    std::optional<std::string> comparedMarkId;
    std::function<void(const std::string& layerName)> onToggleLayer;
    std::function<void(const std::string& markId, bool hidden)> onToggleMark;
    std::function<void(bool visible)> onSetAllVisible;
    std::function<void(bool wholeDrawing)> onScope;
    std::function<void(const TakeoffScheduleMark& mark, const std::set<std::string>& ids)> onOpenScheduleMark;
    std::function<void(const TakeoffScheduleMark& mark)> onCompare;
    std::function<void(const std::string& markId)> onHighlight;
    std::function<void(std::shared_ptr<const vondi::Annotation>)> onEdit;
    std::function<engine::Future<void>(std::shared_ptr<const vondi::Annotation>)> onDelete;
    std::function<engine::Future<void>()> onLinked;
    std::function<void(const std::string& markId)> onLink;
    std::function<void(const vondi::LineItemPtr&)> onOpenLineItem;
    std::function<void()> onClose;
};

class AnnotationsPopover : public engine::ui::View<Gtk::EventBox> {
public:
    static constexpr int kPanelWidth = 440;
    static constexpr int kBodyMaxHeight = 400;
    static constexpr int kEdge = 8;
    static constexpr int kBelowAnchor = 36;
    // Rows built at first, a little over the body's 400 px; more as the list scrolls.
    static constexpr std::size_t kRowsAhead = 12;

    AnnotationsPopover(engine::Ref ref, AnnotationsPopoverInputs inputs);
    ~AnnotationsPopover() override;

    // The panel's top-left corner for an anchor whose bottom-right corner is at (right, bottom) on a screen that wide.
    static std::pair<double, double> panelOrigin(double anchorRight, double anchorBottom, double screenWidth);
    // A mark's row is drawn faded: hidden by its id, or by its layer unless shown by its id.
    bool everythingHidden() const;
    std::size_t rowsBuilt() const { return rowsBuilt_; }

private:
    struct Row {
        const PageAnnotationEntry* entry = nullptr;
        std::optional<std::string> layer;  // a header before the row
        int layerCount = 0;
        bool layerHidden = false;
    };
    void onMount() override;
    void build();
    void buildBody();
    std::vector<Row> rows() const;
    Gtk::Widget* layerHeader(const std::string& name, int count, bool hidden, std::uint32_t colour);
    Gtk::Widget* row(const PageAnnotationEntry& entry, bool layerHidden);
    void buildMoreRows();
    // The body's height: its content's, at most 400 (a panel in a fixed layer gets only its least height).
    void fitBody();
    void place();

    AnnotationsPopoverInputs inputs_;
    std::optional<std::string> selectedId_;
    std::optional<std::vector<vondi::LineItemPtr>> lineItems_;
    // Of lineItems_, shared by the rows.
    std::shared_ptr<const vondi::LinkedLineItemsIndex> linkedIndex_;
    std::vector<Row> rows_;
    std::size_t rowsBuilt_ = 0;
    Gtk::Fixed* fixed_ = nullptr;
    Gtk::Box* panel_ = nullptr;
    Gtk::Box* list_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    std::pair<int, int> placedAt_{-1, -1};
    // The anchor's moves move the panel: a toolbar rebuilt with the popover lays out after it.
    Gtk::Widget* watchedAnchor_ = nullptr;
    sigc::connection anchorMoves_;
};

}  // namespace quillory
