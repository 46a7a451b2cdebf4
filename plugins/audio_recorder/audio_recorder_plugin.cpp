// The audio recorder plug-in's implementation library: everything that needs PulseAudio.
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/embedding/fl_embedding.h"
#include "plugins/common/lazy_plugin.h"
#include "plugins/common/method_call.h"

namespace {

using plugin_support::CallError;
using plugin_support::intInRange;
using plugin_support::optionalString;
using plugin_support::respondBool;
using plugin_support::respondError;
using plugin_support::respondSuccess;

constexpr int64_t kDefaultConnectTimeoutMs = 5000;
constexpr pa_usec_t kChunkUsec = 40 * PA_USEC_PER_MSEC;

struct CorkRequest;

// One recording: its own PulseAudio main loop thread, context and stream.
// Fields below `lock` are guarded by the main loop's lock; the PulseAudio
// callbacks run on its thread with that lock held.
struct Session {
    pa_sample_spec sampleFormat{};
    std::optional<std::string> device;
    int64_t connectTimeoutMs = kDefaultConnectTimeoutMs;
    FlEventChannel* events = nullptr;

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* timer = nullptr;
    FlMethodCall* startCall = nullptr;  // answered once the stream records or fails
    std::vector<CorkRequest*> corks;    // pauses and resumes the server has not confirmed
    bool paused = false;
    // Set on the loop thread when the session can no longer record.
    std::atomic<bool> over{false};

    ~Session() {
        close();
        g_clear_object(&events);
    }

    void answerStart(const char* code, const std::string& message) {
        if (startCall == nullptr) return;
        if (code) {
            respondError(startCall, code, message);
        } else {
            respondSuccess(startCall, nullptr);
        }
        g_clear_object(&startCall);
        if (timer) {
            pa_threaded_mainloop_get_api(loop)->time_free(timer);
            timer = nullptr;
        }
    }

    // Loop thread: ends the session with an error for whoever waits.
    void fail(const char* startCode, const std::string& message) {
        if (over.exchange(true)) return;
        if (startCall) {
            answerStart(startCode, message);
        } else {
            fl_event_channel_send_error(events, "stream_failed", message.c_str(), nullptr, nullptr, nullptr);
        }
    }

    // Loop thread: sends every readable fragment.
    void drain() {
        while (stream && pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
            g_autoptr(FlValue) chunk = nullptr;
            if (data) {
                chunk = fl_value_new_uint8_list(static_cast<const uint8_t*>(data), bytes);
            } else {
                // A hole in the capture: silence keeps the timing.
                std::vector<uint8_t> silence(bytes, 0);
                chunk = fl_value_new_uint8_list(silence.data(), bytes);
            }
            pa_stream_drop(stream);
            // Once a pause is confirmed, fragments the server had already sent go nowhere:
            // a paused recording emits nothing.
            if (!over && !paused) fl_event_channel_send(events, chunk, nullptr, nullptr);
        }
    }

    static void onStreamState(pa_stream* stream, void* data) {
        auto* self = static_cast<Session*>(data);
        switch (pa_stream_get_state(stream)) {
            case PA_STREAM_READY:
                self->answerStart(nullptr, "");
                break;
            case PA_STREAM_FAILED:
                self->fail("no_source", std::string("cannot record from ") +
                                            (self->device ? "\"" + *self->device + "\"" : "the default source") + ": " +
                                            pa_strerror(pa_context_errno(self->context)));
                break;
            default:
                break;
        }
    }

    static void onRead(pa_stream*, size_t, void* data) { static_cast<Session*>(data)->drain(); }

    void openStream() {
        pa_proplist* props = pa_proplist_new();
        // A plain capture: ask the server not to put an echo canceller in front of it.
        pa_proplist_sets(props, PA_PROP_FILTER_SUPPRESS, "echo-cancel");
        stream = pa_stream_new_with_proplist(context, "Microphone", &sampleFormat, nullptr, props);
        pa_proplist_free(props);
        if (stream == nullptr) {
            fail("no_source", std::string("cannot make a record stream: ") + pa_strerror(pa_context_errno(context)));
            return;
        }
        pa_stream_set_state_callback(stream, onStreamState, this);
        pa_stream_set_read_callback(stream, onRead, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kChunkUsec, &sampleFormat));
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | (device ? PA_STREAM_DONT_MOVE : 0));
        if (pa_stream_connect_record(stream, device ? device->c_str() : nullptr, &attr, flags) < 0) {
            fail("no_source", std::string("cannot record: ") + pa_strerror(pa_context_errno(context)));
        }
    }

    static void onContextState(pa_context* context, void* data) {
        auto* self = static_cast<Session*>(data);
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                self->openStream();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                self->fail("no_server",
                           std::string("cannot reach the sound server: ") + pa_strerror(pa_context_errno(context)));
                break;
            default:
                break;
        }
    }

    static void onTimeout(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* data) {
        auto* self = static_cast<Session*>(data);
        api->time_free(event);
        self->timer = nullptr;
        self->fail("timeout", "the sound server did not answer within " + std::to_string(self->connectTimeoutMs) + " ms");
    }

    // Main thread. Starts connecting; false (start already answered) on an immediate failure.
    bool begin(FlMethodCall* call) {
        startCall = FL_METHOD_CALL(g_object_ref(call));
        loop = pa_threaded_mainloop_new();
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Quillory");
        context = pa_context_new_with_proplist(api, "Quillory", props);
        pa_proplist_free(props);
        pa_context_set_state_callback(context, onContextState, this);
        // Never start a server of our own: a missing one is an answer.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            over = true;
            answerStart("no_server", std::string("cannot reach the sound server: ") + pa_strerror(pa_context_errno(context)));
            return false;
        }
        timer = pa_context_rttime_new(
            context, pa_rtclock_now() + static_cast<pa_usec_t>(connectTimeoutMs) * PA_USEC_PER_MSEC, onTimeout, this);
        if (pa_threaded_mainloop_start(loop) < 0) {
            over = true;
            answerStart("no_server", "cannot start the sound client thread");
            return false;
        }
        return true;
    }

    void answerCorks();

    // Main thread: stops the thread and frees everything; what was still
    // readable is sent first.
    void close() {
        if (loop == nullptr) return;
        pa_threaded_mainloop_lock(loop);
        if (stream) {
            if (!over) drain();
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
        }
        over = true;
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
        }
        // Stopped before it answered: whoever waits hears so.
        answerStart("no_server", "recording was stopped before it began");
        answerCorks();
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        if (stream) pa_stream_unref(stream);
        if (context) pa_context_unref(context);
        pa_threaded_mainloop_free(loop);
        stream = nullptr;
        context = nullptr;
        loop = nullptr;
    }
};

// Answers a pause or resume once the server has applied it.
struct CorkRequest {
    Session* session;
    FlMethodCall* call;
    bool pause;
};

void Session::answerCorks() {
    for (CorkRequest* request : corks) {
        respondError(request->call, "not_recording", "the recording was stopped");
        g_object_unref(request->call);
        delete request;
    }
    corks.clear();
}

void onCorked(pa_stream*, int success, void* data) {
    std::unique_ptr<CorkRequest> request(static_cast<CorkRequest*>(data));
    auto& corks = request->session->corks;
    corks.erase(std::remove(corks.begin(), corks.end(), request.get()), corks.end());
    if (success) {
        request->session->paused = request->pause;
        respondSuccess(request->call, nullptr);
    } else {
        respondError(request->call, "stream_failed",
                     std::string("the server refused: ") +
                         pa_strerror(pa_context_errno(request->session->context)));
    }
    g_object_unref(request->call);
}

struct Plugin {
    FlEventChannel* events = nullptr;
    std::unique_ptr<Session> session;

    ~Plugin() {
        session.reset();
        g_clear_object(&events);
    }

    // A session that failed on its own is cleared on the next call.
    Session* live() {
        if (session && session->over) session.reset();
        return session.get();
    }

    void start(FlMethodCall* call) {
        FlValue* args = fl_method_call_get_args(call);
        plugin_support::requireMapOrNull(args);
        auto next = std::make_unique<Session>();
        next->sampleFormat.format = PA_SAMPLE_S16LE;
        next->sampleFormat.rate = static_cast<uint32_t>(intInRange(args, "sampleRate", 16000, 1, PA_RATE_MAX));
        next->sampleFormat.channels = static_cast<uint8_t>(intInRange(args, "channels", 1, 1, PA_CHANNELS_MAX));
        next->connectTimeoutMs = intInRange(args, "connectTimeoutMs", kDefaultConnectTimeoutMs, 0, 600000);
        next->device = optionalString(args, "device");
        if (live()) throw CallError("already_recording", "a recording is already running");
        next->events = FL_EVENT_CHANNEL(g_object_ref(events));
        // Kept even when it failed at once: nothing runs, and the next call clears it.
        next->begin(call);
        session = std::move(next);
    }

    void cork(FlMethodCall* call, bool pause) {
        Session* s = live();
        if (s == nullptr) throw CallError("not_recording", "nothing is recording");
        pa_threaded_mainloop_lock(s->loop);
        if (s->stream == nullptr || pa_stream_get_state(s->stream) != PA_STREAM_READY) {
            pa_threaded_mainloop_unlock(s->loop);
            throw CallError("not_recording", "the recording has not begun");
        }
        auto* request = new CorkRequest{s, FL_METHOD_CALL(g_object_ref(call)), pause};
        pa_operation* op = pa_stream_cork(s->stream, pause ? 1 : 0, onCorked, request);
        if (op) {
            s->corks.push_back(request);
            pa_operation_unref(op);
        } else {
            respondError(call, "stream_failed", pa_strerror(pa_context_errno(s->context)));
            g_object_unref(request->call);
            delete request;
        }
        pa_threaded_mainloop_unlock(s->loop);
    }

    bool paused() {
        Session* s = live();
        if (s == nullptr) return false;
        pa_threaded_mainloop_lock(s->loop);
        bool result = s->paused;
        pa_threaded_mainloop_unlock(s->loop);
        return result;
    }
};

void onMethodCall(void* data, FlMethodCall* call) {
    auto& plugin = *static_cast<Plugin*>(data);
    const std::string method = fl_method_call_get_name(call);
    try {
        if (method == "start") {
            plugin.start(call);
        } else if (method == "pause" || method == "resume") {
            plugin.cork(call, method == "pause");
        } else if (method == "stop") {
            plugin.session.reset();
            respondSuccess(call, nullptr);
        } else if (method == "isRecording") {
            respondBool(call, plugin.live() != nullptr);
        } else if (method == "isPaused") {
            respondBool(call, plugin.paused());
        } else if (method == "hasPermission") {
            respondBool(call, true);
        } else {
            fl_method_call_respond_not_implemented(call, nullptr);
        }
    } catch (const CallError& e) {
        respondError(call, e);
    }
}

void* createPlugin(FlPluginRegistrar*, FlEventChannel* const* events) {
    auto* plugin = new Plugin;
    plugin->events = FL_EVENT_CHANNEL(g_object_ref(events[0]));
    return plugin;
}

// Any recording goes with the plug-in.
void destroyPlugin(void* plugin) { delete static_cast<Plugin*>(plugin); }

constexpr QuilloryPluginImplementation kImplementation = {
    .abi = QUILLORY_PLUGIN_IMPLEMENTATION_ABI,
    .create = createPlugin,
    .destroy = destroyPlugin,
    .method_call = onMethodCall,
    .listen = nullptr,  // streams are accepted as they are
    .cancel = nullptr,
};

}  // namespace

QUILLORY_PLUGIN_ENTRY const QuilloryPluginImplementation* audio_recorder_plugin_implementation(void) {
    return &kImplementation;
}
