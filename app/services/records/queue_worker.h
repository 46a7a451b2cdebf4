#pragma once

// Runs a queue folder's file work on a worker thread, holding the folder's
// ".lock" there: waiting for another process's hold never stalls the main
// loop. The work's log lines are written once it is back on the main loop.

#include "app/services/records/queue_files.h"
#include "engine/async/future.h"
#include "engine/async/worker.h"

#include <sys/stat.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace quillory {

namespace queue_worker_detail {
// What the work gives back to the main loop: its value or error, and its log lines.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    QueueLog log;
};
}  // namespace queue_worker_detail

// work(QueueLog&) -> T, run under the folder's lock. Without needsFolder, a
// folder that does not exist is neither created nor locked.
template <typename T, typename F>
engine::Future<T> runQueueWork(std::string directory, bool needsFolder, F work) {
    using Outcome = queue_worker_detail::Outcome<T>;
    Outcome outcome = co_await engine::runOnWorker([directory, needsFolder, work]() {
        Outcome out;
        try {
            struct stat info {};
            if (!needsFolder && ::stat(directory.c_str(), &info) != 0) {
                out.value = work(out.log);
            } else {
                FolderLock lock = FolderLock::acquire(directory);
                out.value = work(out.log);
            }
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
    emitQueueLog(outcome.log);
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

}  // namespace quillory
