/*
 * Serves asset folders over loopback HTTP and hands out the address of each. A page request asks
 * origin for the folder's future, which start fulfils by trying the ports in order until
 * startServer listens on one. From then on libsoup calls Server::handle for each request, which
 * maps the path to a file by its text, confines the resolved file to the folder and replies with
 * its bytes and type. The host owns the servers, so they stop when it is destroyed.
 */
#include "app/widgets/viewer_host/viewer_page_host.h"

#include "engine/async/timer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/asset_path.h"
#include "vondi_common/utils/errors.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

// Bounds one attempt on one port, not the whole search: six ports that all hang take about 60
// seconds. The built-in server listens without suspending, so the limit matters to a supplied
// starter.
constexpr auto kStartLimit = std::chrono::seconds(10);

std::string lowerExtension(std::string_view fileName) {
    // The directory part is cut off first, so a dot in a folder name is not taken for an
    // extension: "v1.2/LICENSE" gives none, "lib/App.JS" gives "js".
    const auto slash = fileName.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(base.substr(dot + 1));
    for (char& c : extension) c = g_ascii_tolower(c);
    return extension;
}

// Resolves symbolic links and ".." against the file system, so a path that does not exist gives
// none.
std::optional<std::string> realPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string out(resolved);
    free(resolved);
    return out;
}

// Whether a server socket binds on 127.0.0.1:port. Failing to make a socket at
// all is no answer about the port, and fails the start. Bound as the server
// binds, so connections of an earlier run still closing (TIME_WAIT) leave the
// port free, while a listening socket still holds it.
bool loopbackPortFree(uint16_t port) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GSocket) socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
    if (socket == nullptr) throw std::runtime_error(std::string("cannot make a socket: ") + error->message);
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, port);
    const bool bound = g_socket_bind(socket, address, TRUE, nullptr);
    // The probe must let go of the port before startServer binds it.
    g_socket_close(socket, nullptr);
    return bound;
}

std::string portList(const std::vector<uint16_t>& ports) {
    std::string out;
    for (uint16_t port : ports) {
        if (!out.empty()) out += ", ";
        out += std::to_string(port);
    }
    return out;
}

}  // namespace

std::vector<uint16_t> defaultViewerPagePorts() { return {47821, 47822, 47823, 47824, 47825, 47826}; }

// Maps the text of a path without touching the disk: "/" becomes "index.html", "/lib/" becomes
// "lib/index.html" and "/a%20b.js" becomes "a b.js".
std::optional<std::string> viewerAssetFile(std::string_view folder, std::string_view requestPath) {
    std::string path(requestPath);
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty() || path.back() == '/') path += "index.html";
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return std::nullopt;
    // An encoded "/" or NUL, or a broken escape, gives no text.
    g_autofree char* decoded = g_uri_unescape_segment(path.data(), path.data() + path.size(), "/");
    if (decoded == nullptr) return std::nullopt;
    const std::string name(decoded);
    // Checked again after decoding, since "%5C" becomes a backslash only now.
    if (name.find('\\') != std::string::npos) return std::nullopt;
    size_t begin = 0;
    // Whole segments of the decoded name are compared, so "a/../b" and "%2e%2e/b" are refused
    // while "a..b" and "..." pass. The last segment has no slash after it; min then ends it at the
    // name's size, and begin moves past the size to stop the loop.
    while (begin <= name.size()) {
        const size_t end = std::min(name.find('/', begin), name.size());
        if (name.compare(begin, end - begin, "..") == 0 && end - begin == 2) return std::nullopt;
        begin = end + 1;
    }
    return vondi::assetPath(std::string(folder) + "/" + name);
}

// The table is asked first, so these types do not depend on the system's MIME database. That
// database is consulted by name alone for other extensions, and a name without an extension or
// with an uncertain guess falls back to HTML.
std::string viewerAssetContentType(std::string_view fileName) {
    static const std::map<std::string, std::string, std::less<>> known = {
        {"html", "text/html; charset=utf-8"},  {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"}, {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},          {"svg", "image/svg+xml"},
        {"png", "image/png"},                  {"woff2", "font/woff2"},
    };
    const std::string extension = lowerExtension(fileName);
    if (auto found = known.find(extension); found != known.end()) return found->second;
    if (!extension.empty()) {
        gboolean uncertain = FALSE;
        const std::string name(fileName);
        g_autofree char* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
        g_autofree char* mime = type ? g_content_type_get_mime_type(type) : nullptr;
        if (mime && !uncertain) return mime;
    }
    return "text/html; charset=utf-8";
}

namespace {

// The checked file's bytes, g_malloc'd for the caller to own; null when refused or unreadable.
gchar* takeViewerAsset(std::string_view folder, std::string_view requestPath, gsize* length) {
    const auto file = viewerAssetFile(folder, requestPath);
    if (!file) return nullptr;
    const auto root = realPath(vondi::assetPath(folder));
    const auto resolved = realPath(*file);
    // The slash added to root makes the prefix end at a folder boundary: with root "/data/cad",
    // "/data/cad-old/a.js" is refused. Both sides are resolved first, so a link inside the folder
    // that points outside fails here too.
    if (!root || !resolved || resolved->compare(0, root->size() + 1, *root + "/") != 0) return nullptr;
    // Tested before reading, because opening something like a named pipe could block.
    if (!g_file_test(resolved->c_str(), G_FILE_TEST_IS_REGULAR)) return nullptr;
    gchar* bytes = nullptr;
    // An empty file still gives a non-null buffer with length 0, so null is left to mean refused
    // or unreadable.
    if (!g_file_get_contents(resolved->c_str(), &bytes, length, nullptr)) return nullptr;
    return bytes;
}

}  // namespace

std::optional<std::string> readViewerAsset(std::string_view folder, std::string_view requestPath) {
    gsize length = 0;
    g_autofree gchar* bytes = takeViewerAsset(folder, requestPath, &length);
    if (!bytes) return std::nullopt;
    // Built with the length, since images and fonts may hold NUL bytes.
    return std::string(bytes, length);
}

// One folder's libsoup server. Its own address is registered as the handler's data, so it must
// stay at one place in memory; servers_ therefore holds it by pointer, and copying is deleted.
struct ViewerPageHost::Server {
    // Raw paths: the handler decodes the path once itself, so an encoded "/"
    // or a doubly encoded one is still seen for what it is.
    explicit Server(std::string folder)
        : folder(std::move(folder)), soup(soup_server_new("raw-paths", TRUE, nullptr)) {
        // A null path registers the handler for every request path.
        soup_server_add_handler(soup, nullptr, &Server::handle, this, nullptr);
    }
    ~Server() {
        // Disconnecting first stops listening and closes the connections, so no later request
        // reaches the handler with a dangling pointer.
        soup_server_disconnect(soup);
        g_object_unref(soup);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        auto& server = *static_cast<Server*>(data);
        const char* method = soup_server_message_get_method(message);
        if (method == nullptr || (g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0)) {
            soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
            return;
        }
        gsize length = 0;
        // A plain pointer rather than g_autofree, because the response takes ownership below and
        // frees it with g_free.
        gchar* bytes = takeViewerAsset(server.folder, path ? path : "", &length);
        if (!bytes) {
            soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
            return;
        }
        // The type comes from the mapped file, not the raw path, so "/" is typed by the extension
        // of index.html.
        const std::string type = viewerAssetContentType(*viewerAssetFile(server.folder, path));
        soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
        // The body takes the bytes as read: no copy of the file for the reply.
        soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_TAKE, bytes, length);
    }

    std::string folder;
    SoupServer* soup;
    uint16_t port = 0;
};

ViewerPageHost::ViewerPageHost(std::vector<uint16_t> ports, ViewerAssetServerStarter starter)
    : ports_(std::move(ports)), starter_(std::move(starter)) {}

// Defined here, where Server is complete, as destroying the unique_ptrs in servers_ requires.
ViewerPageHost::~ViewerPageHost() = default;

std::shared_ptr<ViewerPageHost> ViewerPageHost::shared() {
    static const auto host = std::make_shared<ViewerPageHost>();
    return host;
}

// Stores the future rather than the finished address, so a caller arriving during the start waits
// on the same one. Nothing suspends between the lookup and the emplace.
engine::Future<std::string> ViewerPageHost::origin(const std::string& folder) {
    if (auto found = origins_.find(folder); found != origins_.end()) return found->second;
    auto started = start(folder);
    origins_.emplace(folder, started);
    return started;
}

// Stays empty when a starter was supplied, since only the built-in path adds to servers_.
std::map<std::string, uint16_t> ViewerPageHost::listening() const {
    std::map<std::string, uint16_t> out;
    for (const auto& server : servers_) out[server->folder] = server->port;
    return out;
}

engine::Future<void> ViewerPageHost::startServer(const std::string& folder, uint16_t port) {
    if (starter_) return starter_(folder, port);
    auto server = std::make_unique<Server>(folder);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, port);
    // On failure the error travels in the returned future, and the local unique_ptr destroys the
    // server that never listened.
    if (!soup_server_listen(server->soup, address, static_cast<SoupServerListenOptions>(0), &error)) {
        return engine::makeErrorFuture<void>(std::runtime_error(error->message));
    }
    server->port = port;
    servers_.push_back(std::move(server));
    return engine::makeReadyFuture();
}

engine::Future<std::string> ViewerPageHost::start(std::string folder) {
    for (uint16_t port : ports_) {
        // A port already in use is passed over without a warning or a start attempt.
        if (!loopbackPortFree(port)) continue;
        try {
            co_await engine::withTimeout(kStartLimit,
                                         [this, &folder, port](engine::AbortSignal) { return startServer(folder, port); });
            co_return "http://127.0.0.1:" + std::to_string(port);
        } catch (const std::exception&) {
            // Lost to another program after the check, or slow: the next port at once.
        }
        vondi::logWarning("ViewerPageHost: asset server for " + folder + " did not start on port " +
                          std::to_string(port));
    }
    // Reached when each port was taken or failed, and also when the port list is empty.
    throw vondi::StateError("no free loopback port for " + folder + " (tried " + portList(ports_) + ")");
}

// Holding the host by shared_ptr keeps it alive while this coroutine waits for the start, which
// works on the host's members.
engine::Future<std::string> resolveViewerPageUrl(std::shared_ptr<ViewerPageHost> host, std::string folder) {
    const std::string origin = co_await host->origin(folder);
    co_return origin + "/index.html";
}

engine::Future<std::string> resolveViewerPageUrl(const std::string& folder) {
    return resolveViewerPageUrl(ViewerPageHost::shared(), folder);
}

}  // namespace quillory
