/*
 * Keeps provider values current in a graph of elements joined by listener nodes. A change travels
 * in two steps: markDirty flags one element and marks its dependents as perhaps stale, then a
 * flush, from a read or from the pump posted to the task loop, rebuilds those whose inputs really
 * changed. Ending a listener or a keep-alive may queue a dispose check, which the same pump
 * carries out after the rebuilds. Listeners and cleanups can dispose the container in the middle
 * of a call, so methods hold a reference to themselves and look at mounted_ or disposed_ again
 * afterwards.
 */
#include "engine/state/state.h"

#include "engine/async/scheduler.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_set>

namespace engine {

// The demangler returns a malloc'd buffer, hence std::free rather than delete. When it fails the
// text is the mangled name, and freeing the null pointer does nothing.
std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : type.name();
    std::free(name);
    return text;
}

StateError::~StateError() = default;
ProviderDisposedError::~ProviderDisposedError() = default;
SignedOutError::~SignedOutError() = default;

namespace {

// Allocated once and not destroyed, so the slot can still be read while other statics are being
// torn down.
UserScopeSource& userScopeSourceSlot() {
    static auto* slot = new UserScopeSource();
    return *slot;
}

}  // namespace

// A container asks for the source the first time it needs its user scope and does not ask again
// once that succeeded, so a source set later does not reach a container already bound.
void setUserScopeSource(UserScopeSource source) { userScopeSourceSlot() = std::move(source); }
CircularDependencyError::~CircularDependencyError() = default;

// Two cases end in the same error: the target object is gone, or it still exists but is no longer
// alive, as a scope is after its container was disposed. The returned pointer keeps the target in
// memory for the length of the caller's expression or variable.
std::shared_ptr<detail::RefTarget> Ref::lock() const {
    auto target = target_.lock();
    if (!target || !target->alive()) throw ProviderDisposedError("Ref used after its provider or scope was disposed");
    return target;
}

// --- keep-alive links ---

KeepAliveLink::KeepAliveLink(std::weak_ptr<detail::ElementBase> element) : element_(std::move(element)) {
    // Takes one keep-alive count on the element, which close() gives back. Moving a link hands the
    // count over without touching it. If the element is already gone the link starts out closed.
    if (auto held = element_.lock()) held->retainKeepAlive();
}

// The link held so far is released before the new one is taken over, and the source is emptied so
// that its destructor does not release the same count. Without the self check, a self-move would
// close the link.
KeepAliveLink& KeepAliveLink::operator=(KeepAliveLink&& other) noexcept {
    if (this != &other) {
        close();
        element_ = std::move(other.element_);
        other.element_.reset();
    }
    return *this;
}

// Forgetting the element after the release makes a second close() a no-op, so one link gives back
// no more than the one count it took.
void KeepAliveLink::close() {
    if (auto held = element_.lock()) held->releaseKeepAlive();
    element_.reset();
}

KeepAliveLink Ref::keepAlive() const {
    auto target = lock();
    if (auto* element = target->asElement()) return KeepAliveLink(element->self());
    return KeepAliveLink();
}


namespace detail {

namespace {

// Call it from inside a catch block: elsewhere there is no current exception to report.
void reportCurrentException() { reportUncaughtError(std::current_exception(), stackTextForCurrentException()); }

}  // namespace

// --- shared objects ---

std::shared_ptr<void> adoptErased(void* object, ErasedDelete destroy) { return std::shared_ptr<void>(object, destroy); }
// Takes ownership of the raw pointer, so pass each pointer once: a second call would create a
// second, independent owner and delete the element twice.
std::shared_ptr<ElementBase> adoptElement(ElementBase* element) { return std::shared_ptr<ElementBase>(element); }
std::shared_ptr<NotifierBase> adoptNotifier(NotifierBase* notifier) { return std::shared_ptr<NotifierBase>(notifier); }

// Turns a type-erased listener into a node callback for one kind of event. An error event goes to
// onError, or is dropped if there is none, and does not reach onChange. The value pointers are
// passed on raw; the event itself holds the objects they point to during the call.
std::function<void(const Event&)> eventHandler(EventKind kind, ErasedListener listener) {
    return [kind, listener = std::move(listener)](const Event& event) {
        if (event.kind != kind) return;
        if (event.error) {
            if (listener.onError) listener.onError(event.error, event.stackText);
            return;
        }
        listener.call(listener.onChange.get(), event.previous, event.next);
    };
}

// --- RefTarget ---

RefTarget::~RefTarget() {
    // Ends the links but runs no dispose callbacks. Those run in teardown() or in a scope's
    // closeAll(), which have to come before destruction if the callbacks are to be heard.
    closeLinks(watches_);
    closeLinks(previousWatches_);
    closeLinks(listens_);
}

// The list is emptied before the first removal, so whatever runs as a result of a removal does not
// meet half-closed links in it.
void RefTarget::closeLinks(std::vector<Link>& links) {
    auto taken = std::move(links);
    links.clear();
    for (auto& link : taken) {
        if (auto element = link.element.lock()) {
            element->removeListenerNode(link.node);
        } else {
            // The element is gone, so there is no listener count to lower; the flag alone tells
            // other holders of the node that it has ended.
            link.node->active = false;
        }
    }
}

// The callbacks are moved out first: one registered by a running callback waits for the next round
// instead of growing the list being walked, and none runs twice. One that throws is reported and
// the rest still run.
void RefTarget::runDisposeCallbacks() {
    auto callbacks = std::move(disposeCallbacks_);
    disposeCallbacks_.clear();
    for (auto& callback : callbacks) {
        try {
            callback();
        } catch (...) {
            reportCurrentException();
        }
    }
}

// Looks for a watch to share, first among those of the current build and then among those of the
// previous one, which is moved over. Because the old node stays active during the move, the
// watched element's listener count does not fall to zero between two builds, and no dispose check
// is queued for it. Kind 0 is not shared, so each such watch gets a node of its own.
bool RefTarget::reuseWatch(ElementBase& element, int kind) {
    if (kind == 0) return false;
    for (const auto& link : watches_) {
        // The raw address counts only together with the active flag. An element deactivates its
        // nodes when it goes, so a newer element at the same address is not taken for the old one.
        if (link.raw == &element && link.kind == kind && link.node->active) return true;
    }
    for (auto it = previousWatches_.begin(); it != previousWatches_.end(); ++it) {
        if (it->raw == &element && it->kind == kind && it->node->active) {
            watches_.push_back(std::move(*it));
            previousWatches_.erase(it);
            return true;
        }
    }
    return false;
}

// The cycle check is made for new watches only and before the link is stored, so a refused watch
// leaves no edge behind. A listener scope has no element, cannot be depended on, and skips the
// check.
bool RefTarget::needsWatch(ElementBase& element, int kind) {
    if (reuseWatch(element, kind)) return false;
    if (auto* self = asElement(); self && element.dependsOn(*self)) {
        throw CircularDependencyError("circular dependency: " + element.toString() + " depends on " +
                                      self->toString());
    }
    return true;
}

// The dependent is what lets staleness travel from the watched element to this one. It is null for
// a listener scope, and addListen() does not set it, so neither is marked; they hear of the change
// itself.
void RefTarget::addWatch(ElementBase& element, std::shared_ptr<ListenerNode> node, int kind) {
    node->dependent = asElement();
    watches_.push_back(Link{&element, element.self(), std::move(node), kind});
}

// The sweep runs when the list reaches a multiple of 32. With 32 links of which 30 are dead, it
// leaves 2 and the new one makes 3; if all 32 are live, the next sweep comes at 64.
void RefTarget::addListen(ElementBase& element, std::shared_ptr<ListenerNode> node) {
    // Closed handles leave dead links behind; drop them now and then.
    if (listens_.size() >= 32 && listens_.size() % 32 == 0) {
        std::erase_if(listens_, [](const Link& link) { return !link.node->active; });
    }
    listens_.push_back(Link{&element, element.self(), std::move(node), 0});
}

// --- ElementBase ---

ElementBase::ElementBase(ContainerState& container, const CoreBase& core) : container_(container), core_(core) {}

ElementBase::~ElementBase() {
    // Handles and links may outlive the element, and this flag is how they learn that their node
    // has ended.
    for (auto& node : listeners_) node->active = false;
}

// container_ is a plain reference and the container may be destroyed once this element is
// unmounted, so the check has to come before it is handed out.
ContainerState& ElementBase::containerState() {
    if (!mounted_) throw ProviderDisposedError(toString() + " was disposed");
    return container_;
}

// Has three outcomes: a build when there is no value or it is known to be stale, a look at the
// dependencies when it only may be stale, and nothing otherwise. Meeting building_ here means that
// the build, directly or through other providers, asked for its own result.
void ElementBase::flushSlow() {
    if (!mounted_) throw ProviderDisposedError(toString() + " was disposed");
    if (building_) throw CircularDependencyError("circular dependency: " + toString() + " depends on itself");
    // A listener told during the build may dispose the container: the caller must
    // not go on with an element that is gone, so that ends in an error.
    auto keep = self();
    if (!built_ || dirty_) {
        build();
    } else if (mayNeedUpdate_) {
        mayNeedUpdate_ = false;
        // Bring what it watches up to date first; a change there marks this dirty.
        std::vector<std::shared_ptr<ElementBase>> dependencies;
        // Strong references are collected first, because bringing a dependency up to date can
        // change watches_ or dispose elements while the loop runs.
        for (const auto& link : watches_) {
            if (!link.node->active) continue;
            if (auto dependency = link.element.lock()) dependencies.push_back(std::move(dependency));
        }
        // This is what saves needless rebuilds. Say C watches B and B watches A: when A changes, C
        // is only marked. Flushing B rebuilds it, and if its new value does not differ nobody is
        // told, dirty_ stays false here and C keeps its value.
        for (auto& dependency : dependencies) {
            if (dependency->mounted_) dependency->flush();
        }
        if (dirty_) build();
    }
    if (!mounted_) throw ProviderDisposedError(toString() + " was disposed while it was brought up to date");
}

void ElementBase::build() {
    auto keep = self();
    // markDirty() has often run the cleanup already; the flag keeps it to one run per build. Here
    // it catches a build that was marked stale while it was still running.
    if (!tornDown_) teardown();
    if (!mounted_) throw ProviderDisposedError(toString() + " was disposed by its own cleanup");
    closeLinks(previousWatches_);
    // The old watches stay open during the build so that reuseWatch() can take them over one by
    // one; endBuilding() closes the rest.
    previousWatches_ = std::move(watches_);
    watches_.clear();
    // A rebuild for any other reason than a retry starts the count again, so the retry policy sees
    // 0 at the next failure.
    if (!retrying_) retryCount_ = 0;
    retryTimer_.cancel();
    dirty_ = false;
    mayNeedUpdate_ = false;
    // True only for a rebuild, not a first build, that was caused by a watched change. On a first
    // build the && skips the exchange, which is why watchedDirty_ is cleared once more below.
    rebuildForWatched_ = built_ && std::exchange(watchedDirty_, false);
    watchedDirty_ = false;
    tornDown_ = false;
    building_ = true;
    // Makes every BuildCheck and every pending asynchronous outcome of the earlier build stale.
    ++buildGeneration_;
    // The container's own work, whoever's read brought it up to date.
    OutsideTasks outside;
    try {
        performBuild();
    } catch (...) {
        // The build methods below call endBuilding() themselves before they tell listeners, so it
        // is repeated only if the exception came before that point.
        if (building_) endBuilding();
        throw;
    }
    if (building_) endBuilding();
}

// Must come before the new value is announced: a listener that reads this provider back would
// otherwise meet building_ and get a circular dependency error.
void ElementBase::endBuilding() {
    building_ = false;
    built_ = true;
    // Watches the new build did not renew end here; an unwatched auto-dispose provider goes on the next turn.
    closeLinks(previousWatches_);
}

// The flag goes up before the callbacks, so one that brings this element up to date again does not
// start a second teardown. Watches are left open for the next build to reuse; only listens end
// here.
void ElementBase::teardown() {
    tornDown_ = true;
    retryTimer_.cancel();
    closeLinks(listens_);
    runDisposeCallbacks();
}

// An element that was not built yet needs no mark, since its first flush builds it anyway. A mark
// during a build leaves dirty_ set after it, so the next flush builds again, and the cleanup waits
// until then because the running build is still registering callbacks.
void ElementBase::markDirty() {
    if (!mounted_ || (!built_ && !building_)) return;
    auto keep = self();
    if (!dirty_) {
        dirty_ = true;
        if (!building_) teardown();
        if (!mounted_) return;  // the cleanup disposed the container
        markDependentsMayNeedUpdate();
    }
    // Only an element with listeners is rebuilt unasked; others stay stale until they are read. If
    // a view watches B and B watches A, marking A queues A alone: its rebuild tells B of a change,
    // and B then queues itself.
    if (listenerCount_ > 0 && !flushQueued_) {
        flushQueued_ = true;
        container_.scheduleFlush(*this);
    }
}

// Stopping at an element that is marked already keeps the walk short where several paths lead to
// the same dependent. The mark promises nothing about a change; flushSlow() finds out.
void ElementBase::markMayNeedUpdate() {
    if (mayNeedUpdate_ || dirty_ || !mounted_) return;
    mayNeedUpdate_ = true;
    markDependentsMayNeedUpdate();
}

void ElementBase::markDependentsMayNeedUpdate() {
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        auto& node = listeners_[i];
        if (node->active && node->dependent) node->dependent->markMayNeedUpdate();
    }
}

// mounted_ falls first, so a callback that disposes again returns at once and removeListenerNode()
// leaves the counts alone. The new generation makes outstanding build checks fail. teardown() may
// have run since the last build; its callbacks were moved out then, so they do not run again.
void ElementBase::dispose() {
    if (!mounted_) return;
    auto keep = self();
    mounted_ = false;
    ++buildGeneration_;
    teardown();
    closeLinks(watches_);
    closeLinks(previousWatches_);
    for (auto& node : listeners_) node->active = false;
    listeners_.clear();
    queuedEvents_.clear();
    listenerCount_ = 0;
    onDisposed();
}

// listenerCount_ counts active nodes, while listeners_ can still contain ended ones during a
// notification. Decisions about disposal go by the count.
void ElementBase::addListenerNode(std::shared_ptr<ListenerNode> node) {
    listeners_.push_back(std::move(node));
    ++listenerCount_;
}

// The active flag makes a second removal harmless and keeps the count from falling twice. While
// notify() walks the list by index, the entry stays in place and is swept afterwards, because
// erasing it would shift the next listener into a position already passed.
void ElementBase::removeListenerNode(const std::shared_ptr<ListenerNode>& node) {
    if (!node->active) return;
    node->active = false;
    if (!mounted_) return;
    --listenerCount_;
    if (notifyDepth_ > 0) {
        compactPending_ = true;
    } else {
        std::erase(listeners_, node);
    }
    if (listenerCount_ == 0) maybeScheduleDispose();
}

// A node that hears nothing but counts as a listener, which is enough to hold off automatic
// disposal.
std::shared_ptr<ListenerNode> ElementBase::subscribeNone() {
    return subscribe([](const Event&) {});
}

std::shared_ptr<ListenerNode> ElementBase::subscribe(std::function<void(const Event&)> onEvent) {
    auto node = std::make_shared<ListenerNode>();
    node->onEvent = std::move(onEvent);
    addListenerNode(node);
    return node;
}

// The raw watcher pointer holds because the watcher's own link list owns the node: its destructor
// closes the links, which deactivates the node. Failures count as changes too, since only the kind
// is compared.
std::shared_ptr<ListenerNode> ElementBase::subscribeChanges(EventKind kind, RefTarget* watcher) {
    return subscribe([kind, watcher](const Event& event) {
        if (event.kind == kind) watcher->watchedChanged();
    });
}

// The returned function refers to the element weakly, so it does not keep the object in memory,
// and calling it twice has no further effect. If it is not called, the hold stays until the
// element is disposed.
std::function<void()> ElementBase::holdUntilCalled() {
    auto hold = subscribeNone();
    std::weak_ptr<ElementBase> weak = self();
    return [weak, hold] {
        if (auto held = weak.lock()) held->removeListenerNode(hold);
    };
}

// Walks the watches with an explicit stack, visiting each element once, and answers true for the
// element itself. Watches of the previous build count until they are closed, as the running build
// may still take them over.
bool ElementBase::dependsOn(const ElementBase& other) const {
    if (this == &other) return true;
    std::vector<const ElementBase*> stack{this};
    std::unordered_set<const ElementBase*> seen{this};
    while (!stack.empty()) {
        const ElementBase* element = stack.back();
        stack.pop_back();
        for (const auto* links : {&element->watches_, &element->previousWatches_}) {
            for (const auto& link : *links) {
                // This check must come first: the raw pointer of an ended link may point to an
                // element that no longer exists.
                if (!link.node->active) continue;
                if (link.raw == &other) return true;
                if (seen.insert(link.raw).second) stack.push_back(link.raw);
            }
        }
    }
    return false;
}

// A listener that assigns again only appends to the queue, and the outer call delivers it
// afterwards. If the first of two listeners answers value 1 by setting 2, both still hear 1 and
// then 2, instead of the second hearing 2 first.
void ElementBase::notify(Event event) {
    if (listeners_.empty()) return;
    queuedEvents_.push_back(std::move(event));
    if (delivering_) return;
    auto keep = self();
    delivering_ = true;
    // Listeners belong to their owners, not to the task whose assignment they hear of.
    OutsideTasks outside;
    for (std::size_t e = 0; e < queuedEvents_.size(); ++e) {
        const Event current = std::move(queuedEvents_[e]);  // the queue may grow meanwhile
        ++notifyDepth_;
        // Listeners added while telling wait for the next event.
        const std::size_t count = listeners_.size();
        // The second bound is for disposal by a listener, which empties listeners_. The node is
        // copied out so that its callback stays in memory even if it removes itself.
        for (std::size_t i = 0; i < count && i < listeners_.size(); ++i) {
            auto node = listeners_[i];
            if (!node->active) continue;
            try {
                node->onEvent(current);
            } catch (...) {
                reportCurrentException();
            }
        }
        --notifyDepth_;
    }
    queuedEvents_.clear();
    delivering_ = false;
    if (notifyDepth_ == 0 && compactPending_) {
        compactPending_ = false;
        std::erase_if(listeners_, [](const auto& node) { return !node->active; });
    }
}

void ElementBase::reportToObservers(const std::exception_ptr& error, const std::string& stackText) {
    // A listener told of the failure may have disposed, even destroyed, the container.
    if (!mounted_) return;
    container_.reportFailure(*this, error, stackText);
}

// Returns whether another attempt is coming, which asynchronous elements need to know before they
// settle their future. The provider's own policy takes the place of the container's default.
bool ElementBase::scheduleRetry(const std::exception_ptr& error) {
    if (!mounted_) return false;  // the container may be gone
    const RetryPolicy& policy = core_.retry ? core_.retry : container_.defaultRetry();
    if (!policy) return false;
    // Rethrown just to sort the error by type: these two kinds are not worth another attempt, and
    // anything else goes to the policy.
    try {
        std::rethrow_exception(error);
    } catch (const CircularDependencyError&) {
        return false;  // the same again
    } catch (const ProviderDisposedError&) {
        return false;
    } catch (...) {
    }
    std::optional<Duration> delay;
    try {
        // The policy gets the number of retries made so far: 0 at the first failure, 1 if the
        // first retry fails as well. An empty result ends the attempts.
        delay = policy(retryCount_, error);
    } catch (...) {
        reportCurrentException();
        return false;
    }
    if (!delay) return false;
    // The timer captures this without owning it; teardown(), which dispose() runs, cancels it.
    retryTimer_.start(*delay, [this] {
        if (!mounted_) return;
        auto keep = self();
        ++retryCount_;
        // Keeps build() from setting retryCount_ back to 0 during this attempt. The flush is
        // needed besides the mark, because without listeners markDirty() would queue nothing.
        retrying_ = true;
        try {
            markDirty();
            flush();
        } catch (...) {
            if (mounted_) reportCurrentException();  // else a listener disposed the container
        }
        retrying_ = false;
    });
    return true;
}

// Only queues a check. The pump tests the same conditions again, so a provider let go and taken up
// again before then survives.
void ElementBase::maybeScheduleDispose() {
    if (core_.autoDispose && mounted_ && listenerCount_ == 0 && keepAlives_ == 0) container_.scheduleDisposeCheck(*this);
}

void ElementBase::releaseKeepAlive() {
    if (keepAlives_ > 0 && --keepAlives_ == 0) maybeScheduleDispose();
}

// --- ContainerState ---

ContainerState::ContainerState(ProviderContainer& owner, std::vector<std::shared_ptr<ProviderObserver>> observers,
                               RetryPolicy retry)
    : owner_(owner), observers_(std::move(observers)), defaultRetry_(std::move(retry)) {}

// Covers the state being dropped without an explicit dispose; after one, disposeAll() returns at
// once.
ContainerState::~ContainerState() { disposeAll(); }

// --- tables and overrides ---

TableBase::~TableBase() = default;
OverrideBase::~OverrideBase() = default;

// A provider without a key has at most one element, so the key is ignored.
ElementBase* Table<NoKey>::find(const void*) const { return single.get(); }
void Table<NoKey>::insert(const void*, std::shared_ptr<ElementBase> element) { single = std::move(element); }
// The element is compared so that a late removal of an old element does not throw out a newer one
// that has taken its place.
void Table<NoKey>::erase(const void*, const ElementBase* element) {
    if (single.get() == element) single.reset();
}
void Table<NoKey>::collect(std::vector<std::shared_ptr<ElementBase>>& out) const {
    if (single) out.push_back(single);
}


template <>
std::unique_ptr<TableBase> makeTable<NoKey>() {
    return std::make_unique<Table<NoKey>>();
}
template <>
std::unique_ptr<TableBase> makeTable<std::string>() {
    return std::make_unique<Table<std::string>>();
}

// Finds or creates the element but does not build it; the caller's flush does that. The user scope
// is checked before the lookup, so work left over from an earlier user is refused even when the
// element exists. Overrides are consulted at creation only, and the table stays keyed by the
// original core.
ElementBase& ContainerState::obtainErased(const std::shared_ptr<const CoreBase>& core, const void* key,
                                          const ElementFactory& factory) {
    checkUsable();
    if (core->userScoped) requireUserScope(*core);
    auto& t = table(core, factory);
    if (auto* found = t.find(key)) return *found;
    std::shared_ptr<const CoreBase> builder = core;
    if (!overrides_.empty()) {
        if (auto replacement = findOverride(core.get(), key)) builder = std::move(replacement);
    }
    auto element = factory.create(*this, core, std::move(builder), key);
    // The reference is taken before the pointer moves into the table. An auto-dispose element
    // starts with a check queued, so one that is merely read goes again at a later turn.
    auto& made = *element;
    t.insert(key, std::move(element));
    if (core->autoDispose) scheduleDisposeCheck(made);
    return made;
}

ElementBase* ContainerState::findErased(const CoreBase* core, const void* key) const {
    auto it = tables_.find(core);
    return it == tables_.end() ? nullptr : it->second->find(key);
}

void ContainerState::eraseErased(const CoreBase* core, const void* key, const ElementBase* element) {
    auto it = tables_.find(core);
    if (it != tables_.end()) it->second->erase(key, element);
}

// Remembers the last table, since the same provider is often asked for repeatedly. The table holds
// its core, so the remembered address cannot come to mean another provider while the table exists;
// disposeAll() clears both pointers.
TableBase& ContainerState::table(const std::shared_ptr<const CoreBase>& core, const ElementFactory& factory) {
    if (core.get() == lastCore_) return *lastTable_;
    auto& slot = tables_[core.get()];
    if (!slot) {
        slot = factory.makeTable();
        slot->core = core;
    }
    lastCore_ = core.get();
    lastTable_ = slot.get();
    return *slot;
}

// An override for one key beats one for the whole family, whatever their order. The first match
// for a key wins, but the last whole override does: with whole A, key 5 as B and whole C, key 5
// gives B and key 6 gives C.
std::shared_ptr<const CoreBase> ContainerState::findOverride(const CoreBase* identity, const void* key) const {
    auto it = overrides_.find(identity);
    if (it == overrides_.end()) return nullptr;
    std::shared_ptr<const CoreBase> whole;
    for (const auto& o : it->second) {
        if (!o->hasKey) {
            whole = o->replacement;
        } else if (o->matches(key)) {
            return o->replacement;
        }
    }
    return whole;
}

// Returns strong references, so a caller may dispose members or change the table while going
// through them.
std::vector<std::shared_ptr<ElementBase>> ContainerState::membersOf(const CoreBase* core) const {
    std::vector<std::shared_ptr<ElementBase>> out;
    auto it = tables_.find(core);
    if (it != tables_.end()) it->second->collect(out);
    return out;
}

void ContainerState::addOverride(std::shared_ptr<const OverrideBase> override) {
    overrides_[override->identity.get()].push_back(std::move(override));
}

void ContainerState::scheduleFlush(ElementBase& element) {
    if (disposed_) return;
    flushQueue_.push_back(element.self());
    postPump();
}

// The flag allows one queue entry per element; the pump clears it when it takes the entry out.
void ContainerState::scheduleDisposeCheck(ElementBase& element) {
    if (disposed_ || element.disposeCheckQueued_) return;
    element.disposeCheckQueued_ = true;
    disposeQueue_.push_back(element.self());
    postPump();
}

void ContainerState::reportFailure(const ProviderInfo& provider, const std::exception_ptr& error,
                                   const std::string& stackText) {
    auto observers = observers_;
    for (auto& observer : observers) {
        try {
            observer->providerDidFail(ProviderObserverContext{provider, owner_}, error, stackText);
        } catch (...) {
            reportCurrentException();
        }
    }
}

// One task is outstanding at most. pumpPosted_ stays set while the pump runs, because its loop
// picks up whatever is queued meanwhile. The task holds the container weakly and does nothing if
// it is gone.
void ContainerState::postPump() {
    if (pumpPosted_ || disposed_) return;
    pumpPosted_ = true;
    std::weak_ptr<ContainerState> weak = weak_from_this();
    postTask([weak] {
        if (auto state = weak.lock()) state->pump();
    });
}

// Rebuilds what listeners wait for, then disposes auto-dispose providers that
// nobody took up again meanwhile; repeats until both are done.
void ContainerState::pump() {
    auto keep = shared_from_this();
    while (!disposed_) {
        if (!flushQueue_.empty()) {
            // The batch is moved out, since a flush can queue more elements; those form the next
            // batch.
            auto queue = std::move(flushQueue_);
            flushQueue_.clear();
            for (auto& weak : queue) {
                auto element = weak.lock();
                if (!element) continue;
                // Cleared before the flush, so that a change made during it can queue the element
                // again.
                element->flushQueued_ = false;
                if (!element->mounted() || !element->hasListeners()) continue;
                try {
                    element->flush();
                } catch (...) {
                    // A listener that disposed the container is not a failure.
                    if (!disposed_ && element->mounted()) reportCurrentException();
                }
            }
            // Back to the top until no rebuild is left: a rebuild may start watching a provider
            // that is waiting for its dispose check.
            continue;
        }
        if (!disposeQueue_.empty()) {
            auto queue = std::move(disposeQueue_);
            disposeQueue_.clear();
            for (auto& weak : queue) {
                auto element = weak.lock();
                if (!element) continue;
                element->disposeCheckQueued_ = false;
                if (!element->mounted() || !element->autoDispose() || element->hasListeners() || element->keptAlive()) continue;
                // Taken out of the table before its callbacks run, so a cleanup that reads the
                // same provider gets a new element and not the dying one.
                element->removeFromContainer();
                element->dispose();
            }
            continue;
        }
        break;
    }
    pumpPosted_ = false;
}

// --- the user scope ---

const std::optional<std::string>& ContainerState::userScope() {
    // Binds on first use. The flag is set before the call, so a source that asks for or sets the
    // scope from inside does not start a second feed. It is taken back on a throw, so the next
    // caller tries again.
    if (!userScopeBound_ && !disposed_) {
        userScopeBound_ = true;
        if (const auto& source = userScopeSourceSlot()) {
            try {
                userScopeFeed_ = source(owner_);
            } catch (...) {
                userScopeBound_ = false;
                throw;
            }
        }
    }
    return userScope_;
}

// Refuses user data when nobody is signed in, and also to a task older than the last switch. If
// that switch opened era 7, a task begun in era 6 gets the error and one begun in era 7 passes;
// code outside a task has no era and is not held to this.
void ContainerState::requireUserScope(const CoreBase& core) {
    if (!userScope()) throw SignedOutError(core.name + " belongs to the signed-in user, and nobody is signed in");
    // Work that began for the user before this one, whose reply comes in now.
    if (const std::uint64_t* began = runningTaskEra(); began && *began < userScopeEndedAt_) {
        throw SignedOutError(core.name + " belongs to the signed-in user, and this work began for a user who has "
                             "signed out since");
    }
}

void ContainerState::setUserScope(std::optional<std::string> key) {
    // A scope set by hand counts as bound, so a source is not asked afterwards.
    userScopeBound_ = true;
    if (disposed_ || key == userScope_) return;
    // A cleanup of the previous user's data may destroy the owning container.
    auto keep = weak_from_this().lock();
    // Work begun while someone was signed in acted for them; the first sign-in ends nobody's.
    if (userScope_) userScopeEndedAt_ = startNewEra();
    // The new key is in place before the old data goes, so cleanups and rebuilds that ask for the
    // scope see the new user. The watchers are called last, when the previous user's elements are
    // already gone.
    userScope_ = std::move(key);
    disposeUserScoped();
    if (disposed_) return;
    std::erase_if(userScopeWatchers_, [](const auto& weak) { return weak.expired(); });
    // Copied because a watcher may add further ones; locking each entry keeps the function alive
    // while it runs, even if its owner closes.
    auto watchers = userScopeWatchers_;
    for (const auto& weak : watchers) {
        if (disposed_) return;
        if (auto watcher = weak.lock()) (*watcher)();
    }
}

void ContainerState::watchUserScope(const std::shared_ptr<std::function<void()>>& onChange) {
    // Watchers end with their listeners; dropping the dead ones whenever the list has doubled
    // keeps it in step with the live ones while one user stays signed in all day.
    if (userScopeWatchers_.size() >= userScopePruneAt_) {
        std::erase_if(userScopeWatchers_, [](const auto& weak) { return weak.expired(); });
        // With 40 live watchers the next sweep waits until there are 80; with 3 it waits until
        // there are 16.
        userScopePruneAt_ = std::max<std::size_t>(16, 2 * userScopeWatchers_.size());
    }
    userScopeWatchers_.push_back(onChange);
}

void ContainerState::disposeUserScoped() {
    auto keep = weak_from_this().lock();
    std::vector<std::shared_ptr<ElementBase>> scoped;
    for (const auto& entry : tables_) {
        if (entry.second->core->userScoped) entry.second->collect(scoped);
    }
    // Dependents go first; one that is not user data itself is built again.
    std::unordered_set<const ElementBase*> seen;
    std::vector<std::shared_ptr<ElementBase>> order;
    std::vector<std::shared_ptr<ElementBase>> rebuild;
    // Depth first, adding an element after its dependents. Take user data A, watched by user data
    // B, watched by C, which is not user data: the order becomes B, A, and C goes to rebuild. The
    // walk stops at C, as its own dependents are reached through its mark.
    std::function<void(const std::shared_ptr<ElementBase>&)> visit = [&](const std::shared_ptr<ElementBase>& element) {
        if (!seen.insert(element.get()).second) return;
        if (!element->core_.userScoped) {
            rebuild.push_back(element);
            return;
        }
        for (const auto& node : element->listeners_) {
            if (node->active && node->dependent) visit(node->dependent->self());
        }
        order.push_back(element);
    };
    for (const auto& element : scoped) visit(element);
    for (const auto& element : order) {
        if (disposed_) return;  // an onDispose callback ended the container
        element->removeFromContainer();
        element->dispose();
    }
    // Done after the disposals, so a rebuild cannot pick up an element of the previous user. The
    // mark is needed because dispose() drops its listeners without telling them.
    for (const auto& element : rebuild) {
        if (disposed_) return;
        element->markDirty();
    }
}

void ContainerState::disposeAll() {
    if (disposed_) return;
    // An onDispose callback may destroy the owning container; null when called from the destructor.
    auto keep = weak_from_this().lock();
    // Set before any callback runs: from here on nothing more is scheduled, and a nested call
    // returns at the top.
    disposed_ = true;
    userScopeFeed_.cancel();
    std::vector<std::shared_ptr<ElementBase>> all;
    for (const auto& entry : tables_) entry.second->collect(all);
    // Dependents go before what they depend on.
    std::unordered_set<const ElementBase*> seen;
    std::vector<std::shared_ptr<ElementBase>> order;
    std::function<void(const std::shared_ptr<ElementBase>&)> visit = [&](const std::shared_ptr<ElementBase>& element) {
        if (!seen.insert(element.get()).second) return;
        for (const auto& node : element->listeners_) {
            if (node->active && node->dependent) visit(node->dependent->self());
        }
        order.push_back(element);
    };
    for (const auto& element : all) visit(element);
    for (const auto& element : order) element->dispose();
    flushQueue_.clear();
    disposeQueue_.clear();
    lastCore_ = nullptr;
    lastTable_ = nullptr;
    // The elements themselves last until this function returns, since the local lists still hold
    // them.
    tables_.clear();
}

// --- the state of synchronous and asynchronous elements ---

const void* SyncElementBase::currentValue() const {
    // After a failure every read throws the same error again, until a rebuild or an assignment
    // succeeds.
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw StateError(toString() + " has no value yet");
    return value_.get();
}

// The event shares ownership of the old and new values, so its raw pointers stay valid even if it
// waits in the queue while further assignments replace value_.
void SyncElementBase::assignValue(std::shared_ptr<const void> next) {
    std::shared_ptr<const void> previous = std::move(value_);
    value_ = std::move(next);
    error_ = nullptr;
    stackText_.clear();
    Event event;
    event.previous = previous.get();
    event.next = value_.get();
    event.holdPrevious = std::move(previous);
    event.holdNext = value_;
    notify(std::move(event));
}

// An exception from the computation becomes the provider's error state instead of leaving through
// the flush. With a comparison, a result that does not differ from the last good value is stored
// without an event, so dependents are not rebuilt. After an error the result is announced in
// either case, as listeners last heard of the failure.
void SyncElementBase::buildValue(CallRef<std::shared_ptr<const void>> compute,
                                 const CallRef<bool, const void*, const void*>* differs) {
    std::shared_ptr<const void> result;
    std::exception_ptr error;
    std::string stackText;
    try {
        result = compute();
    } catch (...) {
        error = std::current_exception();
        stackText = stackTextForCurrentException();
    }
    endBuilding();
    if (error) {
        failed(error, std::move(stackText));
    } else if (differs && value_ && !error_ && !(*differs)(value_.get(), result.get())) {
        value_ = std::move(result);
    } else {
        assignValue(std::move(result));
    }
}

// The old value is dropped, so reads throw from now on. Listeners hear first, then the observers;
// both may dispose the container, which the last two calls check for themselves.
void SyncElementBase::failed(std::exception_ptr error, std::string stackText) {
    value_.reset();
    error_ = error;
    stackText_ = stackText;
    Event event;
    event.error = error;
    event.stackText = stackText;
    notify(std::move(event));
    reportToObservers(error, stackText);
    scheduleRetry(error);
}

AsyncElementBase::AsyncElementBase(ContainerState& container, const CoreBase& core, const AsyncOps& ops)
    : ElementBase(container, core), ops_(ops), state_(ops.loading()) {}

AsyncElementBase::~AsyncElementBase() = default;

// A future dropped unfinished while others still hold it ends in an error, so that they do not
// wait for ever. With a use count of 1 nobody else is left to tell.
PendingFuture::~PendingFuture() {
    if (state && !state->done() && state.use_count() > 1) {
        state->setError(std::make_exception_ptr(BrokenPromiseError()), std::shared_ptr<const StackRecord>());
    }
}

// Gives a future the outcome of a finished state. A stack text that came with the error is kept; a
// record is captured here only when there is none.
void AsyncElementBase::settle(FutureStateBase& future, const AsyncValueBase& state) {
    if (state.hasError()) {
        const std::string& stackText = state.stackText();
        future.setError(state.error(),
                        stackText.empty() ? StackRecord::capture(1, 16) : StackRecord::fromText(stackText));
        // Observers hear of it; awaiting it still throws.
        future.markErrorObserved();
    } else {
        ops_.complete(future, state);
    }
}

// pending_ is the unfinished future that future_ currently offers, if any. Loading starts one, and
// further loading states keep it, so a caller can await across several rebuilds. A finished state
// completes it, or replaces future_ with a completed one if nothing was pending. With
// settlePending false, the state is told but the future stays open, or a new open one is started.
void AsyncElementBase::assignState(std::shared_ptr<const AsyncValueBase> next, bool settlePending) {
    auto keep = self();  // a listener may dispose the container, and this with it
    bool futureReplaced = false;
    std::shared_ptr<FutureStateBase> previousFuture;
    if (next->isLoading() || (!settlePending && !pending_.state)) {
        if (!pending_.state) {
            pending_.state = ops_.newFuture();
            previousFuture = std::exchange(future_, pending_.state);
            futureReplaced = true;
        }
    } else if (settlePending) {
        if (pending_.state) {
            std::shared_ptr<FutureStateBase> pending = std::move(pending_.state);
            pending_.state.reset();
            settle(*pending, *next);
        } else {
            auto settled = ops_.newFuture();
            settle(*settled, *next);
            previousFuture = std::exchange(future_, std::move(settled));
            futureReplaced = true;
        }
    }
    std::shared_ptr<const AsyncValueBase> previous = std::move(state_);
    const bool hadState = std::exchange(hasState_, true);
    state_ = std::move(next);
    // A loading state may still carry the error of an earlier attempt; that one was reported
    // already, so it is left out here.
    std::exception_ptr error = state_->isLoading() ? nullptr : state_->error();
    std::string stackText = error ? state_->stackText() : std::string();
    // Told before the state itself. Both events go through the same nodes, and each listener picks
    // its own by kind.
    if (futureReplaced) {
        Event event;
        event.kind = EventKind::future;
        if (previousFuture) {
            auto held = ops_.holdFuture(std::move(previousFuture));
            event.previous = held.get();
            event.holdPrevious = std::move(held);
        }
        auto current = ops_.holdFuture(future_);
        event.next = current.get();
        event.holdNext = std::move(current);
        notify(std::move(event));
    }
    Event event;
    if (hadState) event.previous = ops_.address(*previous);
    event.next = ops_.address(*state_);
    event.holdPrevious = std::move(previous);
    event.holdNext = state_;
    notify(std::move(event));
    if (error) reportToObservers(error, stackText);
}

void AsyncElementBase::startBuild(CallRef<std::shared_ptr<FutureStateBase>> start,
                                  const std::shared_ptr<void>& keepAlive) {
    std::shared_ptr<FutureStateBase> future;
    std::exception_ptr error;
    std::string stackText;
    try {
        future = start();
        // A build that returns nothing is handled like one that threw.
        if (!future) throw StateError(toString() + " built no future");
    } catch (...) {
        error = std::current_exception();
        stackText = stackTextForCurrentException();
    }
    endBuilding();
    if (error) {
        failed(error, std::move(stackText));
        return;
    }
    // A result that is ready at once is taken directly, so listeners see no loading state in
    // between.
    if (future->done()) {
        settleBuild(future);
        return;
    }
    // Taken before the loading state is told: a listener may start a newer build.
    const auto generation = buildGeneration_;
    // Disposal ends the build at its next await: nothing after it runs for a provider that is gone.
    builds_.own(future);
    // Per build: an overtaken build still runs to its end and needs what it was given.
    const std::uint64_t keepToken = ++keepAliveToken_;
    if (keepAlive) buildKeepAlives_.emplace_back(keepToken, keepAlive);
    // Later builds derive the loading state from the current one and say whether a watched change
    // caused them; the first has nothing to go on from.
    assignState(!hasState_ ? ops_.loading() : ops_.asLoading(*state_, rebuildForWatched()));
    std::weak_ptr<RefTarget> weak = weak_from_this();
    future->addWaiter([weak, generation, keepToken, future] {
        auto target = weak.lock();
        auto* self = target ? static_cast<AsyncElementBase*>(target->asElement()) : nullptr;
        // Released before the check below, so that an overtaken build lets go of its object as
        // well. If build 3 is overtaken by build 4, the outcome of 3 ends here and does not touch
        // the state.
        if (self) self->releaseKeepAlive(keepToken);
        if (!self || !self->mounted() || self->buildGeneration_ != generation) {
            // Overtaken by a newer build or disposed: the outcome no longer matters.
            future->markErrorObserved();
            return;
        }
        self->settleBuild(future);
    });
}

void AsyncElementBase::onDisposed() {
    // Closing the scope stops every build at its next await, so nothing needs what they were given.
    builds_.close();
    buildKeepAlives_.clear();
    // Whoever still awaits the future gets an error instead of waiting without end. The pointer is
    // taken out first, so code that runs on completion finds nothing pending.
    if (!pending_.state) return;
    std::shared_ptr<FutureStateBase> pending = std::move(pending_.state);
    pending_.state.reset();
    pending->setError(std::make_exception_ptr(
                          ProviderDisposedError(toString() + " was disposed before it finished loading")),
                      StackRecord::capture(1, 16));
    // Observers hear of it; awaiting it still throws.
    pending->markErrorObserved();
}

void AsyncElementBase::releaseKeepAlive(std::uint64_t token) {
    for (auto it = buildKeepAlives_.begin(); it != buildKeepAlives_.end(); ++it) {
        if (it->first == token) {
            buildKeepAlives_.erase(it);
            return;
        }
    }
}

// A failure goes through failed(), so an asynchronous error gets the same retry handling as one
// thrown when the build started.
void AsyncElementBase::settleBuild(const std::shared_ptr<FutureStateBase>& future) {
    if (future->hasError()) {
        failed(future->error(), future->stackText());
    } else {
        assignState(ops_.dataOf(*future));
    }
}

// The retry is arranged first because its answer decides about the future. While another attempt
// is coming, listeners see the error state but awaiters go on waiting; if the second attempt
// succeeds, they get its value. After the last failure they get the error.
void AsyncElementBase::failed(std::exception_ptr error, std::string stackText) {
    const bool retrying = scheduleRetry(error);
    assignState(ops_.errorAfter(error, std::move(stackText), *state_), !retrying);
}

// The common instantiations that headers declare extern.
template class SyncElement<bool>;
template class SyncElement<int>;
template class NotifierElement<bool, void>;
template class NotifierElement<int, void>;
template struct NotifierCoreOf<NotifierElement, bool, void, bool, bool>;
template struct NotifierCoreOf<NotifierElement, int, void, int, int>;

}  // namespace detail

// --- handles, container, scopes ---

void ListenerHandle::close() {
    // A handle refers either to a follower of the user scope or to a plain node. The reference is
    // emptied before the call, so a nested or repeated close finds nothing to do.
    if (auto follow = std::exchange(follow_, {}).lock()) follow->close();
    auto node = node_.lock();
    if (node) {
        if (auto element = element_.lock()) {
            element->removeListenerNode(node);
        } else {
            node->active = false;
        }
    }
    node_.reset();
    element_.reset();
}

// --- listens that follow the user scope ---

std::shared_ptr<detail::UserScopeListen> detail::UserScopeListen::start(RefTarget& target, Attach attach, bool fireImmediately) {
    auto& state = target.containerState();
    // Asked before anything is registered, because binding the scope can throw.
    const bool signedIn = state.userScope().has_value();
    auto follow = std::make_shared<UserScopeListen>();
    follow->target_ = target.weak_from_this();
    follow->attach_ = std::move(attach);
    // Held weakly by the function that the follower itself owns; a strong capture would keep the
    // two alive through each other.
    follow->onScope_ = std::make_shared<std::function<void()>>([weak = std::weak_ptr<UserScopeListen>(follow)] {
        if (auto self = weak.lock()) self->scopeChanged();
    });
    state.watchUserScope(follow->onScope_);
    // This callback is the follower's lasting owner: the container and the handle refer to it
    // weakly. It goes with the target's next teardown.
    target.addOnDispose([follow] { follow->close(); });
    if (signedIn) {
        try {
            follow->current_ = follow->attach_(target, fireImmediately);
        } catch (...) {
            // The caller gets no handle after a throw, so the listen must not live on and attach
            // at the next switch.
            follow->close();
            throw;
        }
    }
    return follow;
}

// Dropping onScope_ lets the container's weak entry expire, and dropping attach_ frees the
// listener and what it captured. A repeated close changes nothing.
void detail::UserScopeListen::close() {
    closed_ = true;
    current_.close();
    onScope_.reset();
    attach_ = nullptr;
}

// The scope has ended the listener on the previous user's provider already;
// the new user's is taken up once the code that switched is back at the loop.
void detail::UserScopeListen::scopeChanged() {
    current_.close();
    // Several switches within one turn lead to one attachment: going from user A to B to C before
    // the task runs attaches to C only.
    if (closed_ || pending_) return;
    pending_ = true;
    postTask([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->pending_ = false;
        self->attachToTheCurrentUser();
    });
}

void detail::UserScopeListen::attachToTheCurrentUser() {
    if (closed_ || current_.active()) return;
    auto target = target_.lock();
    if (!target || !target->alive()) return;
    auto attach = attach_;  // the listener's first call may close this
    ListenerHandle attached;
    try {
        // After a sign-out there is nothing to attach to; the next change of scope posts a new
        // attempt.
        if (!target->containerState().userScope()) return;
        attached = attach(*target, true);
    } catch (...) {
        reportCurrentException();
        // A throw from the listener's first call leaves nothing registered, yet
        // its owner still holds a live handle: it goes on hearing this user.
        try {
            if (!closed_ && target->alive()) attached = attach(*target, false);
        } catch (...) {
            // Whatever failed is reported above.
        }
    }
    // A close() made during the listener's first call could not reach this handle, as it was not
    // stored yet, so it is ended here.
    if (closed_) {
        attached.close();
    } else {
        current_ = attached;
    }
}

bool ListenerHandle::active() const {
    // A follower counts as active while it waits for someone to sign in, too.
    if (auto follow = follow_.lock()) return follow->active();
    auto node = node_.lock();
    return node && node->active;
}

ProviderContainer::ProviderContainer(ProviderContainerOptions options)
    : state_(std::make_shared<detail::ContainerState>(*this, std::move(options.observers), std::move(options.retry))) {
    // Added before anything can be read, because an element picks its override when it is created.
    for (const auto& o : options.overrides) state_->addOverride(o.impl());
}

// The two functions hold copies of the handle, but both refer to the same node, so closing through
// one is seen by the other.
Subscription ProviderContainer::subscriptionOf(ListenerHandle handle) {
    return Subscription([handle]() mutable { handle.close(); }, [handle] { return handle.active(); });
}

// Disposes explicitly because a running pump may hold the state longer than this object, to which
// its owner_ refers.
ProviderContainer::~ProviderContainer() { state_->disposeAll(); }

void ProviderContainer::dispose() { state_->disposeAll(); }

std::optional<std::string> ProviderContainer::userScope() { return state_->userScope(); }

void ProviderContainer::setUserScope(std::optional<std::string> key) { state_->setUserScope(std::move(key)); }

// Holds the container weakly, so a scope may outlive it: using it then throws, while closing still
// works.
class ListenerScope::State final : public detail::RefTarget {
public:
    State(std::weak_ptr<detail::ContainerState> container, std::function<void()> onWatchedChange)
        : container_(std::move(container)), onWatchedChange_(std::move(onWatchedChange)) {}

    detail::ContainerState& containerState() override {
        auto container = container_.lock();
        if (!container || container->disposed()) throw ProviderDisposedError("the provider container was disposed");
        return *container;
    }
    bool alive() const override {
        auto container = container_.lock();
        return container && !container->disposed();
    }
    void watchedChanged() override {
        if (!onWatchedChange_) return;
        // Runs a copy, so a callback that sets another one or ends the scope does not destroy
        // itself while running.
        auto callback = onWatchedChange_;
        callback();
    }

    void beginBuild() {
        // Ends what is left over if the previous build did not reach endBuild().
        closeLinks(previousWatches_);
        previousWatches_ = std::move(watches_);
        watches_.clear();
    }
    void endBuild() { closeLinks(previousWatches_); }
    void closeAll() {
        closeLinks(watches_);
        closeLinks(previousWatches_);
        closeLinks(listens_);
        runDisposeCallbacks();
    }

    std::weak_ptr<detail::ContainerState> container_;
    std::function<void()> onWatchedChange_;
};

ListenerScope::ListenerScope(ProviderContainer& container, std::function<void()> onWatchedChange)
    : state_(std::make_shared<State>(container.state().weak_from_this(), std::move(onWatchedChange))) {}

ListenerScope::ListenerScope(const Ref& ref, std::function<void()> onWatchedChange)
    : ListenerScope(ref.container(), std::move(onWatchedChange)) {}

// The scope held so far is closed before the other is taken over. A moved-from scope has no state,
// hence the null checks here and in the destructor.
ListenerScope& ListenerScope::operator=(ListenerScope&& other) noexcept {
    if (this != &other) {
        if (state_) state_->closeAll();
        state_ = std::move(other.state_);
    }
    return *this;
}

// The close is needed for the dispose callbacks, which the state's own destructor does not run.
ListenerScope::~ListenerScope() {
    if (state_) state_->closeAll();
}

// The Ref does not keep the scope alive; used after the scope has gone, it throws.
Ref ListenerScope::ref() const { return Ref(state_); }
void ListenerScope::setOnWatchedChange(std::function<void()> callback) {
    state_->onWatchedChange_ = std::move(callback);
}
void ListenerScope::beginBuild() { state_->beginBuild(); }
void ListenerScope::endBuild() { state_->endBuild(); }
void ListenerScope::closeAll() { state_->closeAll(); }

// --- the global container ---

namespace {

struct GlobalContainer {
    std::shared_ptr<ProviderContainer> container;
    std::map<std::uint64_t, std::function<void()>> hooks;
    std::uint64_t nextHookId = 1;
};

GlobalContainer& global() {
    // Never destroyed: disposing a container during static destruction would reach a torn-down loop.
    static auto* slot = new GlobalContainer();
    return *slot;
}

}  // namespace

// Hooks run when a container takes the place of another, or when one is removed with null, but not
// at the first installation or when the same one is set again. The previous container is held
// until all hooks have run.
void initializeGlobalProviderContainer(std::shared_ptr<ProviderContainer> container) {
    auto& g = global();
    auto previous = std::exchange(g.container, std::move(container));
    if (!previous || previous == g.container) return;
    auto hooks = g.hooks;  // a hook may add or remove hooks
    for (auto& [id, hook] : hooks) {
        try {
            hook();
        } catch (...) {
            reportUncaughtError(std::current_exception(), detail::stackTextForCurrentException());
        }
    }
}

std::shared_ptr<ProviderContainer> globalProviderContainer() { return global().container; }

// Gives a reference without ownership, which holds only while the container is installed or
// someone else keeps it.
ProviderContainer& requireGlobalProviderContainer() {
    auto& container = global().container;
    if (!container) throw StateError(kGlobalContainerMissingMessage);
    return *container;
}

// Ids count up from 1 and the map is ordered by them, so hooks run in the order they were added.
std::uint64_t addGlobalContainerReplacedHook(std::function<void()> hook) {
    auto& g = global();
    auto id = g.nextHookId++;
    g.hooks.emplace(id, std::move(hook));
    return id;
}

void removeGlobalContainerReplacedHook(std::uint64_t id) { global().hooks.erase(id); }

void Counter::increment(int by) { setState(state() + by); }

CounterProvider counterProvider(std::string name, int initial) {
    return notifierProvider<Counter>(std::move(name), [initial] {
        return std::make_shared<Counter>([initial](Ref&, const NoKey&) { return initial; });
    });
}

template class StateController<bool>;
template class StateController<int>;

}  // namespace engine
