#pragma once

// The viewer pages (data/assets/cad, data/assets/twin) served over loopback
// HTTP, so their scripts run from an http origin the web view can scope: one
// server per asset folder on 127.0.0.1, started on the first request and kept
// for the run.

#include "engine/async/future.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

inline constexpr const char* kTwinViewerAssets = "assets/twin";
inline constexpr const char* kCadViewerAssets = "assets/cad";

// The ports tried in order; a second folder finds the first's port taken.
std::vector<uint16_t> defaultViewerPagePorts();

// The file a request path names under folder (its asset path), or none when
// the request must be answered as missing: a ".." segment, a backslash, a NUL
// or an encoded "/", or bad percent-encoding. Only the text is checked here;
// the caller still confines the resolved file to the folder.
std::optional<std::string> viewerAssetFile(std::string_view folder, std::string_view requestPath);

// The content type served for a file name.
std::string viewerAssetContentType(std::string_view fileName);

// The bytes served for a request path: none when the file is missing, outside
// the folder once links are resolved, or no regular file.
std::optional<std::string> readViewerAsset(std::string_view folder, std::string_view requestPath);

// Starts a server for folder on 127.0.0.1:port; fails when it cannot listen.
using ViewerAssetServerStarter = std::function<engine::Future<void>(const std::string& folder, uint16_t port)>;

class ViewerPageHost : public std::enable_shared_from_this<ViewerPageHost> {
public:
    // No starter: real servers, kept by the host.
    explicit ViewerPageHost(std::vector<uint16_t> ports = defaultViewerPagePorts(),
                            ViewerAssetServerStarter starter = {});
    ~ViewerPageHost();
    ViewerPageHost(const ViewerPageHost&) = delete;
    ViewerPageHost& operator=(const ViewerPageHost&) = delete;

    // The run's host.
    static std::shared_ptr<ViewerPageHost> shared();

    // "http://127.0.0.1:<port>" of folder's server. Every caller shares one
    // start, also while it runs; a failed start stays failed for the run.
    engine::Future<std::string> origin(const std::string& folder);

    // The ports whose servers this host started, by folder.
    std::map<std::string, uint16_t> listening() const;

private:
    engine::Future<std::string> start(std::string folder);
    engine::Future<void> startServer(const std::string& folder, uint16_t port);

    struct Server;
    std::vector<uint16_t> ports_;
    ViewerAssetServerStarter starter_;
    std::map<std::string, engine::Future<std::string>> origins_;
    std::vector<std::unique_ptr<Server>> servers_;
};

// The page's address: folder's origin with the path "/index.html".
engine::Future<std::string> resolveViewerPageUrl(const std::string& folder);
// The same on a given host.
engine::Future<std::string> resolveViewerPageUrl(std::shared_ptr<ViewerPageHost> host, std::string folder);

}  // namespace quillory
