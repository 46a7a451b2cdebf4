#include "app/widgets/viewer_host/tests/host_test_support.h"
#include "app/widgets/viewer_host/viewer_page_host.h"
#include "engine/async/clock.h"
#include "testing/loop.h"
#include "vondi_common/utils/asset_path.h"
#include "vondi_common/utils/errors.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using host_testing::CapturedLog;
using host_testing::freePorts;
using host_testing::HeldPort;
using quillory::ViewerPageHost;
using testing_support::failureText;
using testing_support::pumpUntil;
using testing_support::runUntilComplete;

std::string origin(uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

void writeFile(const std::string& path, const std::string& text) {
    ASSERT_TRUE(g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr)) << path;
}

// An asset root with the folder "pages" and, beside it, files no request may reach.
class AssetRoot {
public:
    AssetRoot() {
        g_autofree char* dir = g_dir_make_tmp("viewer-host-XXXXXX", nullptr);
        root_ = dir;
        previous_ = vondi::assetRoot();
        vondi::setAssetRoot(root_);
        g_mkdir_with_parents((root_ + "/pages/sub").c_str(), 0700);
        writeFile(root_ + "/pages/index.html", "<p>index</p>");
        writeFile(root_ + "/pages/sub/index.html", "<p>sub</p>");
        writeFile(root_ + "/pages/sub/a.js", "let a = 1;");
        writeFile(root_ + "/pages/a b.css", "p{}");
        writeFile(root_ + "/pages/data.json", "{}");
        writeFile(root_ + "/pages/shape.svg", "<svg/>");
        writeFile(root_ + "/pages/page.mjs", "export {};");
        writeFile(root_ + "/pages/font.woff2", "w");
        writeFile(root_ + "/pages/image.png", "p");
        writeFile(root_ + "/pages/notes.unknownext", "?");
        writeFile(root_ + "/x", "outside");
        symlink((root_ + "/x").c_str(), (root_ + "/pages/link").c_str());
    }
    ~AssetRoot() {
        vondi::setAssetRoot(previous_);
        for (const char* file : {"pages/index.html", "pages/sub/index.html", "pages/sub/a.js", "pages/a b.css",
                                 "pages/data.json", "pages/shape.svg", "pages/page.mjs", "pages/font.woff2",
                                 "pages/image.png", "pages/notes.unknownext", "pages/link", "x"}) {
            g_remove((root_ + "/" + file).c_str());
        }
        g_rmdir((root_ + "/pages/sub").c_str());
        g_rmdir((root_ + "/pages").c_str());
        g_rmdir(root_.c_str());
    }
    const std::string& root() const { return root_; }

private:
    std::string root_;
    std::string previous_;
};

struct RawReply {
    int status = 0;
    std::string headers;
    std::string body;
};

// One request written as is (no client tidies its path), answered while the loop runs.
RawReply request(uint16_t port, const std::string& method, const std::string& path) {
    RawReply reply;
    std::atomic<bool> done = false;
    std::thread client([&] {
        g_autoptr(GSocketClient) socketClient = g_socket_client_new();
        g_autoptr(GSocketConnection) connection =
            g_socket_client_connect_to_host(socketClient, "127.0.0.1", port, nullptr, nullptr);
        if (connection) {
            const std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                     (method == "POST" ? "Content-Length: 0\r\n" : "") + "\r\n";
            GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
            g_output_stream_write_all(out, text.data(), text.size(), nullptr, nullptr, nullptr);
            GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
            std::string all;
            char buffer[4096];
            gssize read;
            while ((read = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0) all.append(buffer, read);
            const auto end = all.find("\r\n\r\n");
            if (all.size() > 12) reply.status = std::stoi(all.substr(9, 3));
            if (end != std::string::npos) {
                reply.headers = all.substr(0, end);
                reply.body = all.substr(end + 4);
            }
        }
        done = true;
    });
    pumpUntil([&] { return done.load(); });
    client.join();
    return reply;
}

TEST(ViewerPageHostTest, TakesTheFirstFreePortAndTheSecondFolderTheNext) {
    AssetRoot root;
    auto ports = freePorts(3);
    HeldPort taken(ports[0]);
    ASSERT_TRUE(taken.bound());
    auto host = std::make_shared<ViewerPageHost>(ports);
    EXPECT_EQ(runUntilComplete(host->origin("pages")), origin(ports[1]));
    EXPECT_EQ(runUntilComplete(host->origin("pages/sub")), origin(ports[2]));
    EXPECT_EQ(runUntilComplete(quillory::resolveViewerPageUrl(host, "pages")), origin(ports[1]) + "/index.html");
}

// As after a restart: the last run's server closed its connections, which linger in TIME_WAIT.
TEST(ViewerPageHostTest, APortWhoseLastConnectionsAreStillClosingIsFree) {
    AssetRoot root;
    auto ports = freePorts(2);
    auto earlier = std::make_shared<ViewerPageHost>(ports);
    ASSERT_EQ(runUntilComplete(earlier->origin("pages")), origin(ports[0]));
    ASSERT_EQ(request(ports[0], "GET", "/").body, "<p>index</p>");
    earlier.reset();
    auto host = std::make_shared<ViewerPageHost>(ports);
    EXPECT_EQ(runUntilComplete(host->origin("pages")), origin(ports[0]));
    EXPECT_EQ(request(ports[0], "GET", "/").body, "<p>index</p>");
}

TEST(ViewerPageHostTest, NoFreePortFailsWithTheFolderAndThePortsAndStaysFailed) {
    AssetRoot root;
    auto ports = freePorts(6);
    std::vector<std::unique_ptr<HeldPort>> held;
    for (uint16_t port : ports) held.push_back(std::make_unique<HeldPort>(port));
    int starts = 0;
    auto host = std::make_shared<ViewerPageHost>(ports, [&](const std::string&, uint16_t) {
        ++starts;
        return engine::makeReadyFuture();
    });
    std::string expected = "no free loopback port for pages (tried ";
    for (size_t i = 0; i < ports.size(); ++i) expected += (i ? ", " : "") + std::to_string(ports[i]);
    expected += ")";
    auto first = host->origin("pages");
    EXPECT_EQ(failureText(first), expected);
    EXPECT_THROW(first.value(), vondi::StateError);
    // Free now, but the start is not made again.
    held.clear();
    EXPECT_EQ(failureText(host->origin("pages")), expected);
    EXPECT_EQ(starts, 0);
}

TEST(ViewerPageHostTest, CallersOfOneFolderShareOneStartAlsoWhileItRuns) {
    auto ports = freePorts(2);
    int starts = 0;
    engine::Completer<void> started;
    auto host = std::make_shared<ViewerPageHost>(ports, [&](const std::string&, uint16_t) {
        ++starts;
        return started.future();
    });
    auto first = host->origin("pages");
    auto second = host->origin("pages");
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(first.isDone());
    started.complete();
    EXPECT_EQ(runUntilComplete(first), origin(ports[0]));
    EXPECT_EQ(runUntilComplete(second), origin(ports[0]));
    EXPECT_EQ(runUntilComplete(host->origin("pages")), origin(ports[0]));
    EXPECT_EQ(starts, 1);
}

TEST(ViewerPageHostTest, AFailedStartFailsEveryLaterRequestWithoutTryingAgain) {
    CapturedLog log;
    auto ports = freePorts(2);
    std::vector<uint16_t> tried;
    auto host = std::make_shared<ViewerPageHost>(ports, [&](const std::string&, uint16_t port) {
        tried.push_back(port);
        return engine::makeErrorFuture<void>(std::runtime_error("address in use"));
    });
    const std::string first = failureText(host->origin("pages"));
    EXPECT_EQ(tried, ports);
    EXPECT_EQ(failureText(host->origin("pages")), first);
    EXPECT_EQ(tried, ports);
    // A port lost after its check: the warning, and the next port at once.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "ViewerPageHost: asset server for pages did not start on port " + std::to_string(ports[0]),
                                  "ViewerPageHost: asset server for pages did not start on port " + std::to_string(ports[1])}));
}

TEST(ViewerPageHostTest, AStartThatNeverCompletesIsGivenUpAfterTenSeconds) {
    CapturedLog log;
    engine::ScopedVirtualClock clock;
    auto ports = freePorts(2);
    engine::Completer<void> never;
    auto host = std::make_shared<ViewerPageHost>(ports, [&](const std::string&, uint16_t port) {
        return port == ports[0] ? never.future() : engine::makeReadyFuture();
    });
    auto started = host->origin("pages");
    testing_support::pumpUntilIdle();
    clock->advance(std::chrono::milliseconds(9999));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(started.isDone());
    EXPECT_TRUE(log.messages().empty());
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(runUntilComplete(started), origin(ports[1]));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"ViewerPageHost: asset server for pages did not start on port " +
                                                       std::to_string(ports[0])});
}

TEST(ViewerPageHostTest, ServesOnlyTheFoldersFilesToGetAndHead) {
    AssetRoot root;
    auto host = std::make_shared<ViewerPageHost>(freePorts(1));
    runUntilComplete(host->origin("pages"));
    const uint16_t port = host->listening().at("pages");
    struct Case {
        std::string method, path;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"GET", "/", 200, "<p>index</p>"},
        {"GET", "/sub/", 200, "<p>sub</p>"},
        {"GET", "/sub/a.js", 200, "let a = 1;"},
        {"GET", "/a%20b.css", 200, "p{}"},
        {"HEAD", "/sub/a.js", 200, ""},
        {"GET", "/missing.js", 404, ""},
        {"GET", "/../x", 404, ""},
        {"GET", "/%2e%2e/x", 404, ""},
        {"GET", "/a/../../x", 404, ""},
        {"GET", "/a%2fb", 404, ""},
        {"GET", "/sub%2fa.js", 404, ""},
        {"GET", "/sub%2Fa.js", 404, ""},
        {"GET", "/a%2520b.css", 404, ""},
        {"GET", "/a%5Cb", 404, ""},
        {"GET", "/%00", 404, ""},
        {"GET", "/link", 404, ""},
        {"GET", "/sub", 404, ""},
        {"POST", "/", 405, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        const RawReply reply = request(port, c.method, c.path);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.body.find("outside"), std::string::npos);
    }
}

TEST(ViewerPageHostTest, ContentTypesFollowTheExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"index.html", "text/html; charset=utf-8"},   {"sub/a.js", "text/javascript; charset=utf-8"},
        {"page.mjs", "text/javascript; charset=utf-8"}, {"a b.CSS", "text/css; charset=utf-8"},
        {"data.json", "application/json"},             {"shape.svg", "image/svg+xml"},
        {"image.png", "image/png"},                    {"font.woff2", "font/woff2"},
        {"photo.jpg", "image/jpeg"},                   {"notes.unknownext", "text/html; charset=utf-8"},
        {"README", "text/html; charset=utf-8"},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(quillory::viewerAssetContentType(name), type) << name;
}

TEST(ViewerPageHostTest, RequestPathsMapInsideTheFolderOrToNothing) {
    AssetRoot root;
    const std::string pages = root.root() + "/pages/";
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"", pages + "index.html"},        {"/", pages + "index.html"},   {"/sub/", pages + "sub/index.html"},
        {"/a%20b.css", pages + "a b.css"}, {"/..x", pages + "..x"},      {"/../x", std::nullopt},
        {"/%2e%2e/x", std::nullopt},       {"/a/../../x", std::nullopt}, {"/a/..", std::nullopt},
        {"/a%2fb", std::nullopt},          {"/a%2Fb", std::nullopt},     {"/a%5Cb", std::nullopt},
        {"/a\\b", std::nullopt},           {"/%00", std::nullopt},       {"/%zz", std::nullopt},
    };
    for (const auto& [path, file] : cases) EXPECT_EQ(quillory::viewerAssetFile("pages", path), file) << path;
}

}  // namespace
