#include "engine/router/page_scope.h"

#include "engine/async/uncaught.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace engine {

namespace {

struct PageLeftCallbacks {
    std::map<std::uint64_t, std::function<void()>> callbacks;
    std::uint64_t nextId = 1;
};

GQuark callbacksQuark() {
    static const GQuark quark = g_quark_from_static_string("engine-page-left");
    return quark;
}

std::shared_ptr<PageLeftCallbacks> callbacksOf(GtkWidget* widget) {
    auto* held = static_cast<std::shared_ptr<PageLeftCallbacks>*>(g_object_get_qdata(G_OBJECT(widget), callbacksQuark()));
    return held ? *held : nullptr;
}

void collect(GtkWidget* widget, std::vector<std::shared_ptr<PageLeftCallbacks>>& out) {
    if (auto callbacks = callbacksOf(widget)) out.push_back(std::move(callbacks));
    if (GTK_IS_CONTAINER(widget)) {
        // forall, not foreach: a view may sit in a container's internal children.
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                collect(child, *static_cast<std::vector<std::shared_ptr<PageLeftCallbacks>>*>(data));
            },
            &out);
    }
}

}  // namespace

Subscription onPageLeft(Gtk::Widget& widget, std::function<void()> callback) {
    auto callbacks = callbacksOf(widget.gobj());
    if (!callbacks) {
        callbacks = std::make_shared<PageLeftCallbacks>();
        g_object_set_qdata_full(G_OBJECT(widget.gobj()), callbacksQuark(),
                                new std::shared_ptr<PageLeftCallbacks>(callbacks),
                                [](gpointer held) { delete static_cast<std::shared_ptr<PageLeftCallbacks>*>(held); });
    }
    auto id = callbacks->nextId++;
    callbacks->callbacks.emplace(id, std::move(callback));
    std::weak_ptr<PageLeftCallbacks> weak = callbacks;
    return Subscription([weak, id] {
        if (auto held = weak.lock()) held->callbacks.erase(id);
    });
}

void endPageScopes(Gtk::Widget& root) {
    std::vector<std::shared_ptr<PageLeftCallbacks>> found;
    collect(root.gobj(), found);
    // Outermost first, each callback once; a callback may end or register others meanwhile.
    for (auto& callbacks : found) {
        while (!callbacks->callbacks.empty()) {
            auto first = callbacks->callbacks.begin();
            auto callback = std::move(first->second);
            callbacks->callbacks.erase(first);
            try {
                callback();
            } catch (...) {
                reportUncaughtError(std::current_exception(), captureStackText(), ErrorOrigin::toolkit);
            }
        }
    }
}

}  // namespace engine
