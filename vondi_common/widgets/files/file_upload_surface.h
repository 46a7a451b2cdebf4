#pragma once

// The area that takes files: a tap opens the chooser, files dropped on it go
// to the dropped-files action. Disabled, it ignores both.

#include "vondi_common/widgets/files/files_view_types.h"

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace drop_target {
class DropZone;
}

namespace vondi {

struct FileUploadSurfaceOptions {
    std::function<void()> onTap;
    std::function<void(const std::vector<std::string>& paths)> onFilesDropped;
    bool enabled = true;
    bool compact = false;
    std::string title;
    std::string subtitle;
    std::optional<std::string> hint;
};

class FileUploadSurface : public Gtk::EventBox {
public:
    explicit FileUploadSurface(FileUploadSurfaceOptions options);
    ~FileUploadSurface() override;

    bool acceptsDrops() const { return options_.enabled && bool(options_.onFilesDropped); }
    // Files hovering over the surface swap the title for "Drop files here".
    void setDragHovering(bool hovering);
    // False when the surface takes no drops; the paths are then dropped.
    bool dropFiles(const std::vector<std::string>& paths);

protected:
    bool on_button_release_event(GdkEventButton* event) override;

private:
    FileUploadSurfaceOptions options_;
    Gtk::Label* title_ = nullptr;
    bool hovering_ = false;
    // Files dragged from the desktop, while the surface takes drops.
    std::unique_ptr<drop_target::DropZone> dropZone_;
};

}  // namespace vondi
