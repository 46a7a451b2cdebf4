#pragma once

// The ViewContext a screen hands to the operations it starts: shown while its
// view is, with notices on the dialog layer above it.

#include "app/services/providers/view_context.h"

#include <memory>

namespace Gtk {
class Widget;
}
namespace engine::ui {
class ViewScopes;
}

namespace quillory {

// mounted() holds until the widget is destroyed or the view's scopes end
// (it left its window for good); showNotice opens a one-button dialog on the
// nearest dialog layer, and completes at once when the view is gone.
std::shared_ptr<ViewContext> widgetViewContext(Gtk::Widget& widget, engine::ui::ViewScopes& scopes);

template <typename V>
std::shared_ptr<ViewContext> viewContextOf(V& view) {
    return widgetViewContext(view, view.scopes());
}

}  // namespace quillory
