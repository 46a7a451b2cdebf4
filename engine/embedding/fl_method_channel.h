#pragma once

// Method channels: named request/response calls over a binary messenger,
// encoded with a method codec.

#include <gio/gio.h>
#include <glib-object.h>

#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/fl_method_codec.h"
#include "engine/embedding/fl_method_response.h"
#include "engine/embedding/fl_value.h"

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(FlMethodChannel, fl_method_channel, FL, METHOD_CHANNEL, GObject)
G_DECLARE_FINAL_TYPE(FlMethodCall, fl_method_call, FL, METHOD_CALL, GObject)

// Receives each call; answer it with one of the fl_method_call_respond
// functions, now or later and from any thread (keep a reference to the call).
// A call dropped without an answer is answered as not implemented.
typedef void (*FlMethodChannelMethodCallHandler)(FlMethodChannel* channel, FlMethodCall* method_call,
                                                 gpointer user_data);

FlMethodChannel* fl_method_channel_new(FlBinaryMessenger* messenger, const gchar* name, FlMethodCodec* codec);

// Replaces the call handler (NULL removes it). destroy_notify runs on
// user_data when the handler is replaced or the channel is disposed. While a
// handler is set the messenger keeps the channel alive.
void fl_method_channel_set_method_call_handler(FlMethodChannel* channel, FlMethodChannelMethodCallHandler handler,
                                               gpointer user_data, GDestroyNotify destroy_notify);

// Calls method on the other side; callback runs on the main loop with the
// answer, to be read with fl_method_channel_invoke_method_finish.
void fl_method_channel_invoke_method(FlMethodChannel* channel, const gchar* method, FlValue* args,
                                     GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data);
FlMethodResponse* fl_method_channel_invoke_method_finish(FlMethodChannel* channel, GAsyncResult* result,
                                                         GError** error);

const gchar* fl_method_call_get_name(FlMethodCall* method_call);
// The arguments (transfer none); the null value when the caller sent none.
FlValue* fl_method_call_get_args(FlMethodCall* method_call);

// Sends the answer. Fails when the call was answered already or the answer
// cannot be encoded.
gboolean fl_method_call_respond(FlMethodCall* method_call, FlMethodResponse* response, GError** error);
gboolean fl_method_call_respond_success(FlMethodCall* method_call, FlValue* result, GError** error);
gboolean fl_method_call_respond_error(FlMethodCall* method_call, const gchar* code, const gchar* message,
                                      FlValue* details, GError** error);
gboolean fl_method_call_respond_not_implemented(FlMethodCall* method_call, GError** error);

G_END_DECLS
