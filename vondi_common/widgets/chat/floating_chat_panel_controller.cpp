/*
 * Computes where the chat panel sits and how large it is, for the floating, bubble and docked
 * forms. Each mutator reads the current state, derives new geometry from the area it is given and
 * stores a changed copy through setState. Until a first position is set, reAnchorBottomRight and
 * ensureWithinBounds do nothing, so initializeDefaultPosition normally comes first. Two values
 * live beside the state: the size the user last chose, which fitting starts from, and the spot to
 * return to after the bubble.
 */
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vondi {

namespace {

// Bounds that cross (a window too small for the panel) give the lower one, and
// so does a value that is not a number: the result is always finite when the
// bounds are.
double clampLowerWins(double value, double lower, double upper) {
    // The negated test is what catches NaN: value < lower would be false for it and let it
    // through.
    if (!(value >= lower)) return lower;
    // With crossed bounds, say lower 300 and upper 240, a value of 350 ends here and gives 300.
    // std::clamp has undefined behaviour for such bounds.
    if (value > upper) return std::max(lower, upper);
    return value;
}

bool usable(ChatPanelSize available) { return available.width > 0 && available.height > 0; }

}  // namespace

FloatingChatPanelState::FloatingChatPanelState()
    : position{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()} {}

FloatingChatPanelState FloatingChatPanelState::copyWith(const Changes& changes) const {
    FloatingChatPanelState next = *this;
    if (changes.position) next.position = *changes.position;
    if (changes.size) next.size = *changes.size;
    if (changes.isMinimized) next.isMinimized = *changes.isMinimized;
    if (changes.isDocked) next.isDocked = *changes.isDocked;
    if (changes.dockedWidth) next.dockedWidth = *changes.dockedWidth;
    // Both maps are replaced whole, not merged, so a caller has to start from a copy of the
    // current map or lose the other sessions' entries.
    if (changes.selectedLineItemUidsBySessionKey) {
        next.selectedLineItemUidsBySessionKey = *changes.selectedLineItemUidsBySessionKey;
    }
    if (changes.dismissedContextKeysBySessionKey) {
        next.dismissedContextKeysBySessionKey = *changes.dismissedContextKeysBySessionKey;
    }
    return next;
}

// One infinite coordinate is enough to count as unplaced.
bool FloatingChatPanelState::needsPositionInit() const { return std::isinf(position.x) || std::isinf(position.y); }

// An unknown session and one with an empty selection look the same to the caller.
std::vector<std::string> FloatingChatPanelState::selectedLineItemUidsFor(const std::string& sessionKey) const {
    auto it = selectedLineItemUidsBySessionKey.find(sessionKey);
    return it == selectedLineItemUidsBySessionKey.end() ? std::vector<std::string>{} : it->second;
}

bool FloatingChatPanelState::isContextDismissed(const std::string& sessionKey, const std::string& contextKey) const {
    auto it = dismissedContextKeysBySessionKey.find(sessionKey);
    return it != dismissedContextKeysBySessionKey.end() && it->second.contains(contextKey);
}

ChatPanelOffset FloatingChatPanelState::bottomRightPosition(ChatPanelSize available, ChatPanelSize panelSize) {
    return {available.width - panelSize.width - kAnchorMargin, available.height - panelSize.height - kAnchorMargin};
}

// A width of 1600 gives 400, 1920 gives 537.6, and the 800 cap applies from about 2858. Narrower
// areas get the fixed 420.
double FloatingChatPanelState::computeDockedWidth(double availableWidth) {
    if (availableWidth >= 1920) return std::clamp(0.28 * availableWidth, kMinDockedWidth, kMaxWidth);
    if (availableWidth >= kDockByDefaultWidth) return std::clamp(0.25 * availableWidth, kMinDockedWidth, kMaxWidth);
    return 420;
}

ChatPanelOffset FloatingChatPanelController::clamped(ChatPanelOffset position, double panelWidth,
                                                     ChatPanelSize available) const {
    using S = FloatingChatPanelState;
    // With a 500 wide panel in a 1000 wide area, x runs from -450 to 950, so a strip of 50 stays
    // visible on either side. The top edge never goes above the area.
    return {clampLowerWins(position.x, S::kKeptVisible - panelWidth, available.width - S::kKeptVisible),
            clampLowerWins(position.y, 0, available.height - S::kKeptVisible)};
}

ChatPanelSize FloatingChatPanelController::fittedSize(ChatPanelSize available, double keepClearTop) const {
    using S = FloatingChatPanelState;
    // Starts from the chosen size, not from the state's size, which may already have been shrunk.
    // A panel reduced for a small window thus regains its size when the window grows.
    const ChatPanelSize wanted = chosenSize_.value_or(S().size);
    const double roomWidth = available.width - 2 * S::kAnchorMargin;
    double roomHeight = available.height - 2 * S::kAnchorMargin;
    // A top strip is kept only while the smallest panel still fits below it.
    if (keepClearTop > 0 && roomHeight - keepClearTop >= S::kMinSize.height) roomHeight -= keepClearTop;
    // A side that does not fit takes the room left, but no less than the minimum, itself capped by
    // the area: a width of 420 leaves room for 372 and gives 400, while 380 gives 380.
    return {wanted.width <= roomWidth ? wanted.width : std::max(roomWidth, std::min(S::kMinSize.width, available.width)),
            wanted.height <= roomHeight ? wanted.height
                                        : std::max(roomHeight, std::min(S::kMinSize.height, available.height))};
}

ChatPanelOffset FloatingChatPanelController::anchoredPosition(ChatPanelSize available, ChatPanelSize panel) {
    const ChatPanelOffset corner = FloatingChatPanelState::bottomRightPosition(available, panel);
    // A 400 wide panel in a 420 wide area would start at -4; it starts at 0 and gives up part of
    // the margin instead.
    return {std::max(0.0, corner.x), std::max(0.0, corner.y)};
}

void FloatingChatPanelController::initializeDefaultPosition(ChatPanelSize available, double keepClearTop) {
    const auto& current = state();
    // Repeated calls have no effect once the panel is placed, and an empty area leaves it unplaced
    // for a later call.
    if (!current.needsPositionInit() || !usable(available)) return;
    const ChatPanelSize size = fittedSize(available, keepClearTop);
    // A panel minimised before it was placed is anchored as a bubble, while the state still
    // records the full panel size.
    const ChatPanelSize panel = current.isMinimized ? FloatingChatPanelState::kBubbleSize : size;
    setState(current.copyWith({
        .position = anchoredPosition(available, panel),
        .size = size,
        .isDocked = available.width >= FloatingChatPanelState::kDockByDefaultWidth,
        .dockedWidth = FloatingChatPanelState::computeDockedWidth(available.width),
    }));
}

void FloatingChatPanelController::updatePosition(ChatPanelOffset position, ChatPanelSize available) {
    const auto& current = state();
    // The clamped position is finite, so this also counts as placing the panel, and a later
    // initializeDefaultPosition leaves it alone.
    setState(current.copyWith({.position = clamped(position, current.size.width, available)}));
}

void FloatingChatPanelController::updateSize(ChatPanelSize size, ChatPanelOffset position, ChatPanelSize available) {
    using S = FloatingChatPanelState;
    // Below an area height of 375 the 0.8 limit falls under the minimum of 300, and the minimum
    // wins.
    const ChatPanelSize next{clampLowerWins(size.width, S::kMinSize.width, S::kMaxWidth),
                             clampLowerWins(size.height, S::kMinSize.height, S::kMaxHeightFactor * available.height)};
    chosenSize_ = next;
    // The clamp needs the new width, because the state still holds the old one here.
    setState(state().copyWith({.position = clamped(position, next.width, available), .size = next}));
}

void FloatingChatPanelController::setMinimized(bool minimized, std::optional<ChatPanelSize> availableSize) {
    const auto& current = state();
    // Without this return, a second minimise would overwrite the saved panel position with the
    // bubble's.
    if (minimized == current.isMinimized) return;
    if (minimized) {
        // An infinite position is not saved, since restoring it would make the panel unplaced
        // again.
        if (!current.needsPositionInit()) restorePosition_ = current.position;
        const ChatPanelOffset position =
            availableSize && usable(*availableSize)
                ? FloatingChatPanelState::bottomRightPosition(*availableSize, FloatingChatPanelState::kBubbleSize)
                : current.position;
        setState(current.copyWith({.position = position, .isMinimized = true}));
    } else {
        setState(current.copyWith({.position = restorePosition_.value_or(current.position), .isMinimized = false}));
    }
}

void FloatingChatPanelController::expandFromMinimized(ChatPanelSize available) {
    const auto& current = state();
    if (!current.isMinimized) return;
    if (!usable(available)) {
        setState(current.copyWith({.isMinimized = false}));
        return;
    }
    if (restorePosition_) {
        setState(current.copyWith({.position = *restorePosition_, .isMinimized = false}));
        // Must follow setState, as it reads the restored position from the state and pulls it back
        // in if the window shrank meanwhile.
        ensureWithinBounds(available);
        return;
    }
    const double bubble = FloatingChatPanelState::kBubbleSize.width;
    // With no saved spot the panel grows up and left from the bubble, keeping its bottom-right
    // corner: a bubble at x 1120 and a width of 500 give 676, and both right edges are at 1176.
    const ChatPanelOffset grown{current.position.x - current.size.width + bubble,
                                current.position.y - current.size.height + bubble};
    setState(current.copyWith({.position = clamped(grown, current.size.width, available), .isMinimized = false}));
}

void FloatingChatPanelController::toggleDocked() {
    const auto& current = state();
    const bool docking = !current.isDocked;
    // Docking a bubble also expands it, and puts back the floating position so that undocking
    // later finds the panel there.
    if (docking && current.isMinimized) {
        setState(current.copyWith(
            {.position = restorePosition_.value_or(current.position), .isMinimized = false, .isDocked = true}));
        return;
    }
    setState(current.copyWith({.isDocked = docking}));
}

void FloatingChatPanelController::updateDockedWidth(double deltaX, double availableWidth) {
    using S = FloatingChatPanelState;
    // Dragging may pass the 800 cap of the default width: an area of 1600 allows 1120. In an area
    // of 400 the limit is 300, not 280.
    const double upper = std::max(S::kMinDockedWidth, 0.7 * availableWidth);
    setState(state().copyWith({.dockedWidth = clampLowerWins(state().dockedWidth - deltaX, S::kMinDockedWidth, upper)}));
}

void FloatingChatPanelController::reAnchorBottomRight(ChatPanelSize available, bool minimized,
                                                      double keepClearTop) {
    const auto& current = state();
    if (!usable(available) || current.needsPositionInit()) return;
    const ChatPanelSize size = fittedSize(available, keepClearTop);
    // The bubble or panel size follows the argument, not the state's own flag.
    const ChatPanelSize panel = minimized ? FloatingChatPanelState::kBubbleSize : size;
    // Unlike ensureWithinBounds, this discards a dragged position even when it still fits; a
    // docked column also returns to its default width.
    setState(current.copyWith({
        .position = anchoredPosition(available, panel),
        .size = size,
        .dockedWidth = current.isDocked ? FloatingChatPanelState::computeDockedWidth(available.width)
                                        : current.dockedWidth,
    }));
}

void FloatingChatPanelController::ensureWithinBounds(ChatPanelSize available) {
    const auto& current = state();
    if (!usable(available) || current.needsPositionInit()) return;
    const ChatPanelOffset position = clamped(current.position, current.size.width, available);
    const double dockedWidth =
        current.isDocked ? FloatingChatPanelState::computeDockedWidth(available.width) : current.dockedWidth;
    // Skips setState when nothing moved, so repeated calls with an unchanged area settle after the
    // first.
    if (position == current.position && dockedWidth == current.dockedWidth) return;
    setState(current.copyWith({.position = position, .dockedWidth = dockedWidth}));
}

void FloatingChatPanelController::setSelectedLineItemUidsForChat(const std::string& sessionKey,
                                                                 std::vector<std::string> uids) {
    auto selected = state().selectedLineItemUidsBySessionKey;
    // Replaces this session's whole selection; an empty list is stored as an entry, not erased.
    selected[sessionKey] = std::move(uids);
    setState(state().copyWith({.selectedLineItemUidsBySessionKey = std::move(selected)}));
}

void FloatingChatPanelController::dismissChatContext(const std::string& sessionKey, const std::string& contextKey) {
    if (state().isContextDismissed(sessionKey, contextKey)) return;
    auto dismissed = state().dismissedContextKeysBySessionKey;
    // The first dismissal in a session creates its set here.
    dismissed[sessionKey].insert(contextKey);
    setState(state().copyWith({.dismissedContextKeysBySessionKey = std::move(dismissed)}));
}

const engine::NotifierProvider<FloatingChatPanelController> floatingChatPanelControllerProvider =
    engine::notifierProvider<FloatingChatPanelController>("floatingChatPanelControllerProvider");

}  // namespace vondi
