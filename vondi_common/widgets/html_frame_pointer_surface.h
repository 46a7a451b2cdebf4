#pragma once

// The pointer gate of an embedded web frame: a controller holding whether the
// frame may take pointer input, the surface that keeps it current, and the
// gate a hosting viewer holds. On this desktop the flag acts on nothing: the
// toolkit's own hit testing already sends pointer input where it belongs.

#include "vondi_common/widgets/html_frame_occlusion.h"

#include <cstdint>
#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace vondi {

class HtmlFramePointerController {
public:
    bool acceptsPointer() const { return acceptsPointer_; }
    // The platform frame a host's gate bound; none on this platform.
    GtkWidget* boundFrame() const { return boundFrame_; }
    void bindFrame(GtkWidget* frame) { boundFrame_ = frame; }
    // No one is told: nothing on this platform reads the flag as it changes.
    void setOccluded(bool covered) {
        if (acceptsPointer_ == covered) acceptsPointer_ = !covered;
    }
    void dispose() { boundFrame_ = nullptr; }

private:
    bool acceptsPointer_ = true;
    GtkWidget* boundFrame_ = nullptr;
};

// The web view (child) inside the frame's occlusion check, reporting to controller.
class HtmlFramePointerSurface : public HtmlFrameOcclusion {
public:
    HtmlFramePointerSurface(engine::Ref ref, std::shared_ptr<HtmlFramePointerController> controller,
                            Gtk::Widget& child);
    const std::shared_ptr<HtmlFramePointerController>& controller() const { return controller_; }

private:
    std::shared_ptr<HtmlFramePointerController> controller_;
};

// What a viewer with an embedded frame holds: its one controller.
class ViewerFrameGate {
public:
    ViewerFrameGate() : controller_(std::make_shared<HtmlFramePointerController>()) {}
    const std::shared_ptr<HtmlFramePointerController>& controller() const { return controller_; }
    // Given the web view once it is made; nothing to bind on this platform.
    void bind(int64_t /*viewId*/) {}
    void dispose() { controller_->dispose(); }

private:
    std::shared_ptr<HtmlFramePointerController> controller_;
};

}  // namespace vondi
