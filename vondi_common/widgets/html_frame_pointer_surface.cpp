#include "vondi_common/widgets/html_frame_pointer_surface.h"

#include <utility>

namespace vondi {

HtmlFramePointerSurface::HtmlFramePointerSurface(engine::Ref ref, std::shared_ptr<HtmlFramePointerController> controller,
                                                 Gtk::Widget& child)
    : HtmlFrameOcclusion(
          std::move(ref),
          [weak = std::weak_ptr<HtmlFramePointerController>(controller)](bool covered) {
              if (auto c = weak.lock()) c->setOccluded(covered);
          },
          child),
      controller_(std::move(controller)) {}

}  // namespace vondi
