#pragma once

// A signed-in run with a window holding the toast and dialog layers, a
// loopback REST service that signs object addresses and a second origin
// standing for the object store.

#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/drawing_sheets.h"
#include "testing/loop.h"
#include "testing/range_reply.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillory::navigator_testing {

using testing_support::FakeBackend;
using vondi::Json;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;

class RailTest : public vondi::session_testing::SessionTest {
protected:
    FakeBackend store;
    // Object key -> bytes the store serves.
    std::map<std::string, std::string> blobs;
    // How long the store takes to answer (virtual time).
    engine::Duration blobDelay{0};
    std::unique_ptr<Gtk::Window> window;
    engine::ui::OverlayLayer* dialogs = nullptr;
    Gtk::Box* holder = nullptr;
    std::unique_ptr<engine::ListenerScope> scope;

    void SetUp() override {
        SessionTest::SetUp();
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        auto settings = vondi::Config::deploymentSettings();
        settings.prodBucket = "test-bucket";
        vondi::Config::setDeploymentSettings(settings);
        vondi::signedUrlCache().clear();
        vondi::FileCacheService::resetForTesting();
        knowUser("u-ann", "ann@example.com");
        signIn(account("cognito-ann", "ann@example.com"));
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            return Reply::json(200, Json{{"url", store.baseUrl() + "/blob/" + key + "?X-Amz-Signature=s"},
                                         {"expiresIn", 3600}});
        });
        store.on("GET", "/blob/:key", [this](const LoggedRequest& request) {
            const std::string key = request.path.substr(std::string("/blob/").size());
            auto found = blobs.find(key);
            if (found == blobs.end()) return Reply::text(404, "missing");
            return testing_support::rangeReply(request, found->second).after(blobDelay);
        });
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    void TearDown() override {
        closeWindow();
        scope.reset();
        vondi::FileCacheService::resetForTesting();
        vondi::signedUrlCache().clear();
        SessionTest::TearDown();
    }

    void closeWindow() {
        window.reset();
        holder = nullptr;
        dialogs = nullptr;
        testing_support::pumpUntilIdle();
    }

    // A window width x height holding child under the toast and dialog layers.
    void showInWindow(Gtk::Widget& child, int width, int height) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        auto* toasts = Gtk::make_managed<engine::ui::ToastLayer>();
        toasts->setMaxVisible(3);  // as the application shows them
        dialogs = Gtk::make_managed<engine::ui::OverlayLayer>();
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        holder->pack_start(child, false, false);
        dialogs->setContent(*holder);
        toasts->setContent(*dialogs);
        window->add(*toasts);
        window->show_all();
    }

    static std::shared_ptr<vondi::AssessmentFile> fileWith(const std::string& id, std::optional<std::string> name,
                                                           const std::string& key,
                                                           std::optional<std::string> contentType = std::nullopt) {
        vondi::S3Object object(id + "-object", "test-bucket", key);
        object.contentType = std::move(contentType);
        return std::make_shared<vondi::AssessmentFile>(id, std::move(name), object);
    }

    // Moves virtual time on by step until done holds (at most limit in all).
    bool advanceUntil(const std::function<bool()>& done, engine::Duration step = std::chrono::milliseconds(100),
                      engine::Duration limit = std::chrono::seconds(30)) {
        for (engine::Duration passed{0}; passed <= limit; passed += step) {
            // Untracked real work (a page read over loopback) still gets its 50 ms.
            testing_support::pumpUntil([&] { return done() || testing_support::loopIsQuiet(); },
                                       std::chrono::milliseconds(50));
            // A quiet loop can still owe a frame (the frame clock ticks in real time, and a virtual list
            // builds its rows there): a millisecond a step lets it come within the limit.
            if (!done()) testing_support::pumpUntil(done, std::chrono::milliseconds(1));
            if (done()) return true;
            clock->advance(step);
        }
        return done();
    }

    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    bool shows(std::string_view name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->get_mapped();
    }
    std::string textOf(std::string_view name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : std::string("<none>");
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        if (!window) return out;
        for (Gtk::Widget* widget : testing_support::findAllByName(*window, "toast-text")) {
            if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out.push_back(label->get_text());
        }
        return out;
    }
    bool loggedContaining(const std::string& text) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.dump().find(text) != std::string::npos) return true;
        }
        return false;
    }
};

}  // namespace quillory::navigator_testing
