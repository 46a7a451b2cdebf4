#pragma once

// The row of a group line item in the hierarchical list: its name, total
// and cost breakdown by type, group pricing chips, the evidence, warnings and
// tags of its whole subtree, selection, the expand/collapse chevron and the
// action menu. Stateless: new inputs of the same pieces bring the built row to
// them in place (a list handing a row over to another item), others rebuild it;
// setExpanded only turns the chevron.

#include "app/screens/assessments/widgets/line_items/line_item_card_frame.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_host_widgets.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_texts.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

class LineItemChevronToggle;
struct LineItemGroupSubtree;

struct LineItemGroupHeaderInputs {
    vondi::LineItemPtr lineItem;
    bool isExpanded = false;
    std::function<void()> onToggleExpand;
    std::function<void()> onTap;
    int depth = 0;
    std::function<void(vondi::LineItemPtr)> onEdit;
    std::function<void(vondi::LineItemPtr)> onDelete;
    std::function<void(vondi::LineItemPtr)> onCreateChild;
    std::function<void()> onShowDetails;
    std::optional<bool> selectionState;
    // The checkbox exists only with this.
    std::function<void(bool)> onSelectionChanged;
    bool selectsChildren = false;
    // Managed widgets the header takes over and only places.
    Gtk::Widget* trailing = nullptr;
    Gtk::Widget* reviewButton = nullptr;
    bool showMarkup = false;
    bool showPreMarginCost = false;
    // What the row shows of the group's whole subtree, when the list worked it out for its tree;
    // without it the row walks the subtree itself.
    std::shared_ptr<const LineItemGroupSubtree> subtree;
};

class LineItemGroupHeader : public LineItemCardFrame {
public:
    LineItemGroupHeader(engine::Ref ref, LineItemGroupHeaderInputs inputs);
    ~LineItemGroupHeader() override;

    // The row as a new one with these inputs shows; the built layout is kept when they give the
    // same pieces (the other layout goes).
    void setInputs(LineItemGroupHeaderInputs inputs);
    // The list expanded or collapsed the group: the chevron turns, nothing is rebuilt.
    void setExpanded(bool expanded);
    const LineItemGroupHeaderInputs& inputs() const { return inputs_; }
    // Before any width is known: narrow.
    bool isWide() const { return activeKind() == 1; }

protected:
    int kindForWidth(int width) const override;
    Gtk::Widget* buildKind(int kind) override;
    int kindBeforeWidth() const override;
    void kindShown(int kind, Gtk::Widget& layout) override;

private:
    class Builder;
    struct Pieces;

    void onMount() override;
    void adopt(LineItemGroupHeaderInputs inputs);
    // Every built layout goes; the next frame builds afresh.
    void dropBuilt();

    LineItemGroupHeaderInputs inputs_;
    LineItemHostWidgets hosted_;
    std::vector<LineItemChevronToggle*> toggles_;
    // Each layout's pieces, by kind, while it is built.
    std::array<std::unique_ptr<Pieces>, 2> pieces_;
    engine::Subscription themeChanged_;
};

}  // namespace quillory
