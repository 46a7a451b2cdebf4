#pragma once

// The binary messenger carries encoded messages between the platform side
// (plug-ins) and the application. It comes as two connected endpoints: what
// one endpoint sends reaches the handler that the other endpoint registered
// for that channel name.
//
// Messages and replies are always delivered on the main context the pair was
// created on, on a later turn of its loop, never inside the sender's call.
// Sending and responding may be done from any thread; setting handlers only
// from the main context's thread.

#include <gio/gio.h>
#include <glib-object.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(FlBinaryMessenger, fl_binary_messenger, FL, BINARY_MESSENGER, GObject)
G_DECLARE_FINAL_TYPE(FlBinaryMessengerResponseHandle, fl_binary_messenger_response_handle, FL,
                     BINARY_MESSENGER_RESPONSE_HANDLE, GObject)

#define FL_BINARY_MESSENGER_ERROR fl_binary_messenger_error_quark()

typedef enum {
    FL_BINARY_MESSENGER_ERROR_ALREADY_RESPONDED,
} FlBinaryMessengerError;

GQuark fl_binary_messenger_error_quark(void) G_GNUC_CONST;

// Receives one message. Answer it with fl_binary_messenger_send_response,
// now or later (take a reference to response_handle to answer later). A
// handle dropped without an answer sends an empty reply.
typedef void (*FlBinaryMessengerMessageHandler)(FlBinaryMessenger* messenger, const gchar* channel, GBytes* message,
                                                FlBinaryMessengerResponseHandle* response_handle,
                                                gpointer user_data);

// Creates two connected endpoints on the thread-default main context.
void fl_binary_messenger_new_pair(FlBinaryMessenger** platform, FlBinaryMessenger** application);

// Replaces the handler for channel (NULL removes it). The previous handler's
// destroy_notify runs at once; the new one runs when it is replaced or the
// messenger shuts down.
void fl_binary_messenger_set_message_handler_on_channel(FlBinaryMessenger* messenger, const gchar* channel,
                                                        FlBinaryMessengerMessageHandler handler, gpointer user_data,
                                                        GDestroyNotify destroy_notify);

// A NULL response is an empty reply. Fails when the handle was answered already.
gboolean fl_binary_messenger_send_response(FlBinaryMessenger* messenger,
                                           FlBinaryMessengerResponseHandle* response_handle, GBytes* response,
                                           GError** error);

// Sends message (NULL: an empty message) to the other endpoint's handler for
// channel. With a callback, the reply comes back through it; a channel that
// has no handler replies with an empty message.
void fl_binary_messenger_send_on_channel(FlBinaryMessenger* messenger, const gchar* channel, GBytes* message,
                                         GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data);
GBytes* fl_binary_messenger_send_on_channel_finish(FlBinaryMessenger* messenger, GAsyncResult* result,
                                                   GError** error);

// Drops every handler on both endpoints (running their destroy notifications);
// later messages get empty replies. The view does this when it goes away.
void fl_binary_messenger_shutdown(FlBinaryMessenger* messenger);

G_END_DECLS
