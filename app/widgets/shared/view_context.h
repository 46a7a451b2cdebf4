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
// nearest dialog layer, and completes at once when the view is gone;
// showToast goes to the toast layer above the view.
std::shared_ptr<ViewContext> widgetViewContext(Gtk::Widget& widget, engine::ui::ViewScopes& scopes);

// The view a widget-backed context stands for while it is mounted; null once
// it has gone, or for a context of another kind. Dialogs of other parts open on it.
Gtk::Widget* viewContextWidget(const ViewContext& context);

template <typename V>
std::shared_ptr<ViewContext> viewContextOf(V& view) {
    return widgetViewContext(view, view.scopes());
}

}  // namespace quillory
