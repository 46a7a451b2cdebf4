#include "vondi_common/widgets/chat/global_chat_overlay.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/navigation/popup_route_observer.h"
#include "vondi_common/providers/chat/global_chat_context.h"
#include "vondi_common/widgets/chat/chat_panel_keep_clear.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"

#include <utility>

namespace vondi {

namespace {

constexpr int kCompactWidth = 768;

}  // namespace

GlobalChatOverlay::GlobalChatOverlay(const engine::Ref& ref, Gtk::Widget& child) : View(ref) {
    set_name("global_chat_overlay");
    padding_.set_name("global_chat_router_padding");
    child.set_hexpand(true);
    child.set_vexpand(true);
    padding_.pack_start(child, true, true);
    padding_.show();
    add(padding_);
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        if (allocation.get_width() == lastWidth_ && allocation.get_height() == lastHeight_) return;
        lastWidth_ = allocation.get_width();
        lastHeight_ = allocation.get_height();
        // Placing waits for the frame: never a rebuild inside the allocation.
        resizeHook_ = afterFrame([this] { rebuild(); });
    });
    // Taken down with its window, the overlay destroys the panel as one of its
    // children: a popup closing inside that must not place or make a panel.
    destroyed_ = engine::ui::onWidgetDestroy(*this, [this] {
        tearingDown_ = true;
        panel_ = nullptr;
    });
}

GlobalChatOverlay::~GlobalChatOverlay() { keepClear_.disconnect(); }

void GlobalChatOverlay::onMount() {
    listen(globalChatContextProvider, [this](const std::optional<GlobalChatContextState>&) { rebuild(); });
    listen(floatingChatPanelControllerProvider, [this](const FloatingChatPanelState&) { rebuild(); });
    // The flag is process-wide, not of this view's scope: it can change while the
    // view is being taken down, after its scope ended.
    popups_ = popupRouteObserver()->hasOpenPopup().addListener([this] {
        if (ref().mounted()) rebuild();
    });
    keepClear_ = onFloatingChatPanelKeepClearChanged([this] {
        // Heard inside a size allocation: placing waits for the frame.
        keepClearHook_ = afterFrame([this] {
            if (floatingChatPanelKeepClearBottom(*this) != keptClear_ ||
                floatingChatPanelKeepClearTop(*this) != keptClearTop_) {
                rebuild();
            }
        });
    });
    rebuild();
}

void GlobalChatOverlay::removePanel() {
    if (!panel_) return;
    Gtk::Widget* panel = std::exchange(panel_, nullptr);
    delete panel;
}

void GlobalChatOverlay::rebuild() {
    if (tearingDown_) return;
    const int width = lastWidth_ < 0 ? get_allocated_width() : lastWidth_;
    const int height = lastHeight_ < 0 ? get_allocated_height() : lastHeight_;
    const bool compact = width < kCompactWidth;
    const std::optional<GlobalChatContextState>& context = read(globalChatContextProvider);
    const FloatingChatPanelState& geometry = read(floatingChatPanelControllerProvider);
    const bool drawn = !compact && context && !context->hostRendered;
    const bool padded = drawn && context->visible && geometry.isDocked && !geometry.isMinimized;
    padding_.set_margin_end(padded ? static_cast<int>(geometry.dockedWidth) : 0);
    keptClear_ = floatingChatPanelKeepClearBottom(*this);
    keptClearTop_ = floatingChatPanelKeepClearTop(*this);
    if (!drawn) {
        removePanel();
        return;
    }
    FloatingChatPanelArgs args{.sessionKey = context->sessionKey,
                               .adapter = context->adapter,
                               .bounds = {static_cast<double>(width), static_cast<double>(height)},
                               .mode = context->mode,
                               .embedded = false,
                               .hidden = !context->visible || popupRouteObserver()->hasOpenPopup().value(),
                               .identityKey = "global_chat_panel",
                               .keepClearBottom = keptClear_,
                               .keepClearTop = keptClearTop_};
    if (panel_) {
        setFloatingChatPanelArgs(*panel_, std::move(args));
        return;
    }
    panel_ = makeFloatingChatPanel(ref(), std::move(args));
    addFloatingChatPanelOverlay(*this, *panel_);
}

}  // namespace vondi
