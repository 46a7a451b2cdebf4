#include "vondi_common/identity/hosted_sign_in.h"

#include "engine/async/abort.h"
#include "vondi_common/identity/callback_request.h"
#include "vondi_common/identity/identity_crypto.h"
#include "vondi_common/identity/identity_client.h"

#include <gio/gio.h>

#include <map>

namespace vondi::identity {

PkcePair makePkcePair() {
    PkcePair out;
    out.verifier = base64UrlEncode(secureRandomBytes(32));
    out.challenge = pkceChallengeOf(out.verifier);
    return out;
}

std::string pkceChallengeOf(const std::string& verifier) { return base64UrlEncode(sha256(verifier)); }

std::string makeOAuthState() { return base64UrlEncode(secureRandomBytes(32)); }

std::string hostedPageProviderName(std::string_view socialProvider) {
    std::string name;
    for (char c : socialProvider) name.push_back(static_cast<char>(g_ascii_tolower(c)));
    if (name == "google") return "Google";
    if (name == "apple" || name == "sign_in_with_apple") return "SignInWithApple";
    if (name == "facebook") return "Facebook";
    if (name == "amazon" || name == "login_with_amazon") return "LoginWithAmazon";
    return {};
}

namespace {

// Plain pages: no scripts, nothing fetched.
std::string plainPage(int status, const std::string& reason, const std::string& text) {
    const std::string body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quillory</title></head><body><p>" +
                             text + "</p></body></html>";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Security-Policy: default-src 'none'\r\n"
           "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

struct LoopbackCallbackListener::Impl : std::enable_shared_from_this<LoopbackCallbackListener::Impl> {
    struct Connection {
        GSocketConnection* socket = nullptr;
        GCancellable* cancellable = nullptr;
        std::string received;
        char buffer[2048];
    };

    GSocketService* service = nullptr;
    std::uint16_t port = 0;
    std::string boundHost;
    std::string expectedState;
    engine::Completer<std::string> completer;
    std::map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::uint64_t nextId = 1;
    bool open = false;

    ~Impl() { shutDown(); }

    void shutDown() {
        if (service) {
            g_socket_service_stop(service);
            g_socket_listener_close(G_SOCKET_LISTENER(service));
            g_signal_handlers_disconnect_by_data(service, this);
            g_object_unref(service);
            service = nullptr;
        }
        open = false;
        auto pending = std::move(connections);
        connections.clear();
        for (auto& [id, c] : pending) finishConnection(*c);
    }

    static void finishConnection(Connection& c) {
        if (c.cancellable) {
            g_cancellable_cancel(c.cancellable);
            g_object_unref(c.cancellable);
            c.cancellable = nullptr;
        }
        if (c.socket) {
            g_io_stream_close(G_IO_STREAM(c.socket), nullptr, nullptr);
            g_object_unref(c.socket);
            c.socket = nullptr;
        }
    }

    void accept(GSocketConnection* socket) {
        const std::uint64_t id = nextId++;
        auto c = std::make_unique<Connection>();
        c->socket = G_SOCKET_CONNECTION(g_object_ref(socket));
        c->cancellable = g_cancellable_new();
        connections.emplace(id, std::move(c));
        readMore(id);
    }

    struct ReadContext {
        std::weak_ptr<Impl> impl;
        std::uint64_t id;
    };

    void readMore(std::uint64_t id) {
        auto found = connections.find(id);
        if (found == connections.end()) return;
        Connection& c = *found->second;
        GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(c.socket));
        g_input_stream_read_async(
            in, c.buffer, sizeof(c.buffer), G_PRIORITY_DEFAULT, c.cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<ReadContext> context(static_cast<ReadContext*>(data));
                GError* error = nullptr;
                const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
                auto self = context->impl.lock();
                if (error) g_error_free(error);
                if (!self) return;
                self->onRead(context->id, n);
            },
            new ReadContext{weak_from_this(), id});
    }

    void drop(std::uint64_t id) {
        auto found = connections.find(id);
        if (found == connections.end()) return;
        auto c = std::move(found->second);
        connections.erase(found);
        finishConnection(*c);
    }

    void respondAndDrop(std::uint64_t id, std::string response) {
        auto found = connections.find(id);
        if (found == connections.end()) return;
        auto c = std::move(found->second);
        connections.erase(found);
        GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(c->socket));
        // A page of a few hundred bytes to a loopback peer: written at once.
        g_output_stream_write_all(out, response.data(), response.size(), nullptr, nullptr, nullptr);
        finishConnection(*c);
    }

    void onRead(std::uint64_t id, gssize n) {
        auto found = connections.find(id);
        if (found == connections.end()) return;
        if (n <= 0) {
            drop(id);
            return;
        }
        Connection& c = *found->second;
        c.received.append(c.buffer, static_cast<std::size_t>(n));
        const CallbackParseResult parsed = parseCallbackRequest(c.received);
        switch (parsed.status) {
            case CallbackParse::incomplete:
                readMore(id);
                return;
            case CallbackParse::invalid:
                respondAndDrop(id, plainPage(400, "Bad Request", "This request is not a sign-in callback."));
                return;
            case CallbackParse::complete:
                break;
        }
        const CallbackRequest& request = parsed.request;
        if (request.method != "GET" || request.path != "/auth/callback") {
            respondAndDrop(id, plainPage(404, "Not Found", "Nothing here."));
            return;
        }
        const auto state = request.queryValue("state");
        if (!state || *state != expectedState || completer.isCompleted()) {
            respondAndDrop(id, plainPage(400, "Bad Request", "This sign-in link is not valid."));
            return;
        }
        if (auto error = request.queryValue("error")) {
            respondAndDrop(id, plainPage(200, "OK", "Sign-in was not completed. You can close this window."));
            auto description = request.queryValue("error_description");
            completer.completeError(IdentityException(*error, description.value_or("The sign-in was not completed")));
            shutDown();
            return;
        }
        const auto code = request.queryValue("code");
        if (!code || code->empty()) {
            respondAndDrop(id, plainPage(400, "Bad Request", "This sign-in link is not valid."));
            return;
        }
        respondAndDrop(id, plainPage(200, "OK", "Sign-in complete. You can close this window and return to Quillory."));
        completer.complete(*code);
        shutDown();
    }
};

LoopbackCallbackListener::LoopbackCallbackListener() : impl_(std::make_shared<Impl>()) {}

LoopbackCallbackListener::~LoopbackCallbackListener() { close(); }

std::shared_ptr<LoopbackCallbackListener> LoopbackCallbackListener::start(std::uint16_t port, std::string expectedState) {
    std::shared_ptr<LoopbackCallbackListener> listener(new LoopbackCallbackListener());
    auto& impl = *listener->impl_;
    impl.expectedState = std::move(expectedState);
    impl.service = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, port);
    g_object_unref(loopback);
    GSocketAddress* effective = nullptr;
    GError* error = nullptr;
    const bool bound = g_socket_listener_add_address(G_SOCKET_LISTENER(impl.service), address, G_SOCKET_TYPE_STREAM,
                                                     G_SOCKET_PROTOCOL_TCP, nullptr, &effective, &error);
    g_object_unref(address);
    if (!bound) {
        std::string message = error && error->message ? error->message : "cannot listen";
        if (error) g_error_free(error);
        g_object_unref(impl.service);
        impl.service = nullptr;
        throw IdentityException("CallbackListenerError", "The sign-in callback cannot be received: " + message);
    }
    impl.port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
    gchar* host = g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(effective)));
    impl.boundHost = host;
    g_free(host);
    g_object_unref(effective);
    g_signal_connect(impl.service, "incoming",
                     G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer data) -> gboolean {
                         static_cast<Impl*>(data)->accept(connection);
                         return TRUE;
                     }),
                     &impl);
    g_socket_service_start(impl.service);
    impl.open = true;
    return listener;
}

std::uint16_t LoopbackCallbackListener::port() const { return impl_->port; }

std::string LoopbackCallbackListener::boundAddress() const { return impl_->boundHost; }

bool LoopbackCallbackListener::isOpen() const { return impl_->open; }

engine::Future<std::string> LoopbackCallbackListener::code() const { return impl_->completer.future(); }

void LoopbackCallbackListener::close(std::string reason) {
    if (!impl_->completer.isCompleted()) {
        impl_->completer.completeError(engine::AbortedError(reason));
        impl_->completer.future().ignoreError();  // nobody may be waiting any more
    }
    impl_->shutDown();
}

}  // namespace vondi::identity
