#include "engine/embedding/method_channel.h"

#include "engine/embedding/fl_method_response.h"

namespace engine {

namespace {

FlBinaryMessenger* defaultMessenger = nullptr;

std::string describe(const std::string& code, const std::optional<std::string>& message) {
    return "PlatformException(" + code + ", " + message.value_or("null") + ")";
}

struct PendingCall {
    Completer<Value> completer;
    std::shared_ptr<FlMethodCodec> codec;
    std::string channel;
    std::string method;
};

void onReply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    GError* error = nullptr;
    GBytes* reply = fl_binary_messenger_send_on_channel_finish(FL_BINARY_MESSENGER(source), result, &error);
    FlMethodResponse* response = reply ? fl_method_codec_decode_response(call->codec.get(), reply, &error) : nullptr;
    if (reply) g_bytes_unref(reply);
    if (response == nullptr) {
        std::string text = "Bad reply to " + call->method + " on channel " + call->channel + ": " + error->message;
        g_error_free(error);
        call->completer.completeError(std::runtime_error(text));
        return;
    }
    try {
        Value value = detail::unwrapResponse(response, call->channel, call->method);
        g_object_unref(response);
        call->completer.complete(std::move(value));
    } catch (...) {
        g_object_unref(response);
        call->completer.completeError(std::current_exception());
    }
}

}  // namespace

PlatformException::PlatformException(std::string code, std::optional<std::string> message, Value details)
    : std::runtime_error(describe(code, message)),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

void setDefaultBinaryMessenger(FlBinaryMessenger* messenger) {
    if (messenger) g_object_ref(messenger);
    if (defaultMessenger) g_object_unref(defaultMessenger);
    defaultMessenger = messenger;
}

FlBinaryMessenger* defaultBinaryMessenger() { return defaultMessenger; }

namespace detail {

std::shared_ptr<FlBinaryMessenger> resolveMessenger(FlBinaryMessenger* messenger) {
    if (messenger == nullptr) messenger = defaultMessenger;
    if (messenger == nullptr) throw std::logic_error("no binary messenger: the application entry sets the default one");
    return {FL_BINARY_MESSENGER(g_object_ref(messenger)), g_object_unref};
}

std::shared_ptr<FlMethodCodec> standardMethodCodec() {
    return {FL_METHOD_CODEC(fl_standard_method_codec_new()), g_object_unref};
}

Value unwrapResponse(FlMethodResponse* response, const std::string& channel, const std::string& method) {
    if (FL_IS_METHOD_SUCCESS_RESPONSE(response)) {
        return Value::borrow(fl_method_success_response_get_result(FL_METHOD_SUCCESS_RESPONSE(response)));
    }
    if (FL_IS_METHOD_ERROR_RESPONSE(response)) {
        auto* e = FL_METHOD_ERROR_RESPONSE(response);
        const char* message = fl_method_error_response_get_message(e);
        throw PlatformException(fl_method_error_response_get_code(e),
                                message ? std::optional<std::string>(message) : std::nullopt,
                                Value::borrow(fl_method_error_response_get_details(e)));
    }
    throw MissingPluginException("No implementation found for method " + method + " on channel " + channel);
}

}  // namespace detail

MethodChannel::MethodChannel(std::string name, FlBinaryMessenger* messenger)
    : name_(std::move(name)), messenger_(detail::resolveMessenger(messenger)), codec_(detail::standardMethodCodec()) {}

Future<Value> MethodChannel::invokeMethod(const std::string& method, const Value& arguments) const {
    auto call = std::make_unique<PendingCall>(PendingCall{{}, codec_, name_, method});
    Future<Value> future = call->completer.future();
    GError* error = nullptr;
    GBytes* message = fl_method_codec_encode_method_call(codec_.get(), method.c_str(), arguments.get(), &error);
    if (message == nullptr) {
        std::string text = "Cannot encode the arguments of " + method + " on channel " + name_ + ": " + error->message;
        g_error_free(error);
        call->completer.completeError(std::invalid_argument(text));
        return future;
    }
    fl_binary_messenger_send_on_channel(messenger_.get(), name_.c_str(), message, nullptr, onReply, call.release());
    g_bytes_unref(message);
    return future;
}

}  // namespace engine
