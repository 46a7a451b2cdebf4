#pragma once

// An office file (xlsx, xls, docx, doc) in the backend's hosted viewers or
// the built-in one, with a switch between them. A hosted page runs in the
// office viewer frame, which keeps it among the viewers and opens no windows.

#include "app/screens/files/file_viewer_item.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class OfficeDocumentView;
}

namespace quillory {

struct OfficeFileViewerInputs {
    FileViewerItem item;
    vondi::SupportedFileType fileType = vondi::SupportedFileType::docx;
    OfficeViewerResolver resolveViewers;
    // A managed built-in viewer.
    std::function<Gtk::Widget*()> fallbackBuilder;
};

// The name the hosted viewers are asked under: the trimmed name, else the id, with the type's extension.
std::string officeViewerRequestName(const FileViewerItem& item, vondi::SupportedFileType type);

class OfficeFileViewer : public engine::ui::View<Gtk::Box> {
public:
    OfficeFileViewer(engine::Ref ref, OfficeFileViewerInputs inputs);
    ~OfficeFileViewer() override;

    // The office view is keyed by the item's id: only another id makes a new one.
    void setInputs(OfficeFileViewerInputs inputs);

    vondi::OfficeDocumentView* documentView() const { return view_; }

private:
    void build();

    OfficeFileViewerInputs inputs_;
    vondi::OfficeDocumentView* view_ = nullptr;
};

}  // namespace quillory
