/*
 * Moves one split view's pane weights between its controller and the preferences store by way of a
 * single pending slot. A load or a save fills that slot, and apply copies it into the controller,
 * so apply does nothing until one of them has left weights there. Both coroutines work on the
 * shared state, not on the memory object, and hold the controller weakly between calls.
 */
#include "app/core/layout/split_layout_memory.h"

#include "engine/async/uncaught.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace quillory {

// Shared with the load and save under way, which may end after the memory.
struct SplitLayoutMemory::State {
    // Locked anew at each use; once the controller is gone, apply gives false and a load or save
    // leaves the slot as it was.
    std::weak_ptr<engine::ui::SplitViewController> controller;
    std::string id;
    // Kept after apply, so the same weights can be applied again.
    std::optional<std::vector<double>> pending;
};

namespace {

// The pointer is taken by value so that the coroutine's frame owns a share of the state across the
// co_await.
engine::Future<void> loadInto(std::shared_ptr<SplitLayoutMemory::State> state) {
    try {
        const std::optional<std::string> stored =
            co_await vondi::Preferences::instance()->getString(splitLayoutPreferenceKey(state->id));
        if (!stored) co_return;
        // Locked only after the read, so a slow store doesn't prolong the controller's life and
        // the count is that of the present areas.
        auto controller = state->controller.lock();
        if (!controller) co_return;
        if (auto weights = readStoredSplitWeights(*stored, controller->areas().size())) {
            state->pending = std::move(weights);
        }
    } catch (...) {
        vondi::logWarning("Ignoring unreadable split layout for " + state->id + ": " +
                          engine::describeException(std::current_exception()));
    }
}

engine::Future<void> storeFrom(std::shared_ptr<SplitLayoutMemory::State> state) {
    auto controller = state->controller.lock();
    if (!controller) co_return;
    std::vector<double> weights;
    for (const engine::ui::SplitArea& area : controller->areas()) {
        // Weights are stored by position, so one pane without a weight stops the whole save.
        if (!area.flex) co_return;
        weights.push_back(*area.flex);
    }
    // Also true of an empty list: a controller without areas stores nothing.
    if (std::all_of(weights.begin(), weights.end(), [](double w) { return w == 0; })) co_return;
    // Set before the write, so apply can use these weights even if the store fails.
    state->pending = weights;
    try {
        co_await vondi::Preferences::instance()->setString(splitLayoutPreferenceKey(state->id),
                                                           vondi::Json(weights).dump());
    } catch (...) {
        vondi::logWarning("Could not store split layout for " + state->id + ": " +
                          engine::describeException(std::current_exception()));
    }
}

}  // namespace

SplitLayoutMemory::SplitLayoutMemory(std::weak_ptr<engine::ui::SplitViewController> controller, std::string id)
    : state_(std::make_shared<State>(State{std::move(controller), std::move(id), std::nullopt})) {}

SplitLayoutMemory::~SplitLayoutMemory() = default;

engine::Future<void> SplitLayoutMemory::load() { return loadInto(state_); }

engine::Future<void> SplitLayoutMemory::save() { return storeFrom(state_); }

bool SplitLayoutMemory::apply() {
    auto controller = state_->controller.lock();
    if (!controller || !state_->pending) return false;
    const std::vector<double>& pending = *state_->pending;
    const std::vector<engine::ui::SplitArea>& areas = controller->areas();
    // The areas may have changed since the load, and the loop below indexes both lists.
    if (pending.size() != areas.size()) return false;
    if (std::any_of(areas.begin(), areas.end(), [](const auto& area) { return !area.flex; })) return false;
    std::vector<std::pair<std::size_t, double>> weights;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const double low = areas[i].minimum.value_or(0.0);
        const double high = areas[i].maximum.value_or(std::numeric_limits<double>::infinity());
        // max before min: a minimum above the maximum wins, as the minimum is the pane's floor.
        weights.emplace_back(i, std::max(low, std::min(pending[i], high)));
    }
    controller->setFlex(weights);
    return true;
}

const std::optional<std::vector<double>>& SplitLayoutMemory::pendingWeights() const { return state_->pending; }

const std::string& SplitLayoutMemory::id() const { return state_->id; }

}  // namespace quillory
