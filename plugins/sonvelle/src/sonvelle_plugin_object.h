// The plug-in object and its channel handlers.
#pragma once

#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/fl_event_channel.h"
#include "engine/embedding/fl_method_channel.h"

#include <glib-object.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(SonvellePlugin, sonvelle_plugin, SONVELLE, PLUGIN, GObject)

G_END_DECLS

namespace sonvelle::native {

inline constexpr char kMethodChannelName[] = "com.vondi.sonvelle";
inline constexpr char kLogChannelName[] = "com.vondi.sonvelle/log";

// Registration straight on a messenger, without the registrant (tests and
// benchmarks). Returns the plug-in object, owned by the method channel's handler.
SonvellePlugin* register_on_messenger(FlBinaryMessenger* messenger);

// The method channel's call handler; user_data is the plug-in object.
void method_call_cb(FlMethodChannel* channel, FlMethodCall* method_call, gpointer user_data);
// The log channel's "listen" and "cancel"; user_data is the plug-in object.
FlMethodErrorResponse* log_listen_cb(FlEventChannel* channel, FlValue* args, gpointer user_data);
FlMethodErrorResponse* log_cancel_cb(FlEventChannel* channel, FlValue* args, gpointer user_data);

}  // namespace sonvelle::native
