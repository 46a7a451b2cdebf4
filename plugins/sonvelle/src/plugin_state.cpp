/*
 * Runs queued tasks on one worker thread and brings their replies and log lines back to the
 * default main context. Enqueue wraps a task with its method call; the worker pops the wrappers in
 * order, runs each one unlocked and posts the reply to DeliverReply, which answers the call. Log
 * lines go the same way through a relay that the events co-own. The mutex guards the queue and the
 * stop flag but not the session, which relies on tasks running one at a time.
 */
#include "plugins/sonvelle/src/plugin_state.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sonvelle::native {

namespace {

// Hands a callback to the default main context. Inline when the caller owns
// the context (the main thread while it iterates), else queued behind
// everything posted before at the same priority. Unlike
// g_main_context_invoke_full it never lets the worker acquire an idle context
// and run main-thread code itself.
void post_to_main(GSourceFunc callback, gpointer data) {
    GMainContext* context = g_main_context_default();
    if (g_main_context_is_owner(context)) {
        callback(data);
        return;
    }
    GSource* source = g_idle_source_new();
    // Idle sources start at a lower priority, where steady default-priority work could hold
    // replies back.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, callback, data, nullptr);
    g_source_attach(source, context);
    // The context keeps its own reference after the attach, so the source lives until its callback
    // has run.
    g_source_unref(source);
}

FlValue* text_or_null(const std::string& text) {
    return text.empty() ? fl_value_new_null() : fl_value_new_string(text.c_str());
}

}  // namespace

Reply Reply::Failure(NativeError error) {
    Reply reply;
    reply.kind = kError;
    reply.error = std::move(error);
    return reply;
}

LogRelay::~LogRelay() {
    if (channel) g_object_unref(channel);
}

// Started in the constructor body, when the queue, mutex and flags that the thread uses are
// already initialised.
PluginState::PluginState() { worker = std::thread([this] { RunWorker(); }); }

// Destroying a std::thread that is still joinable would terminate the process, so a worker not yet
// stopped is stopped and joined here.
PluginState::~PluginState() {
    if (worker.joinable()) StopWorker();
}

void PluginState::StopWorker() {
    {
        // Setting the flag under the mutex keeps the worker from missing it between testing its
        // wait condition and going to sleep.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    cv.notify_one();
    if (worker.joinable()) worker.join();
}

void PluginState::RunWorker() {
    for (;;) {
        std::function<void()> wrapper;
        {
            std::unique_lock lock(mutex);
            cv.wait(lock, [this] { return stopping || !tasks.empty(); });
            // Only a stop with nothing left ends the thread: queued calls still get answers.
            if (tasks.empty()) return;
            wrapper = std::move(tasks.front());
            tasks.pop_front();
        }
        // Runs without the lock, so Enqueue does not have to wait for a task that is encoding or
        // syncing.
        wrapper();
    }
}

void PluginState::Enqueue(FlMethodCall* method_call, std::function<Reply()> task) {
    // Keeps the call alive while it waits in the queue and on its way back; DeliverReply drops
    // this reference after responding.
    g_object_ref(method_call);
    std::string method = fl_method_call_get_name(method_call);
    auto wrapper = [this, method_call, method = std::move(method), task = std::move(task)] {
        Reply reply = task();
        // A quiet error skips the log line only; the caller still receives it.
        if (reply.kind == Reply::kError && !reply.error.quiet) {
            Log(kLevelError, method + " failed: " + reply.error.code + " " + reply.error.message);
        }
        post_to_main(DeliverReply, new ReplyEvent{method_call, std::move(reply)});
    };
    {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(wrapper));
    }
    cv.notify_one();
}

gboolean PluginState::DeliverReply(gpointer data) {
    // Takes ownership of the event, so it is freed on return whether or not the response could be
    // sent.
    std::unique_ptr<ReplyEvent> event(static_cast<ReplyEvent*>(data));
    const Reply& reply = event->reply;
    FlMethodResponse* response = nullptr;
    if (reply.kind == Reply::kEncoded) {
        g_autoptr(FlValue) result = fl_value_new_map();
        // The take variant hands the new value over to the map, so only the map itself needs
        // releasing.
        fl_value_set_string_take(result, "path", fl_value_new_string(reply.path.c_str()));
        fl_value_set_string_take(result, "durationMs", fl_value_new_int(reply.duration_ms));
        fl_value_set_string_take(result, "bytes", fl_value_new_int(reply.bytes));
        fl_value_set_string_take(result, "sourceDurationMs", fl_value_new_int(reply.source_duration_ms));
        fl_value_set_string_take(result, "droppedAppendBytes", fl_value_new_int(reply.dropped_append_bytes));
        response = FL_METHOD_RESPONSE(fl_method_success_response_new(result));
    } else if (reply.kind == Reply::kError) {
        const NativeError& error = reply.error;
        g_autoptr(FlValue) details = fl_value_new_map();
        fl_value_set_string_take(details, "domain", text_or_null(error.domain));
        // Null stands for no native code, which keeps it distinct from a native code of 0.
        fl_value_set_string_take(details, "code", error.has_native_code ? fl_value_new_int(error.native_code)
                                                                        : fl_value_new_null());
        fl_value_set_string_take(details, "path", text_or_null(error.path));
        response = FL_METHOD_RESPONSE(
            fl_method_error_response_new(error.code.c_str(), error.message.c_str(), details));
    } else {
        response = FL_METHOD_RESPONSE(fl_method_success_response_new(nullptr));
    }
    GError* failure = nullptr;
    if (!fl_method_call_respond(event->call, response, &failure)) {
        g_log(nullptr, G_LOG_LEVEL_WARNING, "%s failed to respond: %s", kLogTag, failure->message);
        g_error_free(failure);
    }
    g_object_unref(response);
    g_object_unref(event->call);
    return G_SOURCE_REMOVE;
}

void PluginState::Log(const char* level, const std::string& message) {
    // Everything except info is written natively as a warning, errors included; the relayed event
    // keeps the exact level.
    GLogLevelFlags flags = std::strcmp(level, kLevelInfo) == 0 ? G_LOG_LEVEL_MESSAGE : G_LOG_LEVEL_WARNING;
    g_log(nullptr, flags, "%s %s", kLogTag, message.c_str());
    // The event holds its own share of the relay, so it can still be delivered after this object
    // is gone.
    post_to_main(DeliverLog, new LogEvent{log_relay, level, message});
}

gboolean PluginState::DeliverLog(gpointer data) {
    std::unique_ptr<LogEvent> event(static_cast<LogEvent*>(data));
    LogRelay& relay = *event->relay;
    // Tested at delivery, on the main thread, so a line logged before the listener attached can
    // still reach it, and one logged before it left can be dropped.
    if (relay.channel != nullptr && relay.listening) {
        g_autoptr(FlValue) map = fl_value_new_map();
        fl_value_set_string_take(map, "level", fl_value_new_string(event->level.c_str()));
        fl_value_set_string_take(map, "message", fl_value_new_string(event->message.c_str()));
        GError* failure = nullptr;
        if (!fl_event_channel_send(relay.channel, map, nullptr, &failure)) {
            g_log(nullptr, G_LOG_LEVEL_WARNING, "%s failed to relay log: %s", kLogTag, failure->message);
            g_error_free(failure);
        }
    }
    return G_SOURCE_REMOVE;
}

void PluginState::OpenSession(int fd, const std::string& path, int sample_rate, int channels, int64_t bit_rate) {
    session.fd = fd;
    session.path = path;
    session.paused = false;
    session.encoder = std::make_unique<AdtsAacEncoder>(
        fd, path, sample_rate, channels, bit_rate,
        [this](const std::string& level, const std::string& message) { Log(level.c_str(), message); });
    // Both are reset here and not in CloseSession, so the dropped count can still be read after
    // the session has closed.
    dropped_append_bytes = 0;
    stray_append_reported = false;
}

void PluginState::CloseSession(const std::string& reason) {
    if (session.fd < 0) return;
    // Copied because session.path is cleared before the closing log line needs it.
    const std::string path = session.path;
    int64_t frames = 0;
    // The order matters: Finish writes the remaining frames, fsync makes them durable, and close
    // comes last. A failing step is logged and the next one still runs, so the session always ends
    // up closed.
    if (session.encoder) {
        NativeError error;
        if (!session.encoder->Finish(&error)) {
            Log(kLevelWarning, "codec drain on " + reason + " failed for " + path + ": " + error.message);
        }
        frames = session.encoder->frames_written;
    }
    if (fsync(session.fd) != 0) {
        Log(kLevelWarning, "sync on " + reason + " failed for " + path + ": " + errno_text(errno));
    }
    if (close(session.fd) != 0) {
        Log(kLevelWarning, "close on " + reason + " failed for " + path + ": " + errno_text(errno));
    }
    session.fd = -1;
    session.path.clear();
    session.encoder.reset();
    session.paused = false;
    Log(kLevelInfo, "closed capture on " + reason + ": " + path + " frames=" + std::to_string(frames));
}

void enqueue_error(PluginState* state, FlMethodCall* method_call, NativeError error) {
    state->Enqueue(method_call, [error = std::move(error)] { return Reply::Failure(error); });
}

void enqueue_invalid(PluginState* state, FlMethodCall* method_call, const std::string& message) {
    NativeError error;
    error.code = kErrInvalidArgs;
    error.message = message;
    enqueue_error(state, method_call, std::move(error));
}

}  // namespace sonvelle::native
