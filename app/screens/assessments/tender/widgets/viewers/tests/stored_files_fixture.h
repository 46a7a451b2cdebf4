#pragma once

// A loopback backend that signs read addresses for stored objects and serves
// their bytes, with the logging service recorded, for the viewer tests.

#include "engine/async/clock.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/media_samples.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/widgets/files/shared_s3_image_cache.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <map>
#include <memory>
#include <string>

namespace viewer_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;

class StoredFiles : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* root = nullptr;
    // The bytes under each key, the signing delay per key, keys whose signing fails.
    std::map<std::string, std::string> objects;
    std::map<std::string, engine::Duration> signingDelay;

    void SetUp() override {
        testing_support::useLoopbackRest(backend);
        vondi::signedUrlCache().clear();
        vondi::FileCacheService::resetForTesting();
        vondi::SharedS3ImageCache::clearForTesting();
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = vondi::Json::parse(request.body).value("key", "");
            if (key == "broken") return Reply::json(500, vondi::Json::object({{"message", "signing failed"}}));
            Reply reply = Reply::json(
                200, vondi::Json{{"url", backend.baseUrl() + "/blob/" + key + "?X-Amz-Signature=secret-sig"},
                                 {"expiresIn", 3600}});
            if (signingDelay.count(key)) reply.after(signingDelay[key]);
            return reply;
        });
        backend.on("GET", "/blob/*", [this](const LoggedRequest& request) {
            const std::string key = request.path.substr(6);
            auto it = objects.find(key);
            if (it == objects.end()) return Reply::text(404, "missing");
            return Reply::text(200, it->second, "application/octet-stream");
        });
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 700);
        root = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        window->add(*root);
        window->show_all();
    }
    void TearDown() override {
        window.reset();
        testing_support::pumpUntilIdle();
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::FileCacheService::resetForTesting();
        vondi::signedUrlCache().clear();
        vondi::SharedS3ImageCache::clearForTesting();
        testing_support::clearLoopbackRest();
    }
    std::size_t blobGets(const std::string& key) const {
        std::size_t n = 0;
        for (const auto& r : backend.requests()) {
            if (r.method == "GET" && r.path.rfind("/blob/" + key, 0) == 0) ++n;
        }
        return n;
    }
    // The first record from index `from` on whose message starts with prefix.
    const vondi::Json* logged(const std::string& prefix, std::size_t from = 0) const {
        const auto& all = logs->bufferedRecords();
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i].value("message", "").rfind(prefix, 0) == 0) return &all[i];
        }
        return nullptr;
    }
    // No log record mentions a signed address.
    bool logsHoldNoAddress() const {
        for (const vondi::Json& record : logs->bufferedRecords()) {
            const std::string text = record.dump();
            if (text.find("secret-sig") != std::string::npos || text.find("/blob/") != std::string::npos) return false;
        }
        return true;
    }
};

}  // namespace viewer_testing
