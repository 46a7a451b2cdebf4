#include "engine/embedding/fl_binary_messenger.h"

#include "engine/embedding/reply_result.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

G_DEFINE_QUARK(fl-binary-messenger-error-quark, fl_binary_messenger_error)

namespace {

using BytesPtr = std::shared_ptr<GBytes>;

BytesPtr holdBytes(GBytes* bytes) {
    return BytesPtr(bytes ? g_bytes_ref(bytes) : g_bytes_new(nullptr, 0), g_bytes_unref);
}

struct Handler {
    FlBinaryMessengerMessageHandler fn = nullptr;
    gpointer userData = nullptr;
    GDestroyNotify destroy = nullptr;

    void release() const {
        if (destroy) destroy(userData);
    }
};

// What a sender waits on. Completed at most once, on the main context.
struct PendingReply {
    PendingReply(FlBinaryMessenger* source, GCancellable* cancellable, GAsyncReadyCallback callback,
                 gpointer userData)
        : source(G_OBJECT(g_object_ref(source))),
          cancellable(cancellable ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr),
          callback(callback),
          userData(userData) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        g_object_unref(source);
        g_clear_object(&cancellable);
    }

    void complete(GBytes* reply) const {
        GError* error = nullptr;
        if (cancellable) g_cancellable_set_error_if_cancelled(cancellable, &error);
        GAsyncResult* result = engine::detail::newReplyResult(
            source, userData, reinterpret_cast<gpointer>(fl_binary_messenger_send_on_channel), error ? nullptr : reply,
            error);
        callback(source, result, userData);
        g_object_unref(result);
    }

    GObject* source;
    GCancellable* cancellable;
    GAsyncReadyCallback callback;
    gpointer userData;
};

// Shared by both endpoints of a pair. The queue is the one way work reaches
// the main context, so deliveries keep the order in which they were sent,
// whichever thread sent them.
class Core : public std::enable_shared_from_this<Core> {
public:
    explicit Core(GMainContext* context)
        : context_(g_main_context_ref(context)), owner_(std::this_thread::get_id()) {}
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    ~Core() { g_main_context_unref(context_); }

    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        if (scheduled_) return;
        scheduled_ = true;
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        // A handler may run a nested loop (a modal dialog): later work must still flow.
        g_source_set_can_recurse(source, TRUE);
        g_source_set_callback(source, drain, new std::shared_ptr<Core>(shared_from_this()),
                              [](gpointer p) { delete static_cast<std::shared_ptr<Core>*>(p); });
        g_source_attach(source, context_);
        g_source_unref(source);
    }

    void deliver(int target, const std::string& channel, const BytesPtr& message,
                 const std::shared_ptr<PendingReply>& reply);

    // The thread that runs the main context (the one that created the pair).
    bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }

    // Main-context thread only.
    std::map<std::string, Handler> handlers[2];
    FlBinaryMessenger* endpoints[2] = {nullptr, nullptr};
    bool shutDown = false;

private:
    // Runs what was queued before this turn; later work waits for the next
    // turn so a ping-pong of messages cannot starve the loop. Tasks are taken
    // one at a time so a nested loop inside one of them carries on in order.
    static gboolean drain(gpointer data) {
        // A copy: a nested run of this source may end it while this one goes on.
        std::shared_ptr<Core> core = *static_cast<std::shared_ptr<Core>*>(data);
        size_t budget;
        {
            std::lock_guard lock(core->mutex_);
            budget = core->queue_.size();
        }
        for (; budget > 0; --budget) {
            std::function<void()> task;
            {
                std::lock_guard lock(core->mutex_);
                if (core->queue_.empty()) break;
                task = std::move(core->queue_.front());
                core->queue_.pop_front();
            }
            task();
        }
        std::lock_guard lock(core->mutex_);
        if (!core->queue_.empty()) return G_SOURCE_CONTINUE;
        core->scheduled_ = false;
        return G_SOURCE_REMOVE;
    }

    GMainContext* context_;
    std::thread::id owner_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool scheduled_ = false;
};

void releaseAll(std::map<std::string, Handler>& table) {
    auto dropped = std::move(table);
    table.clear();
    for (auto& [name, handler] : dropped) handler.release();
}

}  // namespace

struct _FlBinaryMessenger {
    GObject parent_instance;
    std::shared_ptr<Core>* core;
    int side;
};

G_DEFINE_TYPE(FlBinaryMessenger, fl_binary_messenger, G_TYPE_OBJECT)

static void fl_binary_messenger_dispose(GObject* object) {
    auto* self = FL_BINARY_MESSENGER(object);
    if (self->core) {
        Core& core = **self->core;
        core.endpoints[self->side] = nullptr;
        releaseAll(core.handlers[self->side]);
    }
    G_OBJECT_CLASS(fl_binary_messenger_parent_class)->dispose(object);
}

static void fl_binary_messenger_finalize(GObject* object) {
    auto* self = FL_BINARY_MESSENGER(object);
    delete self->core;
    G_OBJECT_CLASS(fl_binary_messenger_parent_class)->finalize(object);
}

static void fl_binary_messenger_class_init(FlBinaryMessengerClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = fl_binary_messenger_dispose;
    G_OBJECT_CLASS(klass)->finalize = fl_binary_messenger_finalize;
}

static void fl_binary_messenger_init(FlBinaryMessenger*) {}

struct _FlBinaryMessengerResponseHandle {
    GObject parent_instance;
    std::shared_ptr<Core>* core;
    std::shared_ptr<PendingReply>* reply;  // holds nullptr when the sender wants no reply
    gint responded;
};

G_DEFINE_TYPE(FlBinaryMessengerResponseHandle, fl_binary_messenger_response_handle, G_TYPE_OBJECT)

// Claims the one answer of a handle; false when it was given already.
static bool claim(FlBinaryMessengerResponseHandle* handle) {
    return g_atomic_int_compare_and_exchange(&handle->responded, 0, 1);
}

// Called once per handle, after its claim. The handle gives up its share of
// the pending reply so that the sender's objects are released on the main
// context, not on whichever thread drops the handle.
static void postReply(FlBinaryMessengerResponseHandle* handle, BytesPtr reply) {
    auto pending = std::move(*handle->reply);
    if (!pending) return;
    // Moved in, not copied: a copy left on a worker could outlive the task and
    // release the sender's objects there.
    (*handle->core)->post(
        [pending = std::move(pending), reply = std::move(reply)] { pending->complete(reply.get()); });
}

static void fl_binary_messenger_response_handle_finalize(GObject* object) {
    auto* self = FL_BINARY_MESSENGER_RESPONSE_HANDLE(object);
    // Nobody answered: the sender still gets its (empty) reply.
    if (claim(self)) postReply(self, holdBytes(nullptr));
    delete self->reply;
    delete self->core;
    G_OBJECT_CLASS(fl_binary_messenger_response_handle_parent_class)->finalize(object);
}

static void fl_binary_messenger_response_handle_class_init(FlBinaryMessengerResponseHandleClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = fl_binary_messenger_response_handle_finalize;
}

static void fl_binary_messenger_response_handle_init(FlBinaryMessengerResponseHandle*) {}

void Core::deliver(int target, const std::string& channel, const BytesPtr& message,
                   const std::shared_ptr<PendingReply>& reply) {
    FlBinaryMessenger* endpoint = endpoints[target];
    auto it = handlers[target].find(channel);
    if (shutDown || endpoint == nullptr || it == handlers[target].end()) {
        if (reply) reply->complete(holdBytes(nullptr).get());
        return;
    }
    // A copy: the handler may replace itself while it runs.
    Handler handler = it->second;
    auto* handle = FL_BINARY_MESSENGER_RESPONSE_HANDLE(
        g_object_new(fl_binary_messenger_response_handle_get_type(), nullptr));
    handle->core = new std::shared_ptr<Core>(shared_from_this());
    handle->reply = new std::shared_ptr<PendingReply>(reply);
    g_object_ref(endpoint);
    handler.fn(endpoint, channel.c_str(), message.get(), handle, handler.userData);
    g_object_unref(endpoint);
    g_object_unref(handle);
}

void fl_binary_messenger_new_pair(FlBinaryMessenger** platform, FlBinaryMessenger** application) {
    g_return_if_fail(platform != nullptr && application != nullptr);
    GMainContext* context = g_main_context_ref_thread_default();
    auto core = std::make_shared<Core>(context);
    g_main_context_unref(context);
    FlBinaryMessenger* ends[2];
    for (int side = 0; side < 2; ++side) {
        ends[side] = FL_BINARY_MESSENGER(g_object_new(fl_binary_messenger_get_type(), nullptr));
        ends[side]->core = new std::shared_ptr<Core>(core);
        ends[side]->side = side;
        core->endpoints[side] = ends[side];
    }
    *platform = ends[0];
    *application = ends[1];
}

void fl_binary_messenger_set_message_handler_on_channel(FlBinaryMessenger* self, const gchar* channel,
                                                        FlBinaryMessengerMessageHandler handler, gpointer user_data,
                                                        GDestroyNotify destroy_notify) {
    g_return_if_fail(FL_IS_BINARY_MESSENGER(self));
    g_return_if_fail(channel != nullptr);
    Core& core = **self->core;
    auto& table = core.handlers[self->side];
    Handler previous;
    if (auto it = table.find(channel); it != table.end()) {
        previous = it->second;
        table.erase(it);
    }
    if (handler != nullptr) {
        Handler next{handler, user_data, destroy_notify};
        if (core.shutDown) {
            next.release();
        } else {
            table.emplace(channel, next);
        }
    }
    // Last: a destroy notification may come back into the messenger.
    previous.release();
}

gboolean fl_binary_messenger_send_response(FlBinaryMessenger* self, FlBinaryMessengerResponseHandle* response_handle,
                                           GBytes* response, GError** error) {
    g_return_val_if_fail(FL_IS_BINARY_MESSENGER(self), FALSE);
    g_return_val_if_fail(FL_IS_BINARY_MESSENGER_RESPONSE_HANDLE(response_handle), FALSE);
    if (!claim(response_handle)) {
        g_set_error_literal(error, FL_BINARY_MESSENGER_ERROR, FL_BINARY_MESSENGER_ERROR_ALREADY_RESPONDED,
                            "A response was already sent for this message");
        return FALSE;
    }
    postReply(response_handle, holdBytes(response));
    return TRUE;
}

void fl_binary_messenger_send_on_channel(FlBinaryMessenger* self, const gchar* channel, GBytes* message,
                                         GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
    g_return_if_fail(FL_IS_BINARY_MESSENGER(self));
    g_return_if_fail(channel != nullptr);
    std::shared_ptr<PendingReply> reply;
    if (callback) reply = std::make_shared<PendingReply>(self, cancellable, callback, user_data);
    std::shared_ptr<Core> core = *self->core;
    int target = 1 - self->side;
    // The reply moves into the task, as in postReply: the sender may be a worker.
    core->post([core, target, name = std::string(channel), bytes = holdBytes(message), reply = std::move(reply)] {
        core->deliver(target, name, bytes, reply);
    });
}

GBytes* fl_binary_messenger_send_on_channel_finish(FlBinaryMessenger* self, GAsyncResult* result, GError** error) {
    g_return_val_if_fail(FL_IS_BINARY_MESSENGER(self), nullptr);
    return engine::detail::finishReply(result, reinterpret_cast<gpointer>(fl_binary_messenger_send_on_channel), error);
}

void fl_binary_messenger_shutdown(FlBinaryMessenger* self) {
    g_return_if_fail(FL_IS_BINARY_MESSENGER(self));
    Core& core = **self->core;
    core.shutDown = true;
    for (auto& table : core.handlers) releaseAll(table);
}

namespace engine::detail {

void postToMessenger(FlBinaryMessenger* messenger, std::function<void()> task) {
    (*messenger->core)->post(std::move(task));
}

void unrefOnMessengerThread(FlBinaryMessenger* messenger, gpointer object) {
    const auto& core = *messenger->core;
    if (core->onOwnerThread()) {
        g_object_unref(object);
    } else {
        core->post([object] { g_object_unref(object); });
    }
}

}  // namespace engine::detail
