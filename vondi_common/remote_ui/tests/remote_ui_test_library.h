#pragma once

// A small local library for the document view's tests and the demo, while
// the product's builders are placeholders: Column (children), Text (text or
// number), Folded (a folded list of items, 2 shown), Button (fires onOpen
// with its itemId) and Scroll (a fixed-height scrolled column). Every widget
// is named by its "name" argument, else by its component.

#include "vondi_common/remote_ui/remote_ui_widget_library.h"

namespace remote_ui_test {

vondi::RemoteUiWidgetLibrary testLibrary(const vondi::RemoteUiRenderConfig& config);

}  // namespace remote_ui_test
