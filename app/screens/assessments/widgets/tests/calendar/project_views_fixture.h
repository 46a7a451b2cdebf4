#pragma once

// A provider container against a loopback backend on the virtual clock, with
// the backend as the REST origin and one signed-in user scope.

#include "engine/async/clock.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <vector>

namespace project_views_testing {

class ProjectViewsTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;

    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
    }
    void TearDown() override {
        root.reset();
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        vondi::Config::resetForTesting();
    }

    void makeContainer(std::vector<engine::Override> extra = {}) {
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t")); };
        std::vector<engine::Override> overrides{
            vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))};
        for (auto& o : extra) overrides.push_back(std::move(o));
        container = std::make_shared<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = std::move(overrides)});
        container->setUserScope("u1");
        root = std::make_unique<engine::ListenerScope>(*container);
    }

    // Retries of failed requests wait on the virtual clock. Time moves only
    // while the loop has nothing ready: a reply still on its way under load
    // must not meet its request's timeout first.
    bool until(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (testing_support::pumpUntil(done, std::chrono::milliseconds(20))) return true;
            if (!testing_support::loopHasReadyWork()) clock->advance(std::chrono::seconds(1));
        }
        return done();
    }
};

// A view to hold the views under test, with the container's Ref.
class Host : public engine::ui::View<Gtk::Box> {
public:
    explicit Host(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) {}
    using View::ref;
};

// A window with a dialog layer over the host.
class ProjectWidgetsTest : public ProjectViewsTest {
protected:
    std::unique_ptr<Gtk::Window> window;
    engine::ui::OverlayLayer* layer = nullptr;
    Host* host = nullptr;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        ProjectViewsTest::SetUp();
    }
    void TearDown() override {
        window.reset();
        testing_support::pumpUntilIdle();
        ProjectViewsTest::TearDown();
    }
    // content: managed, packed into the host (or, when null, the host alone).
    void open(int width, int height, Gtk::Widget* content = nullptr) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        host = Gtk::manage(new Host(root->ref()));
        if (content) host->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
        layer->setContent(*host);
        window->add(*layer);
        window->show_all();
        testing_support::pumpUntil([&] { return host->get_allocated_width() == width; });
        testing_support::pumpUntilIdle();
    }
    void resize(int width, int height) {
        window->resize(width, height);
        testing_support::pumpUntil([&] { return host->get_allocated_width() == width; });
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(*window, name); }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label && label->is_visible() ? std::string(label->get_text()) : "<none>";
    }
    bool waitFor(const std::string& name) {
        return until([&] { return find(name) != nullptr; });
    }
};

}  // namespace project_views_testing
