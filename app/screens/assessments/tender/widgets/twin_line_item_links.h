#pragma once

// Links from a picked model element to line items. A change is never applied
// directly: each mark the element is built from gets its own proposed change
// in the overlay pool, for a reviewer to accept or reject.

#include "app/screens/assessments/tender/widgets/twin_line_item_link_rules.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "engine/ui/virtual_list_key.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Entry;
class Label;
class ProgressBar;
class ScrolledWindow;
class Widget;
}  // namespace Gtk

namespace engine::ui {
class VirtualList;
}

namespace quillory {

struct TwinLinkRequest {
    TwinElementSelection selection;
    std::vector<TwinElementMark> marks;
    // True to link, false to unlink.
    bool link = true;
    std::string lineItemId;
};

// "Which measurement?" over the dialog layer of context; none on "Cancel" or a dismissal.
engine::Future<std::optional<TwinElementMark>> showTwinMarkChooser(Gtk::Widget& context,
                                                                   std::vector<TwinElementMark> marks,
                                                                   std::string lineItemName,
                                                                   std::optional<std::string> unit);

// Stages the link or unlink for each mark concerned and reports through
// toasts over context. Staging is a server write: once started it completes
// even when context goes, and only what it shows is skipped then.
engine::Future<void> handleTwinLinkRequest(std::string assessmentId, WidgetHandle context, engine::Ref ref,
                                           TwinLinkRequest request);

// The searchable list of the assessment's line items, with a link or unlink
// button on each.
class TwinLineItemLinkEditor : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int listHeight = 220;

    TwinLineItemLinkEditor(engine::Ref ref, std::string assessmentId, TwinElementSelection selection);
    ~TwinLineItemLinkEditor() override;

    const std::string& query() const { return query_; }
    const std::optional<std::string>& runningItem() const { return running_; }
    // The ids of the rows shown, in order.
    std::vector<std::string> shownIds() const;

private:
    void onMount() override;
    void showTree();
    void applyFilter();
    Gtk::Widget* buildRow(std::size_t index);
    void updateRow(Gtk::Widget& row, std::size_t index);
    void updateButtons();
    engine::Future<void> change(std::string lineItemId, bool linked);

    std::string assessmentId_;
    TwinElementSelection selection_;
    std::string query_;
    std::optional<std::string> running_;
    // The items a search can show, and their names in lower case.
    std::vector<vondi::LineItemPtr> all_;
    std::vector<std::string> names_;
    std::vector<engine::ui::RowKey> keys_;
    // Indexes into all_ of the rows shown.
    std::vector<std::size_t> shown_;

    Gtk::Entry* search_ = nullptr;
    Gtk::ProgressBar* loading_ = nullptr;
    Gtk::Button* retry_ = nullptr;
    Gtk::Label* empty_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
};

}  // namespace quillory
