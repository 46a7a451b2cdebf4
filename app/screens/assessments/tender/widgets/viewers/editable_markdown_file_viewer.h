#pragma once

// A markdown file opened in an editor for changes in place. Nothing is ever
// saved: the document lives only while the viewer shows the same entry.

#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"
#include "app/screens/files/file_viewer_item.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class RichTextSurface;
}

namespace quillory {

struct EditableMarkdownFileViewerInputs {
    FileViewerItem item;
};

class EditableMarkdownFileViewer : public engine::ui::View<Gtk::Box> {
public:
    EditableMarkdownFileViewer(engine::Ref ref, EditableMarkdownFileViewerInputs inputs);
    ~EditableMarkdownFileViewer() override;

    // A new entry reloads (dropping unsaved changes) only when its id differs.
    void setInputs(EditableMarkdownFileViewerInputs inputs);

    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    // The document being edited, or none.
    vondi::RichTextSurface* editor() const { return editor_.get(); }

    // Editor documents built and not yet disposed, in the whole process.
    static int liveEditorsForTesting();

private:
    void onMount() override;
    engine::Future<void> loadContent(std::uint64_t generation);
    void disposeEditor();
    void showContent();

    EditableMarkdownFileViewerInputs inputs_;
    bool loading_ = true;
    std::optional<std::string> error_;
    TransferCounts transfer_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<vondi::RichTextSurface> editor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Gtk::Box* area_ = nullptr;
};

}  // namespace quillory
