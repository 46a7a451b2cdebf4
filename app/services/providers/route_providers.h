#pragma once

// The location the shell shows and the actions each page publishes for the
// app bar.

#include "engine/state/providers.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace quillory {

// The current location ("/dashboard", "/records/r1?tab=files"); empty until
// the shell writes it after its first frame. Kept for the container's life.
extern const engine::StateProvider<std::string> activeRouteLocationProvider;

// One action of a page's app bar: an icon button drawn from `materialIcon`
// when `build` is empty (the app bar draws it white at 16 px), otherwise
// `build` makes a fresh widget each time, shown unchanged.
struct PageAction {
    std::string name;
    std::string tooltip;
    std::string materialIcon;
    std::function<void()> onPressed;
    std::function<GtkWidget*()> build;
};

// A page writes its actions under its own location; the app bar reads the
// current location's. Each location's list starts empty and is disposed when
// nobody watches it.
extern const engine::StateProviderFamily<std::vector<PageAction>, std::string> pageActionsProvider;

}  // namespace quillory
