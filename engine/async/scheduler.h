#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// Queues work to run on the next turn of the GLib main loop, in FIFO order.
// All coroutine continuations and stream deliveries go through here, so code
// that completes a future never runs its awaiters inline.
void postTask(std::function<void()> task);

// Runs the queued tasks now, and those they queue. Only for callbacks that the
// main loop itself dispatched (I/O completions), after the completing code has
// returned: the continuations then run in the same loop turn instead of the next.
void runPostedTasks();

// Whether the caller runs on the thread that started the program (the UI thread).
bool onMainThread();

// Queues task for the main loop from any thread (a worker, a plug-in's own
// thread). From the main thread it is postTask.
void postTaskFromAnyThread(std::function<void()> task);

// Tasks queued and not yet run (for tests that pump until idle).
std::size_t pendingTaskCount();

}  // namespace engine
