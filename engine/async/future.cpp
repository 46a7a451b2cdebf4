#include "engine/async/future.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {
namespace detail {

AsyncStackCarrier& asyncStackCarrier() {
    thread_local AsyncStackCarrier carrier;
    return carrier;
}

std::shared_ptr<const StackRecord> traceForCurrentException() {
    auto current = std::current_exception();
    auto& carrier = asyncStackCarrier();
    if (carrier.error && carrier.error == current) {
        // Rethrown from an awaited future: keep where it started and add the few
        // frames of this level (the loop's own frames below them say nothing new).
        auto trace = StackRecord::capture(2, 4, std::move(carrier.trace));
        carrier = {};
        return trace;
    }
    return StackRecord::capture(2, 24);
}

std::string stackTextForCurrentException() { return traceForCurrentException()->text(); }

bool suspendOn(FutureStateBase& awaited, std::coroutine_handle<> handle, std::shared_ptr<FutureStateBase> own) {
    if (own->cancelled) {
        // What it was to await next, a coroutine its own code started
        // that nobody else awaits, ran on past the scope's end: it goes too.
        if (awaited.frame && !awaited.executing && awaited.waiterCount() == 0) {
            cancelTaskChain(awaited, own->endsItsRequests);
        }
        handle.destroy();  // its scope ended while it ran; nothing after this await runs
        return true;
    }
    if (awaited.done()) return false;
    own->awaiting = &awaited;
    own->executing = false;
    runningCoroutine() = own->resumedOver;
    awaited.addWaiter([own = std::move(own)] {
        if (!own->frame) return;  // destroyed meanwhile
        FutureStateBase* was = std::exchange(own->awaiting, nullptr);
        // A finishing coroutine acts on what it awaited, unless that ended unfinished too.
        if (own->cancelled && !(own->finishing && was && !was->destroyedUnfinished)) {
            own->frame.destroy();
            return;
        }
        own->executing = true;
        FutureStateBase*& running = runningCoroutine();
        FutureStateBase* before = running;
        own->resumedOver = before;
        running = own.get();
        own->frame.resume();
        running = before;
    });
    return true;
}

FutureStateBase*& runningCoroutine() {
    thread_local FutureStateBase* running = nullptr;
    return running;
}

namespace {
std::atomic<std::uint64_t> currentEra{1};
}

std::uint64_t eraNow() { return currentEra.load(std::memory_order_relaxed); }

std::uint64_t startNewEra() { return currentEra.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace detail

AbortSignal taskSignal() {
    detail::FutureStateBase* running = detail::runningCoroutine();
    if (!running) return {};
    if (!running->frameRequests) running->frameRequests = std::make_unique<AbortController>();
    return running->frameRequests->signal();
}

Future<void> makeReadyFuture() {
    Completer<void> c;
    c.complete();
    return c.future();
}

Future<void> whenAll(std::vector<Future<void>> futures) {
    std::exception_ptr firstError;
    for (auto& f : futures) {
        try {
            co_await f;
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace engine
