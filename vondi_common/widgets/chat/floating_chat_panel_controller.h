#pragma once

// Where the floating agent chat panel sits: its position and size, the bubble
// it shrinks to, the docked column at the right edge, and two small pieces of
// per-chat context (selected line items, dismissed context chips). The panel
// view calls it with the area it may use (the available size) and rebuilds
// from the state; nothing here is persisted.

#include "engine/state/providers.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {

struct ChatPanelOffset {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChatPanelOffset&, const ChatPanelOffset&) = default;
};

struct ChatPanelSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const ChatPanelSize&, const ChatPanelSize&) = default;
};

class FloatingChatPanelState {
public:
    static constexpr ChatPanelSize kBubbleSize{56, 56};
    static constexpr ChatPanelSize kMinSize{400, 300};
    static constexpr double kMaxWidth = 800;
    static constexpr double kMaxHeightFactor = 0.8;
    static constexpr double kKeptVisible = 50;
    static constexpr double kAnchorMargin = 24;
    static constexpr double kDockByDefaultWidth = 1600;
    static constexpr double kMinDockedWidth = 300;

    // Infinite: not placed yet.
    ChatPanelOffset position;
    ChatPanelSize size{500, 650};
    bool isMinimized = false;
    bool isDocked = false;
    double dockedWidth = 420;
    std::map<std::string, std::vector<std::string>> selectedLineItemUidsBySessionKey;
    std::map<std::string, std::set<std::string>> dismissedContextKeysBySessionKey;

    FloatingChatPanelState();

    struct Changes {
        std::optional<ChatPanelOffset> position;
        std::optional<ChatPanelSize> size;
        std::optional<bool> isMinimized;
        std::optional<bool> isDocked;
        std::optional<double> dockedWidth;
        std::optional<std::map<std::string, std::vector<std::string>>> selectedLineItemUidsBySessionKey;
        std::optional<std::map<std::string, std::set<std::string>>> dismissedContextKeysBySessionKey;
    };
    FloatingChatPanelState copyWith(const Changes& changes) const;

    bool needsPositionInit() const;
    std::vector<std::string> selectedLineItemUidsFor(const std::string& sessionKey) const;
    bool isContextDismissed(const std::string& sessionKey, const std::string& contextKey) const;

    // The top-left that puts a panel of panelSize 24 from the bottom-right corner.
    static ChatPanelOffset bottomRightPosition(ChatPanelSize available, ChatPanelSize panelSize);
    // The default docked width for a window this wide.
    static double computeDockedWidth(double availableWidth);

    friend bool operator==(const FloatingChatPanelState&, const FloatingChatPanelState&) = default;
};

class FloatingChatPanelController : public engine::Notifier<FloatingChatPanelState> {
public:
    // keepClearTop: how much of the area's top the anchored panel leaves uncovered, room permitting.
    void initializeDefaultPosition(ChatPanelSize available, double keepClearTop = 0);
    void updatePosition(ChatPanelOffset position, ChatPanelSize available);
    void updateSize(ChatPanelSize size, ChatPanelOffset position, ChatPanelSize available);
    // An available size counts only when both sides are positive.
    void setMinimized(bool minimized, std::optional<ChatPanelSize> availableSize = std::nullopt);
    void expandFromMinimized(ChatPanelSize available);
    void toggleDocked();
    // A drag to the left (negative delta) widens the column.
    void updateDockedWidth(double deltaX, double availableWidth);
    void reAnchorBottomRight(ChatPanelSize available, bool minimized, double keepClearTop = 0);
    void ensureWithinBounds(ChatPanelSize available);
    void setSelectedLineItemUidsForChat(const std::string& sessionKey, std::vector<std::string> uids);
    void dismissChatContext(const std::string& sessionKey, const std::string& contextKey);

protected:
    FloatingChatPanelState build() override { return {}; }

private:
    ChatPanelOffset clamped(ChatPanelOffset position, double panelWidth, ChatPanelSize available) const;
    // The size the panel is anchored with: the one the user chose, or the first one, made smaller
    // where the area leaves no room for it 24 from each edge.
    ChatPanelSize fittedSize(ChatPanelSize available, double keepClearTop = 0) const;
    // 24 from the bottom-right corner, and never above or left of the area.
    static ChatPanelOffset anchoredPosition(ChatPanelSize available, ChatPanelSize panel);

    // The size last set by a resize; none before the first.
    std::optional<ChatPanelSize> chosenSize_;

    // Where the panel was when last minimised while placed; never cleared.
    std::optional<ChatPanelOffset> restorePosition_;
};

// One for the whole application, kept alive.
extern const engine::NotifierProvider<FloatingChatPanelController> floatingChatPanelControllerProvider;

}  // namespace vondi
