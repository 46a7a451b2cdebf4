#pragma once

// Families: one provider per key, made on first use and told apart by its key.
// A key owns its data: the rule, and how a struct key declares it, is in
// engine/state/keys.h.

#include "engine/state/keys.h"
#include "engine/state/ref.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

// A family: one provider per key, made on first use and told apart by ==.
template <typename Member>
class Family {
public:
    using Core = typename Member::CoreType;
    using Key = typename Member::KeyType;
    static_assert(detail::keyOwnership<Key>() != detail::KeyOwnership::borrowing,
                  "a family key must own its data: use std::string, not std::string_view, a C string, a span "
                  "or a pointer");
    static_assert(detail::keyOwnership<Key>() != detail::KeyOwnership::undeclared,
                  "a family key struct declares that it owns its data: `using OwnsItsData = void;` in the struct, "
                  "or specialise engine::KeyOwnsItsData (engine/state/keys.h)");

    explicit Family(std::shared_ptr<const detail::CoreBase> core) : core_(std::move(core)) {}

    Member operator()(Key key) const { return Member(core_, std::move(key)); }

    Family autoDispose() const { return Family(modified([](Core& c) { c.autoDispose = true; })); }
    Family retry(RetryPolicy policy) const { return Family(modified([&](Core& c) { c.retry = std::move(policy); })); }
    // Every member holds one user's data: they end with the user scope (container.h).
    Family userScoped() const { return Family(modified([](Core& c) { c.userScoped = true; })); }
    // For computed members: watchers are told of a rebuilt value only when this is true.
    template <typename F>
    Family updateShouldNotify(F shouldNotify) const
        requires requires(Core& c) { c.shouldNotify = std::move(shouldNotify); }
    {
        return Family(modified([&](Core& c) { c.shouldNotify = std::move(shouldNotify); }));
    }
    // Builds every member with build instead (a factory for notifier families).
    Override overrideWith(typename Core::BuildFn build) const {
        auto o = std::make_shared<detail::TypedOverride<Key>>();
        o->identity = core_;
        o->replacement = modified([&](Core& c) { c.build = std::move(build); });
        return Override(std::move(o));
    }

    const std::string& name() const { return core_->name; }
    std::string toString() const { return core_->name; }

    // Invalidating a family invalidates every member.
    void invalidateIn(detail::ContainerState& state) const {
        for (auto& element : state.membersOf(core_.get())) element->markDirty();
    }
    bool existsIn(const detail::ContainerState& state) const { return !state.membersOf(core_.get()).empty(); }

private:
    template <typename F>
    std::shared_ptr<const detail::CoreBase> modified(F&& change) const {
        return detail::modifiedCore<Core>(*core_, std::forward<F>(change));
    }

    std::shared_ptr<const detail::CoreBase> core_;  // a Core
};


}  // namespace engine
