#include "app/core/widgets/responsive_breakpoints.h"

#include "app/core/build_context_extensions.h"

namespace quillory {

bool ResponsiveBreakpoints::isMobile(const Gtk::Widget& context) {
    return isMobile(BuildContextExtensions::screenWidth(context));
}

}  // namespace quillory
