// The plug-in's implementation library: the plug-in object, its worker and
// everything that needs FFmpeg. The registrant opens it on first use.
#include "engine/embedding/fl_event_channel.h"
#include "engine/embedding/fl_method_codec.h"
#include "engine/embedding/fl_plugin_registrar.h"
#include "plugins/common/lazy_plugin.h"
#include "plugins/sonvelle/src/plugin_state.h"
#include "plugins/sonvelle/src/sonvelle_plugin_object.h"
#include "plugins/sonvelle/src/tasks.h"

#include <cstring>
#include <vector>

using sonvelle::native::PluginState;

// The plug-in's GObject. The PluginState it owns lives from init to dispose, while the object
// itself lasts as long as someone holds a reference.
struct _SonvellePlugin {
    // Must stay the first member, because GObject casts treat a pointer to the instance as a
    // pointer to its parent.
    GObject parent_instance;
    // Owned; null once dispose has run, so the channel callbacks test it before use.
    PluginState* state;
};

G_DEFINE_TYPE(SonvellePlugin, sonvelle_plugin, G_TYPE_OBJECT)

static void sonvelle_plugin_dispose(GObject* object) {
    SonvellePlugin* self = SONVELLE_PLUGIN(object);
    // GObject may run dispose more than once; on a repeat the pointer is null and only the
    // parent's dispose is called.
    if (PluginState* state = self->state) {
        // The worker answers everything still queued before it ends.
        state->StopWorker();
        // The worker is gone, so the session has no other user.
        state->CloseSession("plugin dispose");
        auto& relay = *state->log_relay;
        if (relay.channel != nullptr) {
            // Cleared before the reference goes: another holder may keep the channel alive, and
            // its handlers would still point at this object.
            fl_event_channel_set_stream_handlers(relay.channel, nullptr, nullptr, nullptr, nullptr);
            g_object_unref(relay.channel);
            relay.channel = nullptr;
        }
        // Last, because queued tasks hold this raw pointer and the worker had to end first.
        delete state;
        self->state = nullptr;
    }
    G_OBJECT_CLASS(sonvelle_plugin_parent_class)->dispose(object);
}

static void sonvelle_plugin_class_init(SonvellePluginClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = sonvelle_plugin_dispose;
}

// The state exists as soon as the object does, so both ways of registering can fill in its log
// relay straight away.
static void sonvelle_plugin_init(SonvellePlugin* self) { self->state = new PluginState(); }

namespace sonvelle::native {

FlMethodErrorResponse* log_listen_cb(FlEventChannel*, FlValue*, gpointer user_data) {
    SonvellePlugin* self = SONVELLE_PLUGIN(user_data);
    // Only the flag on the shared relay changes; a null return tells the channel that listening
    // succeeded.
    if (self->state) self->state->log_relay->listening = true;
    return nullptr;
}

FlMethodErrorResponse* log_cancel_cb(FlEventChannel*, FlValue*, gpointer user_data) {
    SonvellePlugin* self = SONVELLE_PLUGIN(user_data);
    if (self->state) self->state->log_relay->listening = false;
    return nullptr;
}

namespace {

// "start" and "resumePath": a capture path and an ADTS format, or a queued refusal.
bool read_capture_args(PluginState* state, FlMethodCall* method_call, FlValue* args, const char* label,
                       std::string* path, FormatArgs* format) {
    // The path is checked before the format, so a call with both wrong is refused for its path.
    // The output path is written only when both pass.
    const char* capture = lookup_path_arg(args, "capturePath");
    if (capture == nullptr) {
        enqueue_invalid(state, method_call, std::string(label) + " requires capturePath");
        return false;
    }
    NativeError error;
    if (!lookup_adts_format(args, label, format, &error)) {
        enqueue_error(state, method_call, std::move(error));
        return false;
    }
    *path = capture;
    return true;
}

}  // namespace

// Runs on the main thread: it checks and copies the arguments, then leaves the work to queued
// tasks. A task outlives this call, so its lambda captures values, not references to locals. The
// raw state pointer stays good because dispose stops the worker before deleting it.
void method_call_cb(FlMethodChannel*, FlMethodCall* method_call, gpointer user_data) {
    PluginState* state = SONVELLE_PLUGIN(user_data)->state;
    const gchar* method = fl_method_call_get_name(method_call);
    FlValue* args = fl_method_call_get_args(method_call);
    if (state == nullptr) return;  // disposed: the call is dropped, which answers not implemented

    if (std::strcmp(method, "start") == 0) {
        std::string path;
        FormatArgs format;
        if (!read_capture_args(state, method_call, args, "start", &path, &format)) return;
        state->Enqueue(method_call, [state, path = std::move(path), format] { return handle_start(state, path, format); });
    } else if (std::strcmp(method, "append") == 0) {
        // Missing arguments and other types are refused; an empty list passes and queues an append
        // of no bytes.
        if (args == nullptr || fl_value_get_type(args) != FL_VALUE_TYPE_UINT8_LIST) {
            enqueue_invalid(state, method_call, "append requires Uint8List");
            return;
        }
        const uint8_t* data = fl_value_get_uint8_list(args);
        // The bytes belong to the call's arguments, so they are copied once here and then moved
        // into the task.
        std::vector<uint8_t> pcm(data, data + fl_value_get_length(args));
        state->Enqueue(method_call, [state, pcm = std::move(pcm)] { return handle_append(state, pcm); });
    } else if (std::strcmp(method, "pause") == 0) {
        state->Enqueue(method_call, [state] { return handle_pause(state); });
    } else if (std::strcmp(method, "resume") == 0) {
        state->Enqueue(method_call, [state] { return handle_resume(state); });
    } else if (std::strcmp(method, "stop") == 0) {
        state->Enqueue(method_call, [state] { return handle_stop(state); });
    } else if (std::strcmp(method, "cancel") == 0) {
        state->Enqueue(method_call, [state] { return handle_cancel(state); });
    } else if (std::strcmp(method, "resumePath") == 0) {
        std::string path;
        FormatArgs format;
        if (!read_capture_args(state, method_call, args, "resumePath", &path, &format)) return;
        state->Enqueue(method_call,
                       [state, path = std::move(path), format] { return handle_resume_path(state, path, format); });
    } else if (std::strcmp(method, "finalizePath") == 0) {
        // The finalize and flush handlers are called directly, since they check their own
        // arguments and do their own queueing.
        handle_finalize_path(method_call, args, state);
    } else if (std::strcmp(method, "finalizeWavOnly") == 0) {
        handle_finalize_wav_only(method_call, args, state);
    } else if (std::strcmp(method, "flush") == 0) {
        handle_flush(method_call, state);
    } else {
        // Answered at once instead of queued, so this reply can overtake those of earlier calls
        // still waiting.
        g_autoptr(FlMethodResponse) response = FL_METHOD_RESPONSE(fl_method_not_implemented_response_new());
        fl_method_call_respond(method_call, response, nullptr);
    }
}

SonvellePlugin* register_on_messenger(FlBinaryMessenger* messenger) {
    SonvellePlugin* plugin = SONVELLE_PLUGIN(g_object_new(sonvelle_plugin_get_type(), nullptr));
    FlStandardMethodCodec* codec = fl_standard_method_codec_new();
    FlMethodChannel* channel = fl_method_channel_new(messenger, kMethodChannelName, FL_METHOD_CODEC(codec));
    // The handler takes its own reference, making two; the unref below drops the creating one, and
    // removing the handler releases the last.
    fl_method_channel_set_method_call_handler(channel, method_call_cb, g_object_ref(plugin), g_object_unref);
    FlEventChannel* log_channel = fl_event_channel_new(messenger, kLogChannelName, FL_METHOD_CODEC(codec));
    // Passed without a reference: the plug-in holds this channel through its relay, so a reference
    // back would form a cycle and dispose would never run.
    fl_event_channel_set_stream_handlers(log_channel, log_listen_cb, log_cancel_cb, plugin, nullptr);
    // The relay takes over the reference the channel was created with.
    plugin->state->log_relay->channel = log_channel;
    g_object_unref(plugin);
    g_object_unref(channel);
    g_object_unref(codec);
    return plugin;
}

}  // namespace sonvelle::native

namespace {

// Through the registrant, which owns the channels and their handlers.
void* create_plugin(FlPluginRegistrar*, FlEventChannel* const* events) {
    SonvellePlugin* plugin = SONVELLE_PLUGIN(g_object_new(sonvelle_plugin_get_type(), nullptr));
    // Index 0 is the log channel, the sole entry in the registrant's event channel list. The extra
    // reference balances the unref in dispose.
    plugin->state->log_relay->channel = FL_EVENT_CHANNEL(g_object_ref(events[0]));
    return plugin;
}

// Gives back the reference create_plugin returned; if it is the last, dispose runs and stops the
// worker.
void destroy_plugin(void* plugin) { g_object_unref(plugin); }

// The null channel is harmless, as method_call_cb ignores that parameter.
void forward_call(void* plugin, FlMethodCall* call) { sonvelle::native::method_call_cb(nullptr, call, plugin); }

// The index is ignored because the registrant lists a single event channel.
FlMethodErrorResponse* listen_logs(void* plugin, size_t, FlValue* args) {
    return sonvelle::native::log_listen_cb(nullptr, args, plugin);
}

FlMethodErrorResponse* cancel_logs(void* plugin, size_t, FlValue* args) {
    return sonvelle::native::log_cancel_cb(nullptr, args, plugin);
}

constexpr QuilloryPluginImplementation kImplementation = {
    .abi = QUILLORY_PLUGIN_IMPLEMENTATION_ABI,
    .create = create_plugin,
    .destroy = destroy_plugin,
    .method_call = forward_call,
    .listen = listen_logs,
    .cancel = cancel_logs,
};

}  // namespace

// The registrant refers to this function by name in a string, so a rename must change both. The
// table is static, so the returned pointer needs no freeing.
QUILLORY_PLUGIN_ENTRY const QuilloryPluginImplementation* sonvelle_plugin_implementation(void) {
    return &kImplementation;
}
