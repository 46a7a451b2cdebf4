#pragma once

// The container's internals: one element per provider (or family member) in a
// container, holding its state, the listeners told of each assignment, and the
// subscriptions it holds on the providers it watches. Application code uses
// the types of state.h; this header is shared by them.

#include "engine/async/clock.h"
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
#include <unordered_map>
#include <vector>

namespace engine {

namespace detail {

class ElementBase;
class ContainerState;

// What every provider shares, whatever its kind; the provider's identity.
struct CoreBase {
    std::string name;
    bool autoDispose = false;
    bool isFamily = false;
    RetryPolicy retry;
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
    // A watched provider changed.
    virtual void watchedChanged() = 0;

    void addOnDispose(std::function<void()> callback) { disposeCallbacks_.push_back(std::move(callback)); }
    // True when this target already watches element that way (kind 0 never matches).
    bool reuseWatch(ElementBase& element, int kind);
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
    void watchedChanged() override { markDirty(); }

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
};

struct TableBase {
    virtual ~TableBase() = default;
    // Keeps the provider's address from being reused while its table exists.
    std::shared_ptr<const CoreBase> core;
    virtual void collect(std::vector<std::shared_ptr<ElementBase>>& out) const = 0;
};

template <typename Key>
struct Table final : TableBase {
    std::unordered_map<Key, std::shared_ptr<ElementBase>, KeyHasher, KeyEquality> members;
    void collect(std::vector<std::shared_ptr<ElementBase>>& out) const override {
        for (const auto& entry : members) out.push_back(entry.second);
    }
};

template <>
struct Table<NoKey> final : TableBase {
    std::shared_ptr<ElementBase> single;
    void collect(std::vector<std::shared_ptr<ElementBase>>& out) const override {
        if (single) out.push_back(single);
    }
};

struct OverrideBase {
    virtual ~OverrideBase() = default;
    std::shared_ptr<const CoreBase> identity;
    bool hasKey = false;
};

template <typename Core, typename Key>
struct TypedOverride final : OverrideBase {
    std::shared_ptr<const Core> replacement;
    std::optional<Key> key;
};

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
    typename Core::Element& obtain(const std::shared_ptr<const Core>& core, const Key& key) {
        checkUsable();
        auto& t = table<Key>(core);
        if constexpr (std::is_same_v<Key, NoKey>) {
            if (t.single) return static_cast<typename Core::Element&>(*t.single);
        } else {
            auto it = t.members.find(key);
            if (it != t.members.end()) return static_cast<typename Core::Element&>(*it->second);
        }
        std::shared_ptr<const Core> builder = core;
        if (!overrides_.empty()) {
            if (auto replacement = findOverride<Core, Key>(core.get(), key)) builder = std::move(replacement);
        }
        auto element = builder->createElement(*this, core, builder, key);
        auto& ref = *element;
        if constexpr (std::is_same_v<Key, NoKey>) {
            t.single = element;
        } else {
            t.members.emplace(key, element);
        }
        if (core->autoDispose) scheduleDisposeCheck(ref);
        return ref;
    }

    template <typename Key>
    ElementBase* find(const CoreBase* core, const Key& key) const {
        auto it = tables_.find(core);
        if (it == tables_.end()) return nullptr;
        auto& t = static_cast<Table<Key>&>(*it->second);
        if constexpr (std::is_same_v<Key, NoKey>) {
            return t.single.get();
        } else {
            auto m = t.members.find(key);
            return m == t.members.end() ? nullptr : m->second.get();
        }
    }

    template <typename Key>
    void erase(const CoreBase* core, const Key& key, const ElementBase* element) {
        auto it = tables_.find(core);
        if (it == tables_.end()) return;
        auto& t = static_cast<Table<Key>&>(*it->second);
        if constexpr (std::is_same_v<Key, NoKey>) {
            if (t.single.get() == element) t.single.reset();
        } else {
            auto m = t.members.find(key);
            if (m != t.members.end() && m->second.get() == element) t.members.erase(m);
        }
    }

    // Every live element of a provider or family.
    std::vector<std::shared_ptr<ElementBase>> membersOf(const CoreBase* core) const;

    void addOverride(std::shared_ptr<const OverrideBase> override);
    void scheduleFlush(ElementBase& element);
    void scheduleDisposeCheck(ElementBase& element);
    void reportFailure(const ProviderInfo& provider, const std::exception_ptr& error, const std::string& stackText);
    void disposeAll();

private:
    template <typename Key, typename Core>
    Table<Key>& table(const std::shared_ptr<const Core>& core) {
        if (core.get() == lastCore_) return static_cast<Table<Key>&>(*lastTable_);
        auto& slot = tables_[core.get()];
        if (!slot) {
            slot = std::make_unique<Table<Key>>();
            slot->core = core;
        }
        lastCore_ = core.get();
        lastTable_ = slot.get();
        return static_cast<Table<Key>&>(*slot);
    }

    template <typename Core, typename Key>
    std::shared_ptr<const Core> findOverride(const CoreBase* identity, const Key& key) const {
        auto it = overrides_.find(identity);
        if (it == overrides_.end()) return nullptr;
        std::shared_ptr<const Core> whole;
        for (const auto& o : it->second) {
            auto& typed = static_cast<const TypedOverride<Core, Key>&>(*o);
            if (!typed.key) {
                whole = typed.replacement;
            } else if (keyEqual(*typed.key, key)) {
                return typed.replacement;
            }
        }
        return whole;
    }

    void postPump();
    void pump();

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
};

}  // namespace detail
}  // namespace engine
