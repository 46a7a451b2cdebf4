// The plug-in's state: the one capture session, the worker thread with its
// task queue, and the log relay. Tasks run on the worker one at a time in call
// order; answers and log lines go back through the default main context.
#pragma once

#include "engine/embedding/fl_event_channel.h"
#include "engine/embedding/fl_method_channel.h"
#include "plugins/sonvelle/codec/aac_encoder.h"
#include "plugins/sonvelle/codec/native_error.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sonvelle::native {

inline constexpr char kLogTag[] = "[Sonvelle]";

// What a worker task returns; becomes the answer to its method call.
struct Reply {
    static constexpr int32_t kOk = 0;       // success, null result
    static constexpr int32_t kEncoded = 1;  // success with the finalize result
    static constexpr int32_t kError = 2;

    int32_t kind = kOk;
    std::string path;
    int64_t duration_ms = 0;
    int64_t bytes = 0;
    int64_t source_duration_ms = 0;
    int64_t dropped_append_bytes = 0;
    NativeError error;

    static Reply Failure(NativeError error);
};

// The main-thread end of the log path. Its fields are used on the main thread
// only; log events on their way there share ownership of it.
struct LogRelay {
    LogRelay() = default;
    ~LogRelay();
    LogRelay(const LogRelay&) = delete;
    LogRelay& operator=(const LogRelay&) = delete;

    FlEventChannel* channel = nullptr;  // owned reference, or none
    bool listening = false;
};

// The open capture, if any. Touched only by worker tasks (and by dispose after
// the worker has ended).
struct CaptureSession {
    int fd = -1;
    std::string path;  // as the caller gave it
    std::unique_ptr<AdtsAacEncoder> encoder;
    bool paused = false;
};

class PluginState {
public:
    // Starts the worker.
    PluginState();
    // Expects the worker to have been stopped (StopWorker); does not close the
    // session's descriptor.
    ~PluginState();
    PluginState(const PluginState&) = delete;
    PluginState& operator=(const PluginState&) = delete;

    // Main thread: queues `task` as the answer to `method_call`.
    void Enqueue(FlMethodCall* method_call, std::function<Reply()> task);
    // Any thread: native log line, then relayed to a listening application.
    void Log(const char* level, const std::string& message);

    // Worker: installs a new open capture on an opened descriptor.
    void OpenSession(int fd, const std::string& path, int sample_rate, int channels, int64_t bit_rate);
    // Worker (or dispose): finishes the encoder, syncs and closes the file, logs.
    void CloseSession(const std::string& reason);

    // Main thread: sets the stop flag and waits for the worker to drain the queue.
    void StopWorker();

    CaptureSession session;
    int64_t dropped_append_bytes = 0;
    bool stray_append_reported = false;
    std::shared_ptr<LogRelay> log_relay = std::make_shared<LogRelay>();
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread worker;

    struct LogEvent {
        std::shared_ptr<LogRelay> relay;
        std::string level;
        std::string message;
    };
    struct ReplyEvent {
        FlMethodCall* call;  // holds a reference
        Reply reply;
    };
    // Main-context callbacks; each owns and frees its event.
    static gboolean DeliverReply(gpointer event);
    static gboolean DeliverLog(gpointer event);

private:
    void RunWorker();
};

// Answers the call with `error` through the queue, behind earlier calls.
void enqueue_error(PluginState* state, FlMethodCall* method_call, NativeError error);
void enqueue_invalid(PluginState* state, FlMethodCall* method_call, const std::string& message);

}  // namespace sonvelle::native
