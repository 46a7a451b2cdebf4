#include "app/core/layout/anchored_popover.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"

#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

namespace quillory {

namespace {

struct OpenPopover {
    engine::ui::OverlayLayer* layer = nullptr;
    std::uint64_t entry = 0;
    engine::Completer<void> done;
    engine::Subscription panelGone;
};

// Keyed by the panel, so a widget inside it finds its entry.
std::map<const Gtk::Widget*, std::shared_ptr<OpenPopover>>& openPopovers() {
    static auto* open = new std::map<const Gtk::Widget*, std::shared_ptr<OpenPopover>>();
    return *open;
}

void finishPopover(const Gtk::Widget* panel) {
    auto& open = openPopovers();
    auto it = open.find(panel);
    if (it == open.end()) return;
    auto popover = it->second;
    open.erase(it);
    popover->panelGone.cancel();
    if (!popover->done.isCompleted()) popover->done.complete();
}

engine::ui::OverlayLayer* layerFor(Gtk::Widget& anchor, bool root) {
    engine::ui::OverlayLayer* found = nullptr;
    for (Gtk::Widget* w = &anchor; w; w = w->get_parent()) {
        if (auto* layer = dynamic_cast<engine::ui::OverlayLayer*>(w)) {
            found = layer;
            if (!root) break;
        }
    }
    return found;
}

}  // namespace

PopoverPlacement placeAnchoredPopover(const PopoverBox& anchor, double overlayWidth, double overlayHeight,
                                      double panelWidth, double panelHeight) {
    PopoverPlacement out;
    const double bottom = anchor.y + anchor.height;
    out.below = overlayHeight - bottom >= anchor.y;
    out.alignLeft = anchor.x + anchor.width / 2 <= overlayWidth / 2;
    out.y = out.below ? bottom : anchor.y - panelHeight;
    out.x = out.alignLeft ? anchor.x : anchor.x + anchor.width - panelWidth;
    return out;
}

engine::Future<void> showAnchoredPopover(Gtk::Widget& anchor, Gtk::Widget* panel, bool useRootNavigator) {
    if (!panel) return engine::makeReadyFuture();
    auto* layer = layerFor(anchor, useRootNavigator);
    int ax = 0;
    int ay = 0;
    if (!layer || !anchor.translate_coordinates(*layer, 0, 0, ax, ay)) {
        // Never shown: nobody else owns it.
        if (!panel->get_parent()) delete panel;
        return engine::makeReadyFuture();
    }
    panel->show_all();
    Gtk::Requisition minimum;
    Gtk::Requisition natural;
    panel->get_preferred_size(minimum, natural);
    const PopoverBox box{double(ax), double(ay), double(anchor.get_allocated_width()),
                         double(anchor.get_allocated_height())};
    const PopoverPlacement placement = placeAnchoredPopover(box, layer->get_allocated_width(),
                                                            layer->get_allocated_height(), natural.width,
                                                            natural.height);

    auto popover = std::make_shared<OpenPopover>();
    popover->layer = layer;
    openPopovers()[panel] = popover;
    engine::ui::OverlayEntryOptions options;
    options.name = "anchored_popover";
    options.barrierArgb = 0x00000000;
    options.kind = engine::ui::PopupKind::popover;
    const Gtk::Widget* key = panel;
    popover->entry = layer->openEntry(anchor, *panel, options, [key] { finishPopover(key); });
    // The entry centres its content; the placement is fixed once, by the edges
    // it names, so a panel that grows later (a picker switching views) keeps
    // its right edge on the anchor's right edge, or its bottom on the anchor's top.
    // GTK margins cannot be negative: a panel taller than the room above stops at the edge.
    if (auto* holder = panel->get_parent()) {
        holder->set_halign(placement.alignLeft ? Gtk::ALIGN_START : Gtk::ALIGN_END);
        holder->set_valign(placement.below ? Gtk::ALIGN_START : Gtk::ALIGN_END);
        if (placement.alignLeft) {
            holder->set_margin_start(std::max(0, int(std::lround(placement.x))));
        } else {
            holder->set_margin_end(
                std::max(0, int(std::lround(layer->get_allocated_width() - (box.x + box.width)))));
        }
        if (placement.below) {
            holder->set_margin_top(std::max(0, int(std::lround(placement.y))));
        } else {
            holder->set_margin_bottom(std::max(0, int(std::lround(layer->get_allocated_height() - box.y))));
        }
    }
    // The entry dims the content below as a dialog does; under a popover it
    // stays as it was, while the barrier still takes every press outside.
    if (layer->openDialogs() == 1) {
        if (auto* content = layer->get_child()) content->set_sensitive(true);
    }
    // The panel goes with its entry: forget it then, whatever closed it.
    popover->panelGone = engine::ui::onWidgetDestroy(*panel, [key] { finishPopover(key); });
    return popover->done.future();
}

bool closeAnchoredPopover(Gtk::Widget& inside) {
    auto& open = openPopovers();
    Gtk::Widget* below = nullptr;  // the child of the layer on the way up
    for (Gtk::Widget* w = &inside; w; w = w->get_parent()) {
        auto it = open.find(w);
        if (it != open.end()) {
            auto popover = it->second;
            popover->layer->closeEntry(popover->entry);
            finishPopover(w);
            return true;
        }
        if (auto* layer = dynamic_cast<engine::ui::OverlayLayer*>(w)) {
            // Another entry of the layer: only the topmost one can be closed from outside.
            if (!below || below == layer->get_child() || layer->openDialogs() == 0) return false;
            const auto children = layer->get_children();
            if (children.empty() || children.back() != below) return false;
            layer->closeTop();
            return true;
        }
        below = w;
    }
    return false;
}

}  // namespace quillory
