#pragma once

// One line item of the hierarchical list as a card: name, processing
// status, cost, evidence and pricing chips, selection, expansion and the
// action menu, on a surface that marks highlighted, unseen-changed and
// 3D-lit items. It keeps no state: every action goes back to the host, which
// rebuilds it with new inputs.

#include "app/models/quantity_source.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_frame.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_host_widgets.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_texts.h"

#include <functional>
#include <optional>

namespace quillory {

struct LineItemCardInputs {
    vondi::LineItemPtr lineItem;
    std::function<void()> onTap;
    // The expansion toggle exists only with this.
    std::function<void()> onToggleExpand;
    bool isExpanded = false;
    std::function<void(vondi::LineItemPtr)> onDelete;
    std::function<void(vondi::LineItemPtr)> onEdit;
    std::function<void(vondi::LineItemPtr)> onCreateChild;
    std::function<void()> onShowDetails;
    bool isHighlighted = false;
    bool isTwinLit = false;
    // The highlighted border; the appearance's accent without one.
    std::optional<vondi::Argb> accentColor;
    LineItemCardConfig config;
    // The unified layouts show a checkbox only with this.
    std::function<void(bool)> onSelectionChanged;
    std::optional<vondi::ProcessingStatus> processingStatus;
    std::optional<bool> selectionState;
    bool selectsChildren = false;
    // Managed widgets the card takes over and only places.
    Gtk::Widget* trailing = nullptr;
    Gtk::Widget* reviewButton = nullptr;
    std::optional<QuantitySource> quantitySource;
    bool showMarkup = false;
    bool showPreMarginCost = false;
};

class LineItemCard : public LineItemCardFrame {
public:
    LineItemCard(engine::Ref ref, LineItemCardInputs inputs);
    ~LineItemCard() override;

    // Inputs that show the same pieces in the same order bring the built layout to them in place;
    // others drop it and build afresh.
    void setInputs(LineItemCardInputs inputs);
    // The built layout brought to these inputs in place; false, with the card and the inputs
    // untouched, when only a new build would show them.
    bool takeInputsInPlace(LineItemCardInputs& inputs);
    const LineItemCardInputs& inputs() const { return inputs_; }
    // The layout in use; classic or wide before any width is known.
    LineItemCardLayout layout() const;
    // The highlight's colour when no accentColor is given.
    vondi::Argb effectiveAccent() const;

protected:
    int kindForWidth(int width) const override;
    Gtk::Widget* buildKind(int kind) override;
    void kindShown(int kind, Gtk::Widget& layout) override;
    int kindBeforeWidth() const override;

private:
    class Builder;
    struct WidePieces;

    void onMount() override;
    void refreshSurface();
    // Colours are taken when the rows are built: a new look builds them again.
    void rebuild();
    void dropBuilt();

    LineItemCardInputs inputs_;
    LineItemHostWidgets hosted_;
    std::optional<vondi::Argb> preferredAccent_;
    engine::Subscription themeChanged_;
};

}  // namespace quillory
