#pragma once

// The three handlers of one assessment screen, as the screen makes them, in a
// window whose toast and dialog layers are the shell's, against a loopback
// backend on the virtual clock. The backend serves one assessment ("a1")
// with its photos, damage items and line-item tree; writes answer from
// scripts the tests set.

#include "app/screens/assessments/handlers/damage_item_handler.h"
#include "app/screens/assessments/handlers/dialog_handler.h"
#include "app/screens/assessments/handlers/line_item_handler.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace handlers_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// The sign-in state set by hand.
class ScriptedSession : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override { co_return vondi::UserPtr(); }
    void signInAs(vondi::UserPtr user) { setData(std::move(user)); }
};

// The screen the handlers belong to.
class TestScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit TestScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) {
        set_name("assessment_screen");
        auto* label = Gtk::manage(new Gtk::Label("Assessment"));
        pack_start(*label, true, true);
    }
};

inline Json listOf(const std::vector<Json>& items) {
    Json out = Json::array();
    for (const Json& one : items) out.push_back(one);
    return out;
}

class HandlersTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;

    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toastLayer = nullptr;
    engine::ui::OverlayLayer* overlay = nullptr;
    TestScreen* screen = nullptr;

    std::shared_ptr<quillory::DialogHandler> dialogs;
    std::shared_ptr<quillory::LineItemHandler> lineItems;
    std::shared_ptr<quillory::DamageItemHandler> damageItems;

    // Photos of "a1" in order; damage items by photo id; the tree's top-level items.
    std::vector<Json> photos{Json::object({{"id", "p1"}, {"name", "Kitchen wall"}})};
    std::map<std::string, std::vector<Json>> damage;
    std::vector<Json> tree;
    // Replace the normal tree and damage-list replies when set.
    std::optional<Reply> treeReply;
    std::optional<Reply> damageReply;
    // The current reply of each scripted route ("METHOD pattern").
    std::map<std::string, Reply> scripted;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        serve();

        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("handler-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(
                              std::make_shared<vondi::HttpClientWrapper>(token, token)),
                          vondi::authControllerProvider.overrideWith([this] { return session; })}});
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);

        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        toastLayer->setMaxVisible(20);
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        toastLayer->setContent(*overlay);
        screen = Gtk::manage(new TestScreen(root->ref()));
        overlay->setContent(*screen);
        window->add(*toastLayer);
        window->show_all();
        testing_support::pumpUntilIdle();

        const auto context = quillory::WidgetHandle::ofView(*screen, screen->scopes());
        const engine::Ref ref = screen->scopes().ref();
        dialogs = std::make_shared<quillory::DialogHandler>(context, ref, "a1");
        lineItems = std::make_shared<quillory::LineItemHandler>(context, ref, dialogs, "a1");
        damageItems = std::make_shared<quillory::DamageItemHandler>(context, ref, dialogs, "a1");
        // The screen watches its controller and tree.
        keep.push_back(container->listen(quillory::assessmentDetailControllerProvider("a1"), [](const auto&) {}));
        keep.push_back(container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {}));
    }

    void TearDown() override {
        if (!window) return;
        dialogs.reset();
        lineItems.reset();
        damageItems.reset();
        window.reset();
        testing_support::pumpUntilIdle();
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::Config::resetForTesting();
    }

    void serve() {
        backend.on("GET", "/go-api/assessments/:id",
                   [](const LoggedRequest& r) { return Reply::json(200, Json::object({{"id", r.params.at("id")}})); });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"images", listOf(photos)}, {"files", Json::array()}}));
        });
        backend.on("GET", "/go-api/assessments/:id/damage-items", [this](const LoggedRequest& r) {
            if (damageReply) return *damageReply;
            return Reply::json(200, Json::object({{"damageItems", listOf(damage[r.queryValue("imageId").value_or("")])}}));
        });
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", [this](const LoggedRequest&) {
            if (treeReply) return *treeReply;
            return Reply::json(200, Json::object({{"allItems", listOf(tree)}}));
        });
        backend.on("GET", "/go-api/assessment-images/:id/image-measurement-results", Reply::json(200, Json::array()));
        backend.on("GET", "/go-api/agent/sessions/by-assessment/:id/stream",
                   Reply::json(404, Json::object({{"error", "no stream here"}})));
    }

    // Answers method and pattern with reply from now on (replacing an earlier script).
    void script(const std::string& method, const std::string& pattern, Reply reply) {
        const std::string key = method + " " + pattern;
        if (!scripted.count(key)) {
            backend.on(method, pattern, [this, key](const LoggedRequest&) { return scripted.at(key); });
        }
        scripted.insert_or_assign(key, std::move(reply));
    }

    // --- the screen's state ---

    std::shared_ptr<quillory::AssessmentDetailController> controller() {
        return container->read(quillory::assessmentDetailControllerProvider("a1").notifier());
    }
    const quillory::AssessmentDetailState& state() {
        return container->read(quillory::assessmentDetailControllerProvider("a1"));
    }
    // Loads "a1", which selects its first photo.
    void load() {
        settle(controller()->loadAssessment(std::make_shared<vondi::Assessment>("a1")));
        ASSERT_TRUE(state().selectedImage) << state().error.value_or("no photo selected");
    }
    // The tree's item with that id, as the shared tree holds it.
    vondi::LineItemPtr treeItem(const std::string& id) {
        const auto& value = container->read(quillory::assessmentLineItemsProvider("a1"));
        if (!value.hasValue()) return nullptr;
        for (const auto& item : value.value().allItems) {
            if (item->id == id) return item;
        }
        return nullptr;
    }
    int lineItemsVersion() { return container->read(quillory::lineItemsVersionProvider); }

    // --- waiting ---

    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    bool pumpUntil(const std::function<bool()>& done) { return testing_support::pumpUntil(done); }
    bool waitForHeld(std::size_t count = 1) {
        return pumpUntil([&] { return backend.pendingCount() >= count; });
    }

    // --- what the user sees ---

    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(*window, name); }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : std::string("<no " + name + ">");
    }
    void tap(const std::string& name) {
        auto* widget = find(name);
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
    }
    std::vector<std::string> loadingTitles() {
        std::vector<std::string> out;
        for (auto* card : testing_support::findAllByName(*window, "loading_dialog")) {
            auto* title = dynamic_cast<Gtk::Label*>(testing_support::findByName(*card, "loading_dialog_title"));
            auto* message = dynamic_cast<Gtk::Label*>(testing_support::findByName(*card, "loading_dialog_message"));
            out.push_back(std::string(title->get_text()) + " | " + std::string(message->get_text()));
        }
        return out;
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*toastLayer, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
    // The screen goes as a page leaving the stack would: its scopes end, its
    // dialogs close, and the handlers it held are let go.
    void closeScreen() {
        delete screen;
        screen = nullptr;
        dialogs.reset();
        lineItems.reset();
        damageItems.reset();
        testing_support::pumpUntilIdle();
    }

    // --- what the backend saw ---

    std::vector<LoggedRequest> sent(const std::string& method, const std::string& path) const {
        return backend.requestsTo(method, path);
    }
    std::size_t count(const std::string& method, const std::string& path) const { return sent(method, path).size(); }
    bool loggedError(const std::string& text) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("level", "") == "error" && record.value("message", "").find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

inline vondi::LineItemPtr lineItem(const Json& json) { return vondi::LineItem::fromJson(json); }
inline vondi::DamageItemPtr damageItem(const Json& json) { return vondi::DamageItem::fromJson(json); }

}  // namespace handlers_testing
