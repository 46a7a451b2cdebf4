#pragma once

// The waiting uploads of one site visit in a bottom sheet: each with its
// preview, what it is and why it waits, and Retry, Save as record (a refused
// clip) and Discard. A discard hides the upload at once and is carried out
// when its undo offer ends unused.

#include "app/services/inspection/inspection_controller.h"
#include "app/services/records/queued_upload.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class ScrolledWindow;
class Widget;
}  // namespace Gtk

namespace engine::ui {
class VirtualList;
}

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

class UploadRowView;

struct InspectionUploadsSheetInputs {
    InspectionTarget target;
    std::string recordId;
    // The list's height cap (the sheet's share of the window less its handle); none: unbounded.
    int maxHeight = -1;
};

class InspectionUploadsSheet : public engine::ui::View<Gtk::Box> {
public:
    InspectionUploadsSheet(engine::Ref ref, InspectionUploadsSheetInputs inputs);
    ~InspectionUploadsSheet() override;

    engine::ui::VirtualList& list() { return *list_; }
    const std::vector<QueuedUpload>& rows() const { return rows_; }

    // The row's actions, as its buttons run them.
    void retry(const QueuedUpload& row, bool asRecord);
    void discard(const QueuedUpload& row);

protected:
    void onMount() override;

private:
    void show(const std::vector<QueuedUpload>& rows);
    Gtk::Widget* build(std::size_t index);
    engine::Future<void> reportRetry(engine::Future<void> running);

    InspectionUploadsSheetInputs inputs_;
    std::vector<QueuedUpload> rows_;
    // The queues have been listed (or failed to be): only then is an empty sheet "Everything has been uploaded.".
    bool listed_ = false;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> introFollow_;
};

// Opens the sheet for the record over opener (the window's overlay layer).
void openInspectionUploadsSheet(Gtk::Widget& opener, const engine::Ref& ref, InspectionTarget target,
                                std::string recordId);

}  // namespace quillory
