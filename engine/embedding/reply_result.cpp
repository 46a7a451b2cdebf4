/*
 * Carries the outcome of a send in a small GObject that is itself a GAsyncResult. newReplyResult
 * fills it once, the interface functions let GIO callers read source, user data and tag, and
 * finishReply checks type and tag before handing out the reply or the error. The object keeps its
 * own reply and error until finalize, so finishing does not consume them.
 */
#include "engine/embedding/reply_result.h"

struct EngineReplyResult {
    GObject parent_instance;
    GObject* source;
    gpointer user_data;
    // Compared by address only: finishReply accepts a result just when the caller passes this same
    // pointer.
    gpointer tag;
    GBytes* reply;
    GError* error;
};

struct EngineReplyResultClass {
    GObjectClass parent_class;
};

static void engine_reply_result_iface_init(GAsyncResultIface* iface);

G_DEFINE_TYPE_WITH_CODE(EngineReplyResult, engine_reply_result, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_ASYNC_RESULT, engine_reply_result_iface_init))

static EngineReplyResult* asReplyResult(gpointer p) {
    return G_TYPE_CHECK_INSTANCE_CAST(p, engine_reply_result_get_type(), EngineReplyResult);
}

static gpointer reply_result_get_user_data(GAsyncResult* result) { return asReplyResult(result)->user_data; }

static GObject* reply_result_get_source_object(GAsyncResult* result) {
    auto* self = asReplyResult(result);
    // GIO callers expect a reference of their own here and unref it, so handing out the bare
    // pointer would release the source once too often.
    return self->source ? G_OBJECT(g_object_ref(self->source)) : nullptr;
}

static gboolean reply_result_is_tagged(GAsyncResult* result, gpointer tag) { return asReplyResult(result)->tag == tag; }

static void engine_reply_result_iface_init(GAsyncResultIface* iface) {
    iface->get_user_data = reply_result_get_user_data;
    iface->get_source_object = reply_result_get_source_object;
    iface->is_tagged = reply_result_is_tagged;
}

static void engine_reply_result_finalize(GObject* object) {
    auto* self = asReplyResult(object);
    g_clear_object(&self->source);
    g_clear_pointer(&self->reply, g_bytes_unref);
    g_clear_error(&self->error);
    G_OBJECT_CLASS(engine_reply_result_parent_class)->finalize(object);
}

static void engine_reply_result_class_init(EngineReplyResultClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = engine_reply_result_finalize;
}

// GObject hands out zeroed instances, so finalize copes even if no field was ever set.
static void engine_reply_result_init(EngineReplyResult*) {}

namespace engine::detail {

GAsyncResult* newReplyResult(GObject* source, gpointer userData, gpointer tag, GBytes* reply, GError* error) {
    auto* self = asReplyResult(g_object_new(engine_reply_result_get_type(), nullptr));
    self->source = source ? G_OBJECT(g_object_ref(source)) : nullptr;
    self->user_data = userData;
    self->tag = tag;
    self->reply = reply ? g_bytes_ref(reply) : nullptr;
    // Ownership moves in without a copy; finalize frees it, so the caller must not free error
    // afterwards.
    self->error = error;
    return G_ASYNC_RESULT(self);
}

GBytes* finishReply(GAsyncResult* result, gpointer tag, GError** error) {
    g_return_val_if_fail(G_TYPE_CHECK_INSTANCE_TYPE(result, engine_reply_result_get_type()), nullptr);
    g_return_val_if_fail(g_async_result_is_tagged(result, tag), nullptr);
    auto* self = asReplyResult(result);
    if (self->error) {
        // A copy, because finalize still frees the stored error. With a NULL error pointer
        // g_propagate_error frees the copy itself.
        g_propagate_error(error, g_error_copy(self->error));
        return nullptr;
    }
    return g_bytes_ref(self->reply);
}

}  // namespace engine::detail
