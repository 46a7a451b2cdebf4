#include "vondi_common/widgets/chat/floating_chat_panel.h"

#include "engine/ui/view.h"
#include "vondi_common/session/auth_controller.h"

#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

class FloatingChatPanel : public engine::ui::View<Gtk::Fixed> {
public:
    FloatingChatPanel(const engine::Ref& ref, FloatingChatPanelArgs args)
        : View(ref), args_(std::move(args)), card_(Gtk::ORIENTATION_VERTICAL) {
        set_name(args_.identityKey.empty() ? "floating_chat_panel" : args_.identityKey);
        set_hexpand(true);
        set_vexpand(true);
        card_.set_name("floating_chat_panel_card");
        card_.get_style_context()->add_class("floating-chat-panel");
        title_.set_name("floating_chat_panel_title");
        title_.set_margin_top(12);
        title_.set_margin_start(12);
        title_.set_halign(Gtk::ALIGN_START);
        card_.pack_start(title_, false, false);
        title_.show();
        put(card_, 0, 0);
        card_.set_no_show_all(true);
    }

    void setArgs(FloatingChatPanelArgs args) {
        if (args == args_) return;
        args_ = std::move(args);
        place();
    }

private:
    void onMount() override {
        listen(authControllerProvider, [this](const engine::AsyncValue<UserPtr>&) { place(); });
        listen(floatingChatPanelControllerProvider, [this](const FloatingChatPanelState&) { place(); });
        place();
    }

    void place() {
        const auto& auth = read(authControllerProvider);
        const UserPtr* user = auth.valueOrNull();
        const bool signedIn = user && *user;
        if (args_.hidden || !signedIn || args_.bounds.width <= 0 || args_.bounds.height <= 0) {
            card_.hide();
            return;
        }
        const FloatingChatPanelState& state = read(floatingChatPanelControllerProvider);
        const ChatPanelPlacement placement =
            args_.embedded ? ChatPanelPlacement{{0, 0}, args_.bounds} : placeFloatingChatPanel(state, args_.bounds);
        // The bubble shows the name's first character, not its first byte.
        const Glib::ustring name = args_.agentDisplayName;
        title_.set_text(state.isMinimized && !state.isDocked ? name.substr(0, 1) : name);
        card_.set_size_request(static_cast<int>(placement.size.width), static_cast<int>(placement.size.height));
        move(card_, static_cast<int>(placement.position.x), static_cast<int>(placement.position.y));
        card_.show();
    }

    FloatingChatPanelArgs args_;
    Gtk::Box card_;
    Gtk::Label title_;
};

}  // namespace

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

Gtk::Widget* makeFloatingChatPanel(const engine::Ref& ref, FloatingChatPanelArgs args) {
    auto* panel = Gtk::make_managed<FloatingChatPanel>(ref, std::move(args));
    panel->show();
    return panel;
}

void setFloatingChatPanelArgs(Gtk::Widget& panel, FloatingChatPanelArgs args) {
    if (auto* own = dynamic_cast<FloatingChatPanel*>(&panel)) own->setArgs(std::move(args));
}

}  // namespace vondi
