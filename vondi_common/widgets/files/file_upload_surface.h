#pragma once

// The area that takes files: a click opens the chooser, files dropped on it
// go to the dropped-files action. While files hover over it, it is tinted in
// the primary colour (over 120 ms) and the full form's title reads "Drop
// files here". Disabled, it ignores clicks and drops and never highlights.

#include "engine/async/timer.h"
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

class DocBox;
struct DocBoxLook;

struct FileUploadSurfaceOptions {
    std::function<void()> onBrowse;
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
    bool hovering() const { return hovering_; }
    // Files hovering over the surface; ignored while it takes no drops.
    void setDragHovering(bool hovering);
    // False when the surface takes no drops; the paths are then dropped.
    bool dropFiles(const std::vector<std::string>& paths);
    // The panel's look now (mid-way while it changes).
    const DocBoxLook& look() const;
    // The look it settles on, hovering or not.
    DocBoxLook restingLook(bool hovering) const;

protected:
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void animateTo(bool hovering);
    bool browse();

    FileUploadSurfaceOptions options_;
    DocBox* panel_ = nullptr;
    Gtk::Label* title_ = nullptr;
    bool hovering_ = false;
    // 0 resting, 1 hovering; moves over 120 ms.
    double progress_ = 0;
    double from_ = 0;
    engine::Duration animationStart_{};
    engine::PeriodicTimer animation_;
    // Files dragged from the desktop, while the surface takes drops.
    std::unique_ptr<drop_target::DropZone> dropZone_;
};

}  // namespace vondi
