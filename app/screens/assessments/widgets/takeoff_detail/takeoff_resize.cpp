/*
 * Settles a widget's pending size request by measuring it, then queues a fresh resize.
 */
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_resize.h"

#include <gtkmm/widget.h>

namespace quillory {

void queueResizeAtWidth(Gtk::Widget& widget) {
    const int width = widget.get_allocated_width();
    // GTK reports an allocated width of 1 before the first allocation.
    if (width > 1) {
        int minimum = 0, natural = 0;
        if (widget.get_request_mode() == Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH) {
            widget.get_preferred_height_for_width(width, minimum, natural);
        } else {
            widget.get_preferred_height(minimum, natural);
        }
    }
    widget.queue_resize();
}

}  // namespace quillory
