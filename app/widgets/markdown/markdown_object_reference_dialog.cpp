#include "app/widgets/markdown/markdown_object_reference.h"

#include "engine/ui/overlay_layer.h"

namespace quillory {

engine::Future<void> showMarkdownObjectReferenceDialog(Gtk::Widget& context, MarkdownObjectReference reference) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) co_return;
    // The record itself is fetched and shown by the full dialog; this one names what was referenced.
    engine::ui::DialogSpec<bool> dialog{.title = std::string(reference.kind.label()),
                                      .message = reference.uid,
                                      .buttons = {{"Close", "markdown_object_reference_close", true}},
                                      .name = "markdown_object_reference_dialog"};
    co_await layer->showDialog(context, std::move(dialog));
}

}  // namespace quillory
