/*
 * Runs a stream of events over a binary messenger channel. Incoming calls reach event_message_cb,
 * which decodes them with the codec, runs the listen or cancel handler and answers each with an
 * envelope or an empty reply. Outgoing events take the other direction: the send functions encode
 * an envelope and pass it to the messenger under the same channel name, without asking for a
 * reply. While a stream handler is set, the messenger's registration holds a reference to the
 * channel, so the channel outlives its creator's reference until the handlers are removed or the
 * messenger drops them.
 */
#include "engine/embedding/fl_event_channel.h"

#include <cstring>

// Owns a reference to the messenger and the codec, and a copy of the name. One handler_data serves
// both handlers, and handler_destroy releases it once for the pair.
struct _FlEventChannel {
    GObject parent_instance;
    FlBinaryMessenger* messenger;
    gchar* name;
    FlMethodCodec* codec;
    FlEventChannelHandler listen_handler;
    FlEventChannelHandler cancel_handler;
    gpointer handler_data;
    GDestroyNotify handler_destroy;
};

G_DEFINE_TYPE(FlEventChannel, fl_event_channel, G_TYPE_OBJECT)

static void fl_event_channel_dispose(GObject* object) {
    // GObject may run dispose more than once, so the fields are cleared here and a second run
    // finds no handler_destroy to call.
    auto* self = FL_EVENT_CHANNEL(object);
    if (self->handler_destroy) self->handler_destroy(self->handler_data);
    self->listen_handler = nullptr;
    self->cancel_handler = nullptr;
    self->handler_data = nullptr;
    self->handler_destroy = nullptr;
    G_OBJECT_CLASS(fl_event_channel_parent_class)->dispose(object);
}

static void fl_event_channel_finalize(GObject* object) {
    auto* self = FL_EVENT_CHANNEL(object);
    // Released here rather than in dispose, so the messenger, name and codec stay usable for as
    // long as the object can still be reached.
    g_clear_object(&self->messenger);
    g_clear_pointer(&self->name, g_free);
    g_clear_object(&self->codec);
    G_OBJECT_CLASS(fl_event_channel_parent_class)->finalize(object);
}

static void fl_event_channel_class_init(FlEventChannelClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = fl_event_channel_dispose;
    G_OBJECT_CLASS(klass)->finalize = fl_event_channel_finalize;
}

static void fl_event_channel_init(FlEventChannel*) {}

// A NULL reply goes out as an empty message. Failure, such as a handle answered before, is only
// logged because the messenger's callback has no caller to report it to.
static void respond(FlEventChannel* self, FlBinaryMessengerResponseHandle* handle, GBytes* reply) {
    g_autoptr(GError) error = nullptr;
    if (!fl_binary_messenger_send_response(self->messenger, handle, reply, &error)) {
        g_warning("Failed to answer on event channel %s: %s", self->name, error->message);
    }
}

static void event_message_cb(FlBinaryMessenger*, const gchar*, GBytes* message,
                             FlBinaryMessengerResponseHandle* response_handle, gpointer user_data) {
    // A handler may drop the channel's last reference while it runs.
    g_autoptr(FlEventChannel) self = FL_EVENT_CHANNEL(g_object_ref(user_data));
    g_autofree gchar* method = nullptr;
    g_autoptr(FlValue) args = nullptr;
    g_autoptr(GError) error = nullptr;
    if (!fl_method_codec_decode_method_call(self->codec, message, &method, &args, &error)) {
        g_warning("Failed to decode a call on event channel %s: %s", self->name, error->message);
        respond(self, response_handle, nullptr);
        return;
    }
    // Stays NULL when only the other handler of the pair was set. A "cancel" on a channel with
    // just a listen handler is therefore accepted with a success envelope, while an unknown method
    // gets an empty reply.
    FlEventChannelHandler handler = nullptr;
    if (strcmp(method, "listen") == 0) {
        handler = self->listen_handler;
    } else if (strcmp(method, "cancel") == 0) {
        handler = self->cancel_handler;
    } else {
        respond(self, response_handle, nullptr);
        return;
    }
    // The handler's response is owned here and freed on return; NULL means the call was accepted.
    g_autoptr(FlMethodErrorResponse) rejection = handler ? handler(self, args, self->handler_data) : nullptr;
    g_autoptr(GBytes) reply = nullptr;
    if (rejection) {
        reply = fl_method_codec_encode_error_envelope(self->codec, fl_method_error_response_get_code(rejection),
                                                      fl_method_error_response_get_message(rejection),
                                                      fl_method_error_response_get_details(rejection), &error);
    } else {
        reply = fl_method_codec_encode_success_envelope(self->codec, nullptr, &error);
    }
    // The call is still answered when encoding fails: reply is NULL then, and the sender receives
    // an empty message.
    if (reply == nullptr) g_warning("Failed to encode an answer on event channel %s: %s", self->name, error->message);
    respond(self, response_handle, reply);
}

FlEventChannel* fl_event_channel_new(FlBinaryMessenger* messenger, const gchar* name, FlMethodCodec* codec) {
    g_return_val_if_fail(FL_IS_BINARY_MESSENGER(messenger), nullptr);
    g_return_val_if_fail(name != nullptr, nullptr);
    g_return_val_if_fail(FL_IS_METHOD_CODEC(codec), nullptr);
    auto* self = FL_EVENT_CHANNEL(g_object_new(fl_event_channel_get_type(), nullptr));
    self->messenger = FL_BINARY_MESSENGER(g_object_ref(messenger));
    self->name = g_strdup(name);
    self->codec = FL_METHOD_CODEC(g_object_ref(codec));
    return self;
}

void fl_event_channel_set_stream_handlers(FlEventChannel* self, FlEventChannelHandler listen_handler,
                                          FlEventChannelHandler cancel_handler, gpointer user_data,
                                          GDestroyNotify destroy_notify) {
    g_return_if_fail(FL_IS_EVENT_CHANNEL(self));
    // Unregistering may drop the last reference to the channel.
    [[maybe_unused]] g_autoptr(FlEventChannel) keep = FL_EVENT_CHANNEL(g_object_ref(self));
    // The old pair is saved and the new one stored before the messenger is called, because that
    // call releases the previous registration's reference at once.
    GDestroyNotify previous_destroy = self->handler_destroy;
    gpointer previous_data = self->handler_data;
    self->listen_handler = listen_handler;
    self->cancel_handler = cancel_handler;
    self->handler_data = user_data;
    self->handler_destroy = destroy_notify;
    if (listen_handler || cancel_handler) {
        // The registration owns this reference and gives it back through g_object_unref when it is
        // replaced, removed or shut down.
        fl_binary_messenger_set_message_handler_on_channel(self->messenger, self->name, event_message_cb,
                                                           g_object_ref(self), g_object_unref);
    } else {
        fl_binary_messenger_set_message_handler_on_channel(self->messenger, self->name, nullptr, nullptr, nullptr);
    }
    // Runs last, when the channel no longer refers to the old data.
    if (previous_destroy) previous_destroy(previous_data);
}

// TRUE means the message was handed to the messenger, not that it was received: with no callback,
// no reply or delivery failure comes back.
static gboolean send_message(FlEventChannel* self, GBytes* message, GCancellable* cancellable) {
    fl_binary_messenger_send_on_channel(self->messenger, self->name, message, cancellable, nullptr, nullptr);
    return TRUE;
}

gboolean fl_event_channel_send(FlEventChannel* self, FlValue* event, GCancellable* cancellable, GError** error) {
    g_return_val_if_fail(FL_IS_EVENT_CHANNEL(self), FALSE);
    g_autoptr(GBytes) message = fl_method_codec_encode_success_envelope(self->codec, event, error);
    // When encoding fails nothing is sent, and the codec's error is left for the caller.
    return message != nullptr && send_message(self, message, cancellable);
}

gboolean fl_event_channel_send_error(FlEventChannel* self, const gchar* code, const gchar* message, FlValue* details,
                                     GCancellable* cancellable, GError** error) {
    g_return_val_if_fail(FL_IS_EVENT_CHANNEL(self), FALSE);
    g_autoptr(GBytes) envelope = fl_method_codec_encode_error_envelope(self->codec, code, message, details, error);
    return envelope != nullptr && send_message(self, envelope, cancellable);
}

gboolean fl_event_channel_send_end_of_stream(FlEventChannel* self, GCancellable* cancellable, GError**) {
    g_return_val_if_fail(FL_IS_EVENT_CHANNEL(self), FALSE);
    // Zero bytes, unlike an event whose value is NULL, which still travels inside a success
    // envelope. Nothing is encoded here, so the error argument is never set.
    g_autoptr(GBytes) empty = g_bytes_new(nullptr, 0);
    return send_message(self, empty, cancellable);
}
