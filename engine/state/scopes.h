#pragma once

// Listener scopes: the subscriptions of one object (a view) that end together.

#include "engine/state/ref.h"

#include <functional>
#include <memory>

namespace engine {

class ProviderContainer;

// A set of subscriptions owned by one object (a view): everything watched or
// listened to through its ref() ends when the scope ends. Watches made between
// beginBuild() and endBuild() replace those of the previous build, so a view
// that stops watching a provider lets it go.
class ListenerScope {
public:
    explicit ListenerScope(ProviderContainer& container, std::function<void()> onWatchedChange = {});
    // A scope on the container that ref belongs to.
    explicit ListenerScope(const Ref& ref, std::function<void()> onWatchedChange = {});
    ListenerScope(ListenerScope&&) noexcept = default;
    ListenerScope& operator=(ListenerScope&&) noexcept;
    ListenerScope(const ListenerScope&) = delete;
    ListenerScope& operator=(const ListenerScope&) = delete;
    ~ListenerScope();

    Ref ref() const;
    // Called (synchronously) when something watched through ref() changes.
    void setOnWatchedChange(std::function<void()> callback);
    void beginBuild();
    void endBuild();
    // Ends every subscription now; the scope stays usable.
    void closeAll();

private:
    class State;
    std::shared_ptr<State> state_;
};

}  // namespace engine
