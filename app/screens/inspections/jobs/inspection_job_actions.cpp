#include "app/screens/inspections/jobs/inspection_job_actions.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm/widget.h>

#include <cstdint>

namespace quillory::detail {

engine::Future<void> openInspectionDialog(Gtk::Widget& context,
                                          std::function<Gtk::Widget*(std::function<void()> close)> build) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) return engine::makeReadyFuture();
    struct Open {
        engine::Completer<void> completer;
        engine::ui::OverlayLayer* layer = nullptr;
        std::uint64_t entry = 0;
        bool closed = false;
    };
    auto open = std::make_shared<Open>();
    open->layer = layer;
    std::weak_ptr<Open> weak = open;
    Gtk::Widget* content = build([weak] {
        auto held = weak.lock();
        if (!held || held->closed) return;
        held->closed = true;
        held->layer->closeEntry(held->entry);
        if (!held->completer.isCompleted()) held->completer.complete();
    });
    auto* card = Gtk::manage(new vondi::AppCard(
        *content, {.padding = vondi::EdgeInsets::all(24), .margin = vondi::EdgeInsets::all(24), .elevated = true}));
    card->set_name("inspection_dialog_card");
    card->show_all();
    open->entry = layer->openEntry(context, *card, {.name = "inspection_dialog"}, [open] {
        open->closed = true;
        if (!open->completer.isCompleted()) open->completer.complete();
    });
    return open->completer.future();
}

}  // namespace quillory::detail
