#pragma once

// The row that stands for one mark wherever marks are listed: its shape, its
// name and figure, where it came from, what it backs, and its actions.

#include "app/screens/assessments/widgets/semantic_area_naming.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/listboxrow.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Box;
}

namespace vondi {
class LinkedLineItemsIndex;
}

namespace quillory {

struct AnnotationListItemInputs {
    PageAnnotationEntry entry;
    std::string assessmentId;
    // The root items of the assessment's tree.
    std::vector<vondi::LineItemPtr> lineItems;
    bool selected = false;
    int pieceCount = 1;
    std::optional<std::string> combinedText;
    std::function<void(const std::string& annotationId)> onTap;
    std::function<void(std::shared_ptr<const vondi::Annotation>)> onEditGeometry;
    std::function<engine::Future<void>()> onLinked;
    // Replaces the built-in link dialog.
    std::function<void(const std::string& annotationId)> onLink;
    std::function<engine::Future<void>(std::shared_ptr<const vondi::Annotation>)> onDelete;
    std::set<std::string> alsoLinkedIds;
    std::function<void(const vondi::LineItemPtr&)> onOpenLineItem;
    // Made from lineItems and shared by a list's rows: each row looks its links up instead of walking the tree.
    std::shared_ptr<const vondi::LinkedLineItemsIndex> linkedIndex{};
};

class AnnotationListItem : public engine::ui::View<Gtk::ListBoxRow> {
public:
    AnnotationListItem(engine::Ref ref, AnnotationListItemInputs inputs);
    ~AnnotationListItem() override;

private:
    void rebuild();
    void buildButtons(Gtk::Box& trailing, bool saved);
    engine::Future<void> runDelete();

    AnnotationListItemInputs inputs_;
    bool confirmingDelete_ = false;
    bool deleting_ = false;
};

// "Measurements on this page": one row per entry, with the link action only;
// a progress indicator until the tree first loads. Completes when closed.
engine::Future<void> showPageAnnotationsDialog(std::string assessmentId, Gtk::Widget& context,
                                               std::vector<PageAnnotationEntry> entries, engine::Ref ref);

}  // namespace quillory
