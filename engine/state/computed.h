#pragma once

// Computed providers: a value or a future built from a Ref (and a family key).

#include "engine/async/future.h"
#include "engine/state/elements.h"
#include "engine/state/ref.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {
namespace detail {

// --- computed value ---

template <typename T, typename Key> class ComputedElement;

template <typename T, typename Key>
struct ComputedCore : CoreBase {
    using Value = T;
    using Element = ComputedElement<T, Key>;
    using BuildFn = std::function<T(Ref&, const Key&)>;
    BuildFn build;
    // Whether watchers hear of a rebuilt value (previous, next); empty: always.
    std::function<bool(const T&, const T&)> shouldNotify;
};

template <typename T, typename Key>
class ComputedElement final : public MemberElement<SyncElement<T>, ComputedCore<T, Key>, Key> {
public:
    using MemberElement<SyncElement<T>, ComputedCore<T, Key>, Key>::MemberElement;

private:
    void performBuild() override {
        Ref ref(this->weak_from_this());
        this->runBuild([&] { return this->builder().build(ref, this->key_); }, &this->builder().shouldNotify);
    }
};

// --- computed future ---

template <typename T, typename Key> class FutureElement;

template <typename T, typename Key>
struct FutureCore : CoreBase {
    using Value = AsyncValue<T>;
    using Element = FutureElement<T, Key>;
    using BuildFn = std::function<Future<T>(Ref&, const Key&)>;
    BuildFn build;
};

template <typename T, typename Key>
class FutureElement final : public MemberElement<AsyncElement<T>, FutureCore<T, Key>, Key> {
public:
    using MemberElement<AsyncElement<T>, FutureCore<T, Key>, Key>::MemberElement;

private:
    void performBuild() override {
        // The Ref, the key and the build function (a coroutine lambda's captures live
        // in it) stay alive until the build completes, even past the container.
        struct Frame {
            Ref ref;
            Key key;
            std::shared_ptr<const CoreBase> builder;
        };
        auto held = shareAs<void, Frame>(Frame{Ref(this->weak_from_this()), this->key_, this->builder_});
        auto* frame = static_cast<Frame*>(held.get());
        this->runBuild(
            [&] { return static_cast<const FutureCore<T, Key>&>(*frame->builder).build(frame->ref, frame->key); },
            held);
    }
};

}  // namespace detail
}  // namespace engine
