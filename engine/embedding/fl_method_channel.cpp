#include "engine/embedding/fl_method_channel.h"

#include "engine/embedding/reply_result.h"

struct _FlMethodChannel {
    GObject parent_instance;
    FlBinaryMessenger* messenger;
    gchar* name;
    FlMethodCodec* codec;
    FlMethodChannelMethodCallHandler handler;
    gpointer handler_data;
    GDestroyNotify handler_destroy;
};

G_DEFINE_TYPE(FlMethodChannel, fl_method_channel, G_TYPE_OBJECT)

struct _FlMethodCall {
    GObject parent_instance;
    gchar* name;
    FlValue* args;
    FlMethodChannel* channel;
    FlBinaryMessengerResponseHandle* response_handle;
};

G_DEFINE_TYPE(FlMethodCall, fl_method_call, G_TYPE_OBJECT)

static void fl_method_channel_dispose(GObject* object) {
    auto* self = FL_METHOD_CHANNEL(object);
    if (self->handler_destroy) self->handler_destroy(self->handler_data);
    self->handler = nullptr;
    self->handler_data = nullptr;
    self->handler_destroy = nullptr;
    G_OBJECT_CLASS(fl_method_channel_parent_class)->dispose(object);
}

static void fl_method_channel_finalize(GObject* object) {
    auto* self = FL_METHOD_CHANNEL(object);
    g_clear_object(&self->messenger);
    g_clear_pointer(&self->name, g_free);
    g_clear_object(&self->codec);
    G_OBJECT_CLASS(fl_method_channel_parent_class)->finalize(object);
}

static void fl_method_channel_class_init(FlMethodChannelClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = fl_method_channel_dispose;
    G_OBJECT_CLASS(klass)->finalize = fl_method_channel_finalize;
}

static void fl_method_channel_init(FlMethodChannel*) {}

static void fl_method_call_finalize(GObject* object) {
    auto* self = FL_METHOD_CALL(object);
    g_clear_pointer(&self->name, g_free);
    g_clear_pointer(&self->args, fl_value_unref);
    g_clear_object(&self->response_handle);
    // A call may go last on a worker; disposing the channel (and running its
    // handler's destroy notification) belongs on the main thread.
    if (FlMethodChannel* channel = g_steal_pointer(&self->channel)) {
        engine::detail::unrefOnMessengerThread(channel->messenger, channel);
    }
    G_OBJECT_CLASS(fl_method_call_parent_class)->finalize(object);
}

static void fl_method_call_class_init(FlMethodCallClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = fl_method_call_finalize;
}

static void fl_method_call_init(FlMethodCall*) {}

static void channel_message_cb(FlBinaryMessenger* messenger, const gchar*, GBytes* message,
                               FlBinaryMessengerResponseHandle* response_handle, gpointer user_data) {
    // The handler may drop the channel's last reference while it runs.
    g_autoptr(FlMethodChannel) self = FL_METHOD_CHANNEL(g_object_ref(user_data));
    g_autofree gchar* name = nullptr;
    g_autoptr(FlValue) args = nullptr;
    g_autoptr(GError) error = nullptr;
    if (!fl_method_codec_decode_method_call(self->codec, message, &name, &args, &error)) {
        g_warning("Failed to decode a method call on channel %s: %s", self->name, error->message);
        fl_binary_messenger_send_response(messenger, response_handle, nullptr, nullptr);
        return;
    }
    if (self->handler == nullptr) {
        fl_binary_messenger_send_response(messenger, response_handle, nullptr, nullptr);
        return;
    }
    auto* call = FL_METHOD_CALL(g_object_new(fl_method_call_get_type(), nullptr));
    call->name = g_steal_pointer(&name);
    call->args = g_steal_pointer(&args);
    call->channel = FL_METHOD_CHANNEL(g_object_ref(self));
    call->response_handle = FL_BINARY_MESSENGER_RESPONSE_HANDLE(g_object_ref(response_handle));
    self->handler(self, call, self->handler_data);
    g_object_unref(call);
}

FlMethodChannel* fl_method_channel_new(FlBinaryMessenger* messenger, const gchar* name, FlMethodCodec* codec) {
    g_return_val_if_fail(FL_IS_BINARY_MESSENGER(messenger), nullptr);
    g_return_val_if_fail(name != nullptr, nullptr);
    g_return_val_if_fail(FL_IS_METHOD_CODEC(codec), nullptr);
    auto* self = FL_METHOD_CHANNEL(g_object_new(fl_method_channel_get_type(), nullptr));
    self->messenger = FL_BINARY_MESSENGER(g_object_ref(messenger));
    self->name = g_strdup(name);
    self->codec = FL_METHOD_CODEC(g_object_ref(codec));
    return self;
}

void fl_method_channel_set_method_call_handler(FlMethodChannel* self, FlMethodChannelMethodCallHandler handler,
                                               gpointer user_data, GDestroyNotify destroy_notify) {
    g_return_if_fail(FL_IS_METHOD_CHANNEL(self));
    // Unregistering may drop the last reference to the channel.
    [[maybe_unused]] g_autoptr(FlMethodChannel) keep = FL_METHOD_CHANNEL(g_object_ref(self));
    GDestroyNotify previous_destroy = self->handler_destroy;
    gpointer previous_data = self->handler_data;
    self->handler = handler;
    self->handler_data = user_data;
    self->handler_destroy = destroy_notify;
    if (handler) {
        fl_binary_messenger_set_message_handler_on_channel(self->messenger, self->name, channel_message_cb,
                                                           g_object_ref(self), g_object_unref);
    } else {
        fl_binary_messenger_set_message_handler_on_channel(self->messenger, self->name, nullptr, nullptr, nullptr);
    }
    if (previous_destroy) previous_destroy(previous_data);
}

namespace {

struct InvokeData {
    FlMethodChannel* channel;
    GAsyncReadyCallback callback;
    gpointer user_data;
};

void invoke_reply_cb(GObject* source, GAsyncResult* result, gpointer data) {
    auto* invoke = static_cast<InvokeData*>(data);
    GError* error = nullptr;
    g_autoptr(GBytes) reply = fl_binary_messenger_send_on_channel_finish(FL_BINARY_MESSENGER(source), result, &error);
    g_autoptr(GAsyncResult) outer =
        engine::detail::newReplyResult(G_OBJECT(invoke->channel), invoke->user_data,
                                       reinterpret_cast<gpointer>(fl_method_channel_invoke_method), reply, error);
    invoke->callback(G_OBJECT(invoke->channel), outer, invoke->user_data);
    g_object_unref(invoke->channel);
    delete invoke;
}

}  // namespace

void fl_method_channel_invoke_method(FlMethodChannel* self, const gchar* method, FlValue* args,
                                     GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
    g_return_if_fail(FL_IS_METHOD_CHANNEL(self));
    g_return_if_fail(method != nullptr);
    GError* error = nullptr;
    g_autoptr(GBytes) message = fl_method_codec_encode_method_call(self->codec, method, args, &error);
    if (message == nullptr) {
        if (callback == nullptr) {
            g_warning("Failed to encode a call of %s on channel %s: %s", method, self->name, error->message);
            g_error_free(error);
            return;
        }
        GObject* source = G_OBJECT(g_object_ref(self));
        engine::detail::postToMessenger(self->messenger, [source, callback, user_data, error] {
            GAsyncResult* result = engine::detail::newReplyResult(
                source, user_data, reinterpret_cast<gpointer>(fl_method_channel_invoke_method), nullptr, error);
            callback(source, result, user_data);
            g_object_unref(result);
            g_object_unref(source);
        });
        return;
    }
    if (callback == nullptr) {
        fl_binary_messenger_send_on_channel(self->messenger, self->name, message, cancellable, nullptr, nullptr);
        return;
    }
    auto* invoke = new InvokeData{FL_METHOD_CHANNEL(g_object_ref(self)), callback, user_data};
    fl_binary_messenger_send_on_channel(self->messenger, self->name, message, cancellable, invoke_reply_cb, invoke);
}

FlMethodResponse* fl_method_channel_invoke_method_finish(FlMethodChannel* self, GAsyncResult* result,
                                                         GError** error) {
    g_return_val_if_fail(FL_IS_METHOD_CHANNEL(self), nullptr);
    g_autoptr(GBytes) reply =
        engine::detail::finishReply(result, reinterpret_cast<gpointer>(fl_method_channel_invoke_method), error);
    if (reply == nullptr) return nullptr;
    return fl_method_codec_decode_response(self->codec, reply, error);
}

const gchar* fl_method_call_get_name(FlMethodCall* self) {
    g_return_val_if_fail(FL_IS_METHOD_CALL(self), nullptr);
    return self->name;
}

FlValue* fl_method_call_get_args(FlMethodCall* self) {
    g_return_val_if_fail(FL_IS_METHOD_CALL(self), nullptr);
    return self->args;
}

gboolean fl_method_call_respond(FlMethodCall* self, FlMethodResponse* response, GError** error) {
    g_return_val_if_fail(FL_IS_METHOD_CALL(self), FALSE);
    g_return_val_if_fail(FL_IS_METHOD_RESPONSE(response), FALSE);
    FlMethodCodec* codec = self->channel->codec;
    g_autoptr(GBytes) message = nullptr;
    if (FL_IS_METHOD_SUCCESS_RESPONSE(response)) {
        message = fl_method_codec_encode_success_envelope(
            codec, fl_method_success_response_get_result(FL_METHOD_SUCCESS_RESPONSE(response)), error);
    } else if (FL_IS_METHOD_ERROR_RESPONSE(response)) {
        auto* e = FL_METHOD_ERROR_RESPONSE(response);
        message = fl_method_codec_encode_error_envelope(codec, fl_method_error_response_get_code(e),
                                                        fl_method_error_response_get_message(e),
                                                        fl_method_error_response_get_details(e), error);
    } else {
        message = g_bytes_new(nullptr, 0);
    }
    if (message == nullptr) return FALSE;
    return fl_binary_messenger_send_response(self->channel->messenger, self->response_handle, message, error);
}

gboolean fl_method_call_respond_success(FlMethodCall* self, FlValue* result, GError** error) {
    g_autoptr(FlMethodResponse) response = FL_METHOD_RESPONSE(fl_method_success_response_new(result));
    return fl_method_call_respond(self, response, error);
}

gboolean fl_method_call_respond_error(FlMethodCall* self, const gchar* code, const gchar* message, FlValue* details,
                                      GError** error) {
    g_autoptr(FlMethodResponse) response = FL_METHOD_RESPONSE(fl_method_error_response_new(code, message, details));
    return fl_method_call_respond(self, response, error);
}

gboolean fl_method_call_respond_not_implemented(FlMethodCall* self, GError** error) {
    g_autoptr(FlMethodResponse) response = FL_METHOD_RESPONSE(fl_method_not_implemented_response_new());
    return fl_method_call_respond(self, response, error);
}
