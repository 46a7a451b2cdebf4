// The 3D model pane on the real web view plug-in, over a recording page of our
// own: what the page is opened with, the origins it may reach, and a pick it
// posts arriving as the pane's selection.
#include "app/screens/assessments/tender/widgets/twin_model_pane.h"

#include "app/screens/assessments/tender/widgets/tests/twin_model_fixture.h"
#include "app/widgets/twin_viewer/tests/recording_viewer_page.h"
#include "app/widgets/twin_viewer/twin_model_view.h"
#include "plugins/web_view/client/web_view.h"
#include "plugins/web_view/web_view_plugin.h"
#include "testing/plugin_host.h"
#include "app/widgets/cad_viewer/viewer_page_view.h"
#include "vondi_common/session/session_container.h"

#include <chrono>
#include <optional>
#include <string>

using namespace quillory;
using namespace quillory::twin_model_testing;

namespace {

// Bounds each wait on the real page, which loads and runs scripts in real time.
constexpr std::chrono::seconds kPageLimit{60};

// Runs the pane with the real web view client inside a plug-in host window. The base fixture is
// set up first, then its fake platform and its container are replaced, the new container pointing
// the viewer at the recording page.
class TwinModelPageTest : public TwinModelTest {
protected:
    // A server of its own, which gives the viewer page a different origin from the backend and the
    // object store.
    testing_support::FakeBackend pageHost;
    std::optional<testing_support::PluginHost> host;
    std::shared_ptr<web_view::MethodChannelWebView> client;
    GtkWidget* box = nullptr;

    void SetUp() override {
        TwinModelTest::SetUp();
        if (IsSkipped()) return;
        pageHost.on("GET", "/index.html",
                    Reply::text(200, viewer_testing::kRecordingPage, "text/html; charset=utf-8"));
        host.emplace();
        gtk_window_resize(host->window(), 1000, 700);
        box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(host->view()), box);
        host->registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
        host->show();
        client = std::make_shared<web_view::MethodChannelWebView>(host->messenger(), host->view());
        web_view::WebViewPlatform::setInstance(client);
        // The run again, its viewer page the recording one.
        scope.reset();
        // The scope listens on the old container, so it is released before the run ends. The page
        // address has to be overridden before the new container is built, and the new scope comes
        // last because it refers to that container.
        endRun();
        auto options = vondi::sessionContainerOptions();
        options.overrides.push_back(twinViewerPageUrlProvider.overrideWithValue(
            engine::makeReadyFuture(pageHost.baseUrl() + "/index.html")));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        signIn(account("cognito-ann", "ann@example.com"));
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    void TearDown() override {
        // The pane goes first, while its web view client and host still exist, and the loop then
        // handles what its destruction left pending. The client is released before the host, whose
        // messenger and view it was built on.
        if (pane) gtk_widget_destroy(GTK_WIDGET(pane->gobj()));
        pane = nullptr;
        testing_support::pumpUntilIdle();
        web_view::WebViewPlatform::setInstance(web);
        client.reset();
        host.reset();
        TwinModelTest::TearDown();
    }

    TwinModelPane* openOnPage() {
        pane = Gtk::manage(new TwinModelPane(scope->ref(), {"a1", false, {}}));
        // Packed into the plug-in host's window rather than the one open() uses, because the
        // client places web views in that host's view. Nothing is waited for here.
        gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(pane->gobj()), TRUE, TRUE, 0);
        pane->show();
        return pane;
    }
    std::optional<int64_t> pageId() {
        auto* view = dynamic_cast<ViewerPageView*>(pane->view());
        // Empty until the pane has a page view and that view has its web view id.
        return view ? view->webViewId() : std::nullopt;
    }
    std::string eval(const std::string& script) {
        // Needs a page id, which is dereferenced unchecked, so callers wait for pageId() first.
        return testing_support::runUntilComplete(client->evaluateJavascript(*pageId(), script), kPageLimit)
            .value_or("null");
    }
    // The configuration of the page's last opening with a credential, once there is one.
    Json openedWithCredential() {
        // Starts as JSON null, which doubles as the answer when the limit passes without a match.
        Json config;
        testing_support::pumpUntil(
            [&] {
                if (!pageId()) return false;
                for (const Json& call : Json::parse(eval("JSON.stringify(window.calls || [])"))) {
                    if (call.at(0).get<std::string>() != "open" || call.size() < 2) continue;
                    // An opening with an empty authorization is passed over. The loop doesn't stop
                    // at a match, so a later opening replaces an earlier one.
                    if (!call.at(1).value("authorization", "").empty()) config = call.at(1);
                }
                return !config.is_null();
            },
            kPageLimit);
        return config;
    }
};

TEST_F(TwinModelPageTest, ThePageIsOpenedWithTheBearerValueReachesOnlyItsOriginsAndItsPickSelects) {
    openOnPage();
    const Json config = openedWithCredential();
    ASSERT_FALSE(config.is_null()) << "the page was never opened with a credential";
    const std::string authorization = config.value("authorization", "");
    ASSERT_EQ(authorization.rfind("Bearer ", 0), 0u) << config.dump();
    EXPECT_TRUE(issued(authorization.substr(7)));
    EXPECT_EQ(config.value("manifestUrl", ""), backend.baseUrl() + "/go-api/assessments/a1/twin/manifest");
    EXPECT_FALSE(loggedContaining(authorization.substr(7)));

    // The REST origin is reachable, the object store's is not.
    backend.on("GET", "/probe", Reply::text(200, "ok"));
    // The store would answer the probe, so an empty log there means the request never arrived, not
    // that the route was absent.
    store.on("GET", "/probe", Reply::text(200, "ok"));
    // With no-cors the requests go out without needing CORS headers from either server. The catch
    // swallows the refused one, and the closing 1 gives the script a plain result instead of a
    // promise.
    eval("fetch('" + backend.baseUrl() + "/probe', {mode: 'no-cors'}).catch(function () {}); "
         "fetch('" + store.baseUrl() + "/probe', {mode: 'no-cors'}).catch(function () {}); 1");
    EXPECT_TRUE(testing_support::pumpUntil([&] { return !backend.requestsTo("GET", "/probe").empty(); }, kPageLimit));
    // The backend's probe has shown that the script ran. The extra half second gives a request to
    // the store time to turn up before its log is checked.
    testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(store.requestsTo("GET", "/probe").empty());

    // A pick the page posts, with its link's fields, selects the element's line item.
    eval("window.webkit.messageHandlers.twinViewerEvent.postMessage({type: 'twin-viewer-select', guid: 'g1', "
         "name: 'Wall 3', markId: 'mA', lineItemIds: ['li-1'], fileId: 'f1', page: 3}); 1");
    EXPECT_TRUE(testing_support::pumpUntil([&] { return pane->selection().has_value(); }, kPageLimit));
    // Stops the test if the wait timed out, as the lines below dereference the selection.
    ASSERT_TRUE(pane->selection());
    EXPECT_EQ(pane->selection()->guid, "g1");
    EXPECT_EQ(pane->selection()->markId, std::optional<std::string>("mA"));
    EXPECT_EQ(selected(), std::optional<std::string>("li-1"));
    EXPECT_EQ(highlight().elementGuid, std::optional<std::string>("g1"));
}

}  // namespace
