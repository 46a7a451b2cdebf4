/*
 * Presents a plug-in's events as a stream by tying a stream controller to one messenger channel.
 * The controller's listen and cancel hooks register or remove the message handler and send the
 * matching method call; incoming messages are decoded and added to the controller as values or
 * errors. All of this state sits in a shared Link, which the callbacks reach only through weak
 * pointers, so neither the messenger nor a pending reply keeps it alive. An empty message from the
 * plug-in closes the stream, and the next request for a stream then installs a new controller.
 */
#include "engine/embedding/event_channel.h"

#include "engine/async/uncaught.h"

namespace engine {

struct EventChannel::Link : std::enable_shared_from_this<Link> {
    std::string name;
    std::shared_ptr<FlBinaryMessenger> messenger;
    std::shared_ptr<FlMethodCodec> codec;
    Value arguments;
    StreamController<Value> controller;
    // True from registering onEvent until the last cancellation or the plug-in's end of stream. It
    // decides whether the destructor still has to send "cancel" and whether a late failure may go
    // to the stream.
    bool listening = false;

    Link(std::string name, std::shared_ptr<FlBinaryMessenger> messenger)
        : name(std::move(name)), messenger(std::move(messenger)), codec(detail::standardMethodCodec()) {}

    // Weak pointers to this object have already expired here, so "cancel" goes out without a
    // listener and its failures reach the uncaught-error hook.
    ~Link() {
        if (listening) {
            unregister();
            send("cancel", {});
        }
    }

    // Cannot be done in the constructor: weak_from_this() is empty until the shared_ptr owns the
    // object. It must run again whenever the controller is replaced, as the hooks belong to the
    // controller.
    void hookController() {
        std::weak_ptr<Link> weak = weak_from_this();
        controller.setOnListen([weak] {
            if (auto link = weak.lock()) link->startListening();
        });
        controller.setOnCancel([weak] {
            if (auto link = weak.lock()) link->stopListening();
        });
    }

    void startListening() {
        // Registered before "listen" is sent, so the plug-in's first event already finds a
        // handler. The registration owns the heap-allocated weak pointer and deletes it when it is
        // replaced or removed.
        fl_binary_messenger_set_message_handler_on_channel(
            messenger.get(), name.c_str(), onEvent, new std::weak_ptr<Link>(weak_from_this()),
            [](gpointer p) { delete static_cast<std::weak_ptr<Link>*>(p); });
        listening = true;
        send("listen", weak_from_this());
    }

    void stopListening() {
        // Once the plug-in has ended the stream this is already false, so a cancellation after
        // that sends nothing.
        if (!listening) return;
        listening = false;
        unregister();
        send("cancel", {});
    }

    void unregister() {
        fl_binary_messenger_set_message_handler_on_channel(messenger.get(), name.c_str(), nullptr, nullptr, nullptr);
    }

    // With a listener, failures of the call reach the stream; without, they
    // go to the uncaught-error hook.
    void send(const char* method, std::weak_ptr<Link> listener) {
        GError* error = nullptr;
        GBytes* message = fl_method_codec_encode_method_call(codec.get(), method, arguments.get(), &error);
        if (message == nullptr) {
            std::string text = std::string("Cannot encode ") + method + " on event channel " + name + ": " +
                               error->message;
            g_error_free(error);
            auto failure = std::make_exception_ptr(std::invalid_argument(text));
            if (auto link = listener.lock()) {
                link->controller.addError(failure);
            } else {
                reportUncaughtError(failure, {}, ErrorOrigin::platform);
            }
            return;
        }
        // Carries its own copies of the names and the codec, so the reply can be handled after the
        // Link is gone. onReply takes ownership and frees it.
        auto* pending = new Pending{std::move(listener), codec, name, method};
        fl_binary_messenger_send_on_channel(messenger.get(), name.c_str(), message, nullptr, onReply, pending);
        // Drops only this function's reference; the messenger holds its own until delivery.
        g_bytes_unref(message);
    }

    struct Pending {
        std::weak_ptr<Link> listener;
        std::shared_ptr<FlMethodCodec> codec;
        std::string channel;
        std::string method;
    };

    static void onReply(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        GBytes* reply = fl_binary_messenger_send_on_channel_finish(FL_BINARY_MESSENGER(source), result, &error);
        // Either step may fail and fill error, so a null response covers both a failed send and an
        // undecodable reply.
        FlMethodResponse* response = reply ? fl_method_codec_decode_response(pending->codec.get(), reply, &error)
                                           : nullptr;
        if (reply) g_bytes_unref(reply);
        std::exception_ptr failure;
        if (response == nullptr) {
            failure = std::make_exception_ptr(std::runtime_error("Bad reply to " + pending->method +
                                                                 " on event channel " + pending->channel + ": " +
                                                                 error->message));
            g_error_free(error);
        } else {
            try {
                // Called only for what it throws; the value of a successful reply is dropped.
                detail::unwrapResponse(response, pending->channel, pending->method);
            } catch (const MissingPluginException&) {
                // Nothing serves the channel any more (the view went first): nothing to cancel.
                if (pending->method != "cancel") failure = std::current_exception();
            } catch (...) {
                failure = std::current_exception();
            }
            g_object_unref(response);
        }
        if (!failure) return;
        auto link = pending->listener.lock();
        // A "listen" refused after the last listener cancelled has no stream to go to, so it is
        // reported as uncaught instead.
        if (link && link->listening) {
            link->controller.addError(failure);
        } else {
            reportUncaughtError(failure, {}, ErrorOrigin::platform);
        }
    }

    static void onEvent(FlBinaryMessenger* messenger, const gchar*, GBytes* message,
                        FlBinaryMessengerResponseHandle* handle, gpointer data) {
        // Answered first, so a failure below still counts as handled for the sender.
        fl_binary_messenger_send_response(messenger, handle, nullptr, nullptr);
        try {
            deliverEvent(message, data);
        } catch (...) {
            reportUncaughtError(std::current_exception(), captureStackText(), ErrorOrigin::platform);
        }
    }

    static void deliverEvent(GBytes* message, gpointer data) {
        // The strong reference must be taken first: unregister() below deletes what data points
        // to. It also keeps the Link alive if a listener destroys the channel while an event is
        // being delivered.
        auto link = static_cast<std::weak_ptr<Link>*>(data)->lock();
        if (!link) return;
        if (g_bytes_get_size(message) == 0) {
            // The plug-in ended the stream; it expects no "cancel".
            link->listening = false;
            link->unregister();
            link->controller.close();
            return;
        }
        GError* error = nullptr;
        FlMethodResponse* response = fl_method_codec_decode_response(link->codec.get(), message, &error);
        if (response == nullptr) {
            std::string text = "Bad event on channel " + link->name + ": " + error->message;
            g_error_free(error);
            // A malformed event becomes a stream error and leaves the subscription running, as
            // does an error envelope below.
            link->controller.addError(std::make_exception_ptr(std::runtime_error(text)));
            return;
        }
        try {
            link->controller.add(detail::unwrapResponse(response, link->name, "event"));
        } catch (...) {
            link->controller.addError(std::current_exception());
        }
        g_object_unref(response);
    }
};

EventChannel::EventChannel(std::string name, FlBinaryMessenger* messenger)
    : link_(std::make_shared<Link>(std::move(name), detail::resolveMessenger(messenger))) {
    link_->hookController();
}

// Releasing the Link does the work: its destructor unregisters and sends "cancel" if still
// listening.
EventChannel::~EventChannel() = default;

const std::string& EventChannel::name() const { return link_->name; }

Stream<Value> EventChannel::receiveBroadcastStream(const Value& arguments) {
    // Read when a call is encoded, not here: new arguments do not affect a "listen" already sent,
    // but the next "listen" or "cancel" carries them.
    link_->arguments = arguments;
    // While the controller is open, repeated calls share it, and so share one "listen" on the
    // plug-in's side.
    if (link_->controller.isClosed()) {
        link_->controller = StreamController<Value>();
        link_->hookController();
    }
    return link_->controller.stream();
}

}  // namespace engine
