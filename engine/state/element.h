#pragma once

// The container's internals: one element per provider (or family member) in a
// container, holding its state, the listeners told of each assignment, and the
// subscriptions it holds on the providers it watches. Application code uses
// the types of state.h; this header is shared by them.

#include "engine/async/clock.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/async_value.h"
#include "engine/state/keys.h"
#include "engine/state/observer.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class NotifierBase;

namespace detail {

class ElementBase;
class ContainerState;
struct ElementFactory;

// Shared objects the container makes per provider type: elements, cores,
// build frames, states and values. Every one goes under one of three
// control-block types compiled once, in state.cpp; what each type adds is its
// deleter alone. std::make_shared, or shared_ptr<T>(new T), compiles a control
// block per type, and in the units that declare many providers that was the
// largest part of their code. (Two allocations where make_shared has one.)
using ErasedDelete = void (*)(void*);
std::shared_ptr<void> adoptErased(void* object, ErasedDelete destroy);
// These two keep enable_shared_from_this working and delete through the virtual destructor.
std::shared_ptr<ElementBase> adoptElement(ElementBase* element);
std::shared_ptr<NotifierBase> adoptNotifier(NotifierBase* notifier);

template <typename T>
void deleteAs(void* object) {
    delete static_cast<T*>(object);
}

// A new T shared as Base (T itself, a base class of it, or void): a caller
// that keeps it as a base or as void compiles no shared_ptr of T at all.
template <typename Base, typename T, typename... Args>
std::shared_ptr<Base> shareAs(Args&&... args) {
    using Plain = std::remove_cv_t<T>;
    Plain* object = new Plain(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<ElementBase, Plain>) {
        return std::shared_ptr<Base>(adoptElement(object), object);
    } else if constexpr (std::is_base_of_v<NotifierBase, Plain>) {
        return std::shared_ptr<Base>(adoptNotifier(object), object);
    } else {
        static_assert(!requires { object->weak_from_this(); },
                      "an object that shares itself needs a control block that knows it (adoptElement)");
        return std::shared_ptr<Base>(adoptErased(object, &deleteAs<Plain>), object);
    }
}

template <typename T, typename... Args>
std::shared_ptr<T> shareNew(Args&&... args) {
    return shareAs<T, T>(std::forward<Args>(args)...);
}

// What every provider shares, whatever its kind; the provider's identity.
struct CoreBase {
    std::string name;
    bool autoDispose = false;
    bool isFamily = false;
    bool userScoped = false;  // disposed with the user scope (container.h)
    RetryPolicy retry;
    // How a container makes the provider's table and elements. Set where the
    // provider is made (bindElementFactory), so the element code of its state
    // type is compiled in that unit alone, not in every unit that reads it.
    const ElementFactory* factory = nullptr;
};

enum class EventKind : std::uint8_t { state, future };

// One state assignment (or a change of the `.future`), type-erased. It owns
// what it points at, so a delivery that waits behind a re-entrant one still
// shows the values it was made with.
struct Event {
    EventKind kind = EventKind::state;
    const void* previous = nullptr;  // null when there was no earlier value
    const void* next = nullptr;      // null for a failure
    std::exception_ptr error{};
    std::string stackText{};
    std::shared_ptr<const void> holdPrevious{};
    std::shared_ptr<const void> holdNext{};
};

struct ListenerNode {
    std::function<void(const Event&)> onEvent;
    ElementBase* dependent = nullptr;  // the element that watches through this node, if any
    bool active = true;
};

template <typename V>
struct Listener {
    std::function<void(const V* previous, const V& next)> onChange;
    std::function<void(const std::exception_ptr&, const std::string&)> onError;
};

// What a Ref acts for: a provider while it is built, or a listener scope.
// It owns the subscriptions made through the Ref.
class RefTarget : public std::enable_shared_from_this<RefTarget> {
public:
    RefTarget() = default;
    RefTarget(const RefTarget&) = delete;
    RefTarget& operator=(const RefTarget&) = delete;
    virtual ~RefTarget();

    // The container, or ProviderDisposedError once this target can no longer be used.
    virtual ContainerState& containerState() = 0;
    virtual bool alive() const = 0;
    virtual ElementBase* asElement() { return nullptr; }
    // Counts builds: a check taken in one build is current until the next build or teardown.
    virtual std::uint64_t buildGeneration() const { return 0; }
    virtual bool buildIsCurrent(std::uint64_t generation) const { return alive() && generation == 0; }
    // A watched provider changed.
    virtual void watchedChanged() = 0;

    void addOnDispose(std::function<void()> callback) { disposeCallbacks_.push_back(std::move(callback)); }
    // True when this target already watches element that way (kind 0 never matches).
    bool reuseWatch(ElementBase& element, int kind);
    // False when the watch exists already; CircularDependencyError when element depends on this.
    bool needsWatch(ElementBase& element, int kind);
    void addWatch(ElementBase& element, std::shared_ptr<ListenerNode> node, int kind);
    void addListen(ElementBase& element, std::shared_ptr<ListenerNode> node);

protected:
    struct Link {
        ElementBase* raw;
        std::weak_ptr<ElementBase> element;
        std::shared_ptr<ListenerNode> node;
        int kind;
    };
    static void closeLinks(std::vector<Link>& links);
    void runDisposeCallbacks();

    std::vector<Link> watches_;
    std::vector<Link> previousWatches_;  // those of the last build, until the new one is done
    std::vector<Link> listens_;
    std::vector<std::function<void()>> disposeCallbacks_;
};

class ElementBase : public ProviderInfo, public RefTarget {
public:
    ElementBase(ContainerState& container, const CoreBase& core);
    ~ElementBase() override;

    const std::string& name() const override { return core_.name; }
    ContainerState& containerState() override;
    bool alive() const override { return mounted_; }
    ElementBase* asElement() override { return this; }
    void watchedChanged() override {
        watchedDirty_ = true;
        markDirty();
    }
    std::uint64_t buildGeneration() const override { return buildGeneration_; }
    bool buildIsCurrent(std::uint64_t generation) const override {
        return mounted_ && !tornDown_ && generation == buildGeneration_;
    }

    bool mounted() const { return mounted_; }
    bool autoDispose() const { return core_.autoDispose; }
    bool hasListeners() const { return listenerCount_ > 0; }

    // Brings the state up to date: the first build, or a rebuild when it or a
    // provider it watches was invalidated.
    void flush() {
        if (!mounted_ || building_ || !built_ || dirty_ || mayNeedUpdate_) flushSlow();
    }
    // Marks the state stale: the cleanup of the last build runs now, the rebuild
    // on the next read or, for a provider someone listens to, on the next loop turn.
    void markDirty();
    void dispose();

    void addListenerNode(std::shared_ptr<ListenerNode> node);
    void removeListenerNode(const std::shared_ptr<ListenerNode>& node);
    std::shared_ptr<ListenerNode> subscribeNone();
    std::shared_ptr<ListenerNode> subscribe(std::function<void(const Event&)> onEvent);
    // Tells watcher of every event of that kind (a value or a failure): all a watch needs to know.
    std::shared_ptr<ListenerNode> subscribeChanges(EventKind kind, RefTarget* watcher);
    // Keeps this element alive (as a listener would) until the returned callback runs.
    std::function<void()> holdUntilCalled();
    // Keeps an auto-dispose element from being disposed without listening to it.
    void retainKeepAlive() { ++keepAlives_; }
    void releaseKeepAlive();
    bool keptAlive() const { return keepAlives_ > 0; }
    // Whether this element watches other, directly or through others.
    bool dependsOn(const ElementBase& other) const;

    std::shared_ptr<ElementBase> self() { return std::static_pointer_cast<ElementBase>(shared_from_this()); }
    virtual void removeFromContainer() = 0;

protected:
    // Runs the build and assigns its outcome; calls endBuilding() before assigning.
    virtual void performBuild() = 0;
    virtual void onDisposed() {}
    void endBuilding();
    // Tells every listener. An assignment made by a listener meanwhile is told
    // after this one has reached everybody, so each listener sees the changes in order.
    void notify(Event event);
    void reportToObservers(const std::exception_ptr& error, const std::string& stackText);
    // Starts the retry timer when the policy asks for one; true when it did.
    bool scheduleRetry(const std::exception_ptr& error);

    ContainerState& container_;
    const CoreBase& core_;
    std::uint64_t buildGeneration_ = 0;
    // The running build was caused by a change of a watched provider (not an invalidation of this one).
    bool rebuildForWatched() const { return rebuildForWatched_; }

private:
    friend class ContainerState;
    void flushSlow();
    void build();
    void teardown();
    void markMayNeedUpdate();
    void markDependentsMayNeedUpdate();
    void maybeScheduleDispose();

    std::vector<std::shared_ptr<ListenerNode>> listeners_;
    std::vector<Event> queuedEvents_;
    std::size_t listenerCount_ = 0;
    int keepAlives_ = 0;
    int notifyDepth_ = 0;
    int retryCount_ = 0;
    Timer retryTimer_;
    bool mounted_ = true;
    bool built_ = false;
    bool building_ = false;
    bool dirty_ = false;
    bool mayNeedUpdate_ = false;
    bool tornDown_ = true;
    bool retrying_ = false;
    bool compactPending_ = false;
    bool flushQueued_ = false;
    bool disposeCheckQueued_ = false;
    bool delivering_ = false;
    bool watchedDirty_ = false;
    bool rebuildForWatched_ = false;
};

// The members of one provider or family in a container. Lookups pass the key
// type-erased, so only this small table is instantiated per key type (and the
// tables of unkeyed and string-keyed providers once, in state.cpp).
struct TableBase {
    virtual ~TableBase();
    // Keeps the provider's address from being reused while its table exists.
    std::shared_ptr<const CoreBase> core;
    virtual ElementBase* find(const void* key) const = 0;
    virtual void insert(const void* key, std::shared_ptr<ElementBase> element) = 0;
    virtual void erase(const void* key, const ElementBase* element) = 0;
    virtual void collect(std::vector<std::shared_ptr<ElementBase>>& out) const = 0;
};

template <typename Key>
struct Table final : TableBase {
    std::unordered_map<Key, std::shared_ptr<ElementBase>, KeyHasher, KeyEquality> members;
    ElementBase* find(const void* key) const override;
    void insert(const void* key, std::shared_ptr<ElementBase> element) override;
    void erase(const void* key, const ElementBase* element) override;
    void collect(std::vector<std::shared_ptr<ElementBase>>& out) const override;
};

template <typename Key>
ElementBase* Table<Key>::find(const void* key) const {
    auto it = members.find(*static_cast<const Key*>(key));
    return it == members.end() ? nullptr : it->second.get();
}

template <typename Key>
void Table<Key>::insert(const void* key, std::shared_ptr<ElementBase> element) {
    members.emplace(*static_cast<const Key*>(key), std::move(element));
}

template <typename Key>
void Table<Key>::erase(const void* key, const ElementBase* element) {
    auto it = members.find(*static_cast<const Key*>(key));
    if (it != members.end() && it->second.get() == element) members.erase(it);
}

template <typename Key>
void Table<Key>::collect(std::vector<std::shared_ptr<ElementBase>>& out) const {
    for (const auto& entry : members) out.push_back(entry.second);
}

template <>
struct Table<NoKey> final : TableBase {
    std::shared_ptr<ElementBase> single;
    ElementBase* find(const void* key) const override;
    void insert(const void* key, std::shared_ptr<ElementBase> element) override;
    void erase(const void* key, const ElementBase* element) override;
    void collect(std::vector<std::shared_ptr<ElementBase>>& out) const override;
};

template <typename Key>
std::unique_ptr<TableBase> makeTable() {
    return std::make_unique<Table<Key>>();
}
template <>
std::unique_ptr<TableBase> makeTable<NoKey>();
template <>
std::unique_ptr<TableBase> makeTable<std::string>();

struct OverrideBase {
    virtual ~OverrideBase();
    std::shared_ptr<const CoreBase> identity;
    std::shared_ptr<const CoreBase> replacement;  // a copy of the identity's core, of the same type
    bool hasKey = false;
    // Whether this override is for that member (only asked when hasKey).
    virtual bool matches(const void* key) const = 0;
};

template <typename Key>
struct TypedOverride final : OverrideBase {
    std::optional<Key> key;
    bool matches(const void* other) const override;
};

template <typename Key>
bool TypedOverride<Key>::matches(const void* other) const {
    return key && keyEqual(*key, *static_cast<const Key*>(other));
}

// Makes the element of a provider kind from its identity and build source (the
// identity, or its override), both of type Core.
template <typename Core, typename Key>
std::shared_ptr<ElementBase> createElementOf(ContainerState& container, const std::shared_ptr<const CoreBase>& identity,
                                             std::shared_ptr<const CoreBase> builder, const void* key) {
    return shareAs<ElementBase, typename Core::Element>(container, identity, std::move(builder),
                                                         *static_cast<const Key*>(key));
}

// How the container makes the table and the elements of one provider kind.
struct ElementFactory {
    std::unique_ptr<TableBase> (*makeTable)();
    std::shared_ptr<ElementBase> (*create)(ContainerState&, const std::shared_ptr<const CoreBase>&,
                                           std::shared_ptr<const CoreBase>, const void*);
};

template <typename Core, typename Key>
inline constexpr ElementFactory elementFactoryOf{&makeTable<Key>, &createElementOf<Core, Key>};

// Called by the functions that make providers, for each core they make.
template <typename Core, typename Key>
void bindElementFactory(Core& core) {
    core.factory = &elementFactoryOf<Core, Key>;
}

// Cores are held as CoreBase (one shared_ptr type for every provider) and read
// as their own type where it is known.
template <typename Core, typename Key>
Core& newCore(std::shared_ptr<const CoreBase>& out) {
    auto core = shareAs<CoreBase, Core>();
    auto& typed = static_cast<Core&>(*core);
    bindElementFactory<Core, Key>(typed);
    out = std::move(core);
    return typed;
}

// A copy of core (of type Core) with change applied.
template <typename Core, typename F>
std::shared_ptr<const CoreBase> modifiedCore(const CoreBase& core, F&& change) {
    auto copy = shareAs<CoreBase, Core>(static_cast<const Core&>(core));
    change(static_cast<Core&>(*copy));
    return copy;
}

class ContainerState : public std::enable_shared_from_this<ContainerState> {
public:
    ContainerState(ProviderContainer& owner, std::vector<std::shared_ptr<ProviderObserver>> observers,
                   RetryPolicy retry);
    ~ContainerState();

    ProviderContainer& owner() { return owner_; }
    bool disposed() const { return disposed_; }
    void checkUsable() const {
        if (disposed_) throw ProviderDisposedError("the provider container was disposed");
    }
    const RetryPolicy& defaultRetry() const { return defaultRetry_; }

    template <typename Core, typename Key>
    typename Core::Element& obtain(const std::shared_ptr<const CoreBase>& core, const Key& key) {
        if (!core->factory) throw StateError(core->name + " was made without its element factory");
        return static_cast<typename Core::Element&>(obtainErased(core, &key, *core->factory));
    }
    // The element of (core, key), made on first use; key points at the provider's key type.
    ElementBase& obtainErased(const std::shared_ptr<const CoreBase>& core, const void* key,
                              const ElementFactory& factory);

    template <typename Key>
    ElementBase* find(const CoreBase* core, const Key& key) const {
        return findErased(core, &key);
    }
    ElementBase* findErased(const CoreBase* core, const void* key) const;

    template <typename Key>
    void erase(const CoreBase* core, const Key& key, const ElementBase* element) {
        eraseErased(core, &key, element);
    }
    void eraseErased(const CoreBase* core, const void* key, const ElementBase* element);

    // Every live element of a provider or family.
    std::vector<std::shared_ptr<ElementBase>> membersOf(const CoreBase* core) const;

    void addOverride(std::shared_ptr<const OverrideBase> override);
    void scheduleFlush(ElementBase& element);
    void scheduleDisposeCheck(ElementBase& element);
    void reportFailure(const ProviderInfo& provider, const std::exception_ptr& error, const std::string& stackText);
    void disposeAll();

    // The user scope's key, fed in by the registered source on first use.
    const std::optional<std::string>& userScope();
    void setUserScope(std::optional<std::string> key);
    // Called after every change of the key, once the previous key's providers
    // are gone, for as long as the caller holds onChange.
    void watchUserScope(const std::shared_ptr<std::function<void()>>& onChange);

private:
    TableBase& table(const std::shared_ptr<const CoreBase>& core, const ElementFactory& factory);
    std::shared_ptr<const CoreBase> findOverride(const CoreBase* identity, const void* key) const;

    void postPump();
    void pump();
    void requireUserScope(const CoreBase& core);
    void disposeUserScoped();

    ProviderContainer& owner_;
    std::vector<std::shared_ptr<ProviderObserver>> observers_;
    RetryPolicy defaultRetry_;
    std::unordered_map<const CoreBase*, std::unique_ptr<TableBase>> tables_;
    const CoreBase* lastCore_ = nullptr;
    TableBase* lastTable_ = nullptr;
    std::unordered_map<const CoreBase*, std::vector<std::shared_ptr<const OverrideBase>>> overrides_;
    std::vector<std::weak_ptr<ElementBase>> flushQueue_;
    std::vector<std::weak_ptr<ElementBase>> disposeQueue_;
    bool pumpPosted_ = false;
    bool disposed_ = false;
    std::optional<std::string> userScope_;
    // The era in which a signed-in user's scope last ended: work that began before it acted for
    // that user and reads no user-scoped provider again.
    std::uint64_t userScopeEndedAt_ = 0;
    Subscription userScopeFeed_;
    bool userScopeBound_ = false;
    std::vector<std::weak_ptr<std::function<void()>>> userScopeWatchers_;
    std::size_t userScopePruneAt_ = 16;
};

}  // namespace detail
}  // namespace engine
