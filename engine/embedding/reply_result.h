#pragma once

// A finished send handed to a GAsyncReadyCallback. Unlike GTask it never
// defers the callback to another loop turn, so replies keep their order with
// the messages around them.

#include <gio/gio.h>

#include <functional>

#include "engine/embedding/fl_binary_messenger.h"

namespace engine::detail {

// Takes error; refs source and reply.
GAsyncResult* newReplyResult(GObject* source, gpointer userData, gpointer tag, GBytes* reply, GError* error);

// The reply (transfer full), or NULL with error set.
GBytes* finishReply(GAsyncResult* result, gpointer tag, GError** error);

// Runs task on the messenger's main context in order with its deliveries.
void postToMessenger(FlBinaryMessenger* messenger, std::function<void()> task);

// Drops a reference to object on the messenger's main thread: at once when
// called there, else from its queue.
void unrefOnMessengerThread(FlBinaryMessenger* messenger, gpointer object);

}  // namespace engine::detail
