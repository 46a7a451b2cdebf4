#pragma once

// Event channels: a stream of events from the platform side to the
// application. The application's first listener sends "listen", its last
// cancellation "cancel"; events travel as success envelopes, errors as error
// envelopes and the end of the stream as an empty message.

#include <gio/gio.h>
#include <glib-object.h>

#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/fl_method_codec.h"
#include "engine/embedding/fl_method_response.h"
#include "engine/embedding/fl_value.h"

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(FlEventChannel, fl_event_channel, FL, EVENT_CHANNEL, GObject)

// Runs on "listen" or "cancel" with the application's arguments. Returns NULL
// to accept, or an error response (transfer full) that the application sees.
typedef FlMethodErrorResponse* (*FlEventChannelHandler)(FlEventChannel* channel, FlValue* args, gpointer user_data);

FlEventChannel* fl_event_channel_new(FlBinaryMessenger* messenger, const gchar* name, FlMethodCodec* codec);

// Replaces both handlers; destroy_notify runs on user_data when they are
// replaced or the channel is disposed. With no handler set, "listen" and
// "cancel" go unanswered by a plug-in (the application sees a missing plug-in).
void fl_event_channel_set_stream_handlers(FlEventChannel* channel, FlEventChannelHandler listen_handler,
                                          FlEventChannelHandler cancel_handler, gpointer user_data,
                                          GDestroyNotify destroy_notify);

// Callable from any thread; delivery happens on the main loop.
gboolean fl_event_channel_send(FlEventChannel* channel, FlValue* event, GCancellable* cancellable, GError** error);
gboolean fl_event_channel_send_error(FlEventChannel* channel, const gchar* code, const gchar* message,
                                     FlValue* details, GCancellable* cancellable, GError** error);
gboolean fl_event_channel_send_end_of_stream(FlEventChannel* channel, GCancellable* cancellable, GError** error);

G_END_DECLS
