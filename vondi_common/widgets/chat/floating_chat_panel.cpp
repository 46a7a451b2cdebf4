// The chat panel's fields and lifecycle, the hosts' entry points and the
// frame's pure geometry.

#include "vondi_common/widgets/chat/floating_chat_panel.h"

#include "engine/state/container.h"
#include "engine/ui/lifecycle.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/chat/floating_chat_panel_status_bar.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vondi {

namespace {

constexpr const char* kSpeechInputPreference = "chat_composer_use_speech_input";

// The last known speech-input choice of any panel of this run.
std::optional<bool> gRememberedUseSpeechInput;

}  // namespace

const engine::Provider<bool> authenticatedChatSessionProvider =
    engine::provider("authenticatedChatSessionProvider", [](engine::Ref& ref) {
        const auto& user = ref.watch(authControllerProvider);
        const UserPtr* value = user.valueOrNull();
        if (!value || !*value) return false;
        return ref.read(authControllerProvider.notifier())->hasAuthenticatedApiSession();
    });

std::optional<bool> rememberedUseSpeechInput() { return gRememberedUseSpeechInput; }
void rememberUseSpeechInput(bool value) { gRememberedUseSpeechInput = value; }
void setRememberedUseSpeechInputForTesting(std::optional<bool> value) { gRememberedUseSpeechInput = value; }

FloatingChatPanel::FloatingChatPanel(const engine::Ref& ref, FloatingChatPanelArgs args)
    : View(ref), args_(std::move(args)) {
    set_name(args_.identityKey.empty() ? "floating_chat_panel" : args_.identityKey);
    set_hexpand(true);
    set_vexpand(true);
    useSpeechInput_ = gRememberedUseSpeechInput.value_or(false);
    buildFrame();
}

void FloatingChatPanel::onMount() {
    lifecycle_ = engine::ui::appLifecycle().addListener([this] {
        if (engine::ui::appLifecycle().state() == engine::ui::AppLifecycleState::resumed) onAppResumed();
    });
    loadRememberedSpeechInput();
    adapterRegistry_ = read(chatAdapterRegistryProvider);
    adapterRegistrationId_ = adapterRegistry_->registerOwner(args_.sessionKey, args_.adapter);
    listen(authenticatedChatSessionProvider, [this](bool signedIn) {
        scheduleAuthenticationSync(signedIn);
        refresh();
    }, {.fireImmediately = true});
    listen(floatingChatPanelControllerProvider, [this](const FloatingChatPanelState&) { refresh(); });
    // Tool entries show only for administrators, and the answer may come after the first build.
    listen(vondiAdminStatusProvider, [this](const engine::AsyncValue<bool>&) { refresh(); },
           {.onError = [](auto, auto) {}});
    listenToSession();
    refresh();
}

FloatingChatPanel::~FloatingChatPanel() {
    *alive_ = false;
    lifecycle_ = {};
    closeSubagentStream();
    if (adapterRegistry_) adapterRegistry_->unregisterOwner(args_.sessionKey, adapterRegistrationId_);
    disconnectGoAgentSessionAfterBuild(args_.sessionKey);
}

void FloatingChatPanel::setArgs(FloatingChatPanelArgs args) {
    if (args == args_) return;
    FloatingChatPanelArgs old = std::exchange(args_, std::move(args));
    set_name(args_.identityKey.empty() ? "floating_chat_panel" : args_.identityKey);
    if (!adapterRegistry_) {
        refresh();
        return;  // not mounted yet: onMount registers for the current key
    }
    const bool keyChanged = old.sessionKey != args_.sessionKey;
    if (keyChanged) {
        resetForNewKey();
        disconnectGoAgentSessionAfterBuild(old.sessionKey);
        adapterRegistry_->unregisterOwner(old.sessionKey, adapterRegistrationId_);
        listenToSession();
    }
    if (keyChanged || old.adapter != args_.adapter) {
        adapterRegistry_->unregisterOwner(old.sessionKey, adapterRegistrationId_);
        adapterRegistrationId_ = adapterRegistry_->registerOwner(args_.sessionKey, args_.adapter);
    }
    if (keyChanged && !args_.sessionKey.empty() && read(authenticatedChatSessionProvider)) {
        logInfo("Session key changed, reconnecting to Go agent...");
        lastConnectAttemptAt_.reset();
        std::weak_ptr<bool> alive = alive_;
        connectHook_ = afterFrame([this, alive] {
            if (alive.lock()) spawn(connectToGoAgent());
        });
    }
    refresh();
}

// A new key starts from an empty composer and view state, as does a sign-out:
// nothing typed or staged for one session or user reaches the next.
void FloatingChatPanel::resetForNewKey() {
    ++composerGeneration_;
    composerText_.clear();
    attachments_ = {};
    unsentDrafts_.clear();
    isAddingAttachments_ = false;
    resetComposer();
    planStripFlags_.showCompleted = false;
    planStripFlags_.showUnsuccessful = false;
    showFinishedSubagents_ = false;
    selectedSubagentSessionId_.reset();
    closeSubagentStream();
    lastConnectAttemptAt_.reset();
    // The chip row starts again at its left end.
    std::weak_ptr<bool> alive = alive_;
    scrollStartHook_ = afterFrame([this, alive] {
        if (alive.lock() && statusBar_) statusBar_->scrollToStart();
    });
}

void FloatingChatPanel::loadRememberedSpeechInput() {
    std::weak_ptr<bool> alive = alive_;
    auto task = [](std::weak_ptr<bool> alive, FloatingChatPanel* self) -> engine::Future<void> {
        std::optional<bool> stored;
        try {
            stored = co_await Preferences::instance()->getBool(kSpeechInputPreference);
        } catch (...) {
            co_return;
        }
        if (!stored) co_return;
        gRememberedUseSpeechInput = *stored;
        auto live = alive.lock();
        if (!live || !*live) co_return;
        if (self->useSpeechInput_ != *stored) {
            self->useSpeechInput_ = *stored;
            self->refresh();
        }
    };
    spawn(task(alive, this));
}

Gtk::Widget* makeFloatingChatPanel(const engine::Ref& ref, FloatingChatPanelArgs args) {
    auto* panel = Gtk::make_managed<FloatingChatPanel>(ref, std::move(args));
    panel->show();
    return panel;
}

void setFloatingChatPanelArgs(Gtk::Widget& panel, FloatingChatPanelArgs args) {
    if (auto* own = dynamic_cast<FloatingChatPanel*>(&panel)) own->setArgs(std::move(args));
}

void addFloatingChatPanelOverlay(Gtk::Overlay& overlay, Gtk::Widget& panel) {
    // Not a pass-through child: below a pass-through window GTK 3 looks for the window under
    // the pointer at a point off by the offset of the window it found there, so a card placed
    // away from the corner would never see the pointer.
    overlay.add_overlay(panel);
    if (auto* own = dynamic_cast<FloatingChatPanel*>(&panel)) own->placeInOverlay(overlay);
}

ChatPanelPlacement placeFloatingChatPanel(const FloatingChatPanelState& state, ChatPanelSize bounds) {
    if (state.isDocked && !state.isMinimized) {
        const double width = std::min(state.dockedWidth, bounds.width);
        return {{bounds.width - width, 0}, {width, bounds.height}};
    }
    const ChatPanelSize size = state.isMinimized ? FloatingChatPanelState::kBubbleSize : state.size;
    ChatPanelOffset position = state.needsPositionInit() || state.isMinimized
                                   ? FloatingChatPanelState::bottomRightPosition(bounds, size)
                                   : state.position;
    position.x = std::clamp(position.x, 0.0, std::max(0.0, bounds.width - size.width));
    position.y = std::clamp(position.y, 0.0, std::max(0.0, bounds.height - size.height));
    return {position, size};
}

namespace {

constexpr double kHandleReach = 12;

bool isWithinDistance(ChatPanelOffset a, ChatPanelOffset b, double distance) {
    return std::hypot(a.x - b.x, a.y - b.y) <= distance;
}

}  // namespace

std::optional<ChatResizeHandle> resizeHandleAt(ChatPanelOffset p, ChatPanelSize card) {
    const double w = card.width;
    const double h = card.height;
    const double r = kHandleReach;
    if (isWithinDistance(p, {0, 0}, r)) return ChatResizeHandle::topLeft;
    if (isWithinDistance(p, {w, 0}, r)) return ChatResizeHandle::topRight;
    if (isWithinDistance(p, {0, h}, r)) return ChatResizeHandle::bottomLeft;
    if (isWithinDistance(p, {w, h}, r)) return ChatResizeHandle::bottomRight;
    const bool alongX = p.x > r && p.x < w - r;
    const bool alongY = p.y > r && p.y < h - r;
    if (p.y < r && alongX) return ChatResizeHandle::top;
    if (p.y > h - r && alongX) return ChatResizeHandle::bottom;
    if (p.x < r && alongY) return ChatResizeHandle::left;
    if (p.x > w - r && alongY) return ChatResizeHandle::right;
    return std::nullopt;
}

ChatPanelFrame resizedFrame(ChatResizeHandle handle, ChatPanelFrame start, ChatPanelOffset d) {
    const double W = start.size.width;
    const double H = start.size.height;
    const double x = start.position.x;
    const double y = start.position.y;
    ChatPanelFrame out = start;
    using H_ = ChatResizeHandle;
    switch (handle) {
        case H_::topLeft: out = {{x + d.x, y + d.y}, {W - d.x, H - d.y}}; break;
        case H_::topRight: out = {{x, y + d.y}, {W + d.x, H - d.y}}; break;
        case H_::bottomLeft: out = {{x + d.x, y}, {W - d.x, H + d.y}}; break;
        case H_::bottomRight: out = {{x, y}, {W + d.x, H + d.y}}; break;
        case H_::top: out = {{x, y + d.y}, {W, H - d.y}}; break;
        case H_::bottom: out = {{x, y}, {W, H + d.y}}; break;
        case H_::left: out = {{x + d.x, y}, {W - d.x, H}}; break;
        case H_::right: out = {{x, y}, {W + d.x, H}}; break;
    }
    out.size.width = std::max(out.size.width, FloatingChatPanelState::kMinSize.width);
    out.size.height = std::max(out.size.height, FloatingChatPanelState::kMinSize.height);
    return out;
}

}  // namespace vondi
