#include "engine/ui/scoped_value.h"

#include "engine/async/listenable.h"

#include <glib-object.h>
#include <gtkmm/widget.h>

#include <map>

namespace engine::ui::detail {

struct ScopedSlot {
    std::shared_ptr<const void> value;
    ChangeNotifier changed;
};

namespace {

using Slots = std::map<const void*, std::unique_ptr<ScopedSlot>>;

GQuark slotsQuark() {
    static GQuark quark = g_quark_from_static_string("engine-ui-scoped-values");
    return quark;
}

Slots* slotsOf(GtkWidget* widget) { return static_cast<Slots*>(g_object_get_qdata(G_OBJECT(widget), slotsQuark())); }

}  // namespace

ScopedSlot* slotAt(Gtk::Widget& widget, const void* key, const std::string&, bool create) {
    Slots* slots = slotsOf(widget.gobj());
    if (!slots) {
        if (!create) return nullptr;
        slots = new Slots();
        // The slots go with the widget.
        g_object_set_qdata_full(G_OBJECT(widget.gobj()), slotsQuark(), slots,
                                [](gpointer data) { delete static_cast<Slots*>(data); });
    }
    auto& slot = (*slots)[key];
    if (!slot) {
        if (!create) return nullptr;
        slot = std::make_unique<ScopedSlot>();
    }
    return slot.get();
}

ScopedSlot* findSlot(const Gtk::Widget& widget, const void* key) {
    // Up the C widgets: finding each parent's C++ wrapper costs more than the rest of a step.
    for (GtkWidget* w = const_cast<GtkWidget*>(widget.gobj()); w; w = gtk_widget_get_parent(w)) {
        if (Slots* slots = slotsOf(w)) {
            auto it = slots->find(key);
            if (it != slots->end() && it->second) return it->second.get();
        }
    }
    return nullptr;
}

void setSlotValue(ScopedSlot& slot, std::shared_ptr<const void> value) {
    // Kept alive while listeners are told: one of them may replace it again.
    auto previous = std::exchange(slot.value, std::move(value));
    slot.changed.notifyListeners();
}

const void* slotValue(const ScopedSlot& slot) { return slot.value.get(); }

Subscription listenSlot(ScopedSlot& slot, std::function<void()> callback) {
    return slot.changed.addListener(std::move(callback));
}

}  // namespace engine::ui::detail
