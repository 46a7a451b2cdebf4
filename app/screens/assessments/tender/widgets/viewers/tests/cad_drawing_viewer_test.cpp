// The CAD viewer's configuration, badges and failures.
#include "app/screens/assessments/tender/widgets/viewers/cad_drawing_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "app/services/api/drawing_file_clients.h"
#include "app/widgets/cad_viewer/cad_drawing_view.h"
#include "app/widgets/cad_viewer/tests/viewer_test_support.h"
#include "engine/state/scopes.h"
#include "testing/demo_session.h"
#include "testing/jwt_text.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"

#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;

namespace {

TEST(CadConfig, KeysInOrderSheetsLayersAndTheme) {
    CadDrawing drawing;
    drawing.id = "d1";
    drawing.name = "Ground floor";
    drawing.dxfPath = "/drawings/d1.dxf";
    drawing.dxfBytes = 1234;
    // Has only a page and a name. The optional fields left unset must be missing from the
    // configuration, not present as nulls.
    CadDrawingSheet bare;
    bare.page = 1;
    bare.name = "Model";
    // Starts as a copy of bare, then replaces the page and name and fills in the optional fields.
    CadDrawingSheet paper = bare;
    paper.page = 2;
    paper.name = "A1";
    paper.paperWidthMm = 841;
    paper.paperHeightMm = 594;
    paper.scaleDenominator = 100;
    paper.frozenLayers = {"hidden"};
    drawing.sheets = {bare, paper};
    drawing.layers = {{.name = "walls", .entityCount = 5, .plots = true, .colorIndex = 7, .locked = false}};
    auto theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::cupertino, 1);
    // The leading byte 0x33 is not fully opaque, yet the theme's bg below must be #0a0b0c: the
    // colour text keeps the last three bytes and drops the first.
    theme.colorScheme.surface = 0x330A0B0Cu;
    const vondi::Json config = cadDrawingConfig(drawing, "Bearer t", 1, cadPalette(theme));
    std::vector<std::string> keys;
    // Collected by iteration and compared as a vector, so the order of the keys counts as well as
    // their presence.
    for (const auto& [key, value] : config.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "dxfUrl", "dxfBytes", "authorization", "initialSheet", "sheets",
                                              "layers", "theme"}));
    EXPECT_EQ(config["initialSheet"].get<std::int64_t>(), 1);
    EXPECT_FALSE(config["sheets"][0].contains("paperWidthMm"));
    EXPECT_FALSE(config["sheets"][0].contains("scaleDenominator"));
    EXPECT_FALSE(config["sheets"][0].contains("frozenLayers"));
    EXPECT_TRUE(config["sheets"][1].contains("frozenLayers"));
    EXPECT_EQ(config["theme"].value("bg", ""), "#0a0b0c");
    EXPECT_EQ(config["layers"][0].value("name", ""), "walls");
    EXPECT_EQ(cadColorHex(0xFF0A0B0Cu), "#0a0b0c");
    // A drawing without sheets must still produce a configuration, even though the initial sheet
    // asked for is 1.
    CadDrawing empty;
    EXPECT_TRUE(cadDrawingConfig(empty, "", 1, cadPalette(theme))["sheets"].empty());
}

TEST(CadConfig, Badges) {
    // Without a key the file has no stored object, which leaves its name, plan.dwg, as the only
    // source of an extension.
    const auto file = [](std::optional<std::string> key) {
        return vondi::AssessmentFile("f1", "plan.dwg",
                                     key ? std::optional<vondi::S3Object>(vondi::S3Object("s", "b", *key)) : std::nullopt);
    };
    // The key's extension wins over the name's and is lowered: PLAN.DXF gives dxf although the
    // file is called plan.dwg. The next two cases fall back to the name, one for a key without an
    // extension and one for no key.
    EXPECT_EQ(cadExtension(file("k/PLAN.DXF")), "dxf");
    EXPECT_EQ(cadExtension(file("sha256/abc")), "dwg");
    EXPECT_EQ(cadExtension(file(std::nullopt)), "dwg");
}

// Runs the viewer against a fake web view platform. describe() sets the server's answer for a
// file, open() shows it, and pageOf() takes its page to the loaded state. From there a test uses
// web to post page events and to read the scripts the page was given.
class CadViewer : public viewer_testing::StoredFiles {
protected:
    std::shared_ptr<viewer_testing::FakeWebView> web = std::make_shared<viewer_testing::FakeWebView>();
    // Owned by the fixture, not managed by root: open() deletes the earlier viewer and TearDown()
    // the last one.
    Gtk::Widget* shown = nullptr;

    void SetUp() override {
        StoredFiles::SetUp();
        // The platform instance is global, so the fake has to be in place before a viewer creates
        // its web view.
        web_view::WebViewPlatform::setInstance(web);
    }
    void TearDown() override {
        // The viewer goes first, while the base fixture it was opened in still stands. The
        // platform then gets a fresh fake, so pages and scripts recorded here do not reach a later
        // test.
        if (shown) delete std::exchange(shown, nullptr);
        StoredFiles::TearDown();
        web_view::WebViewPlatform::setInstance(std::make_shared<viewer_testing::FakeWebView>());
    }
    // The description of file id: its sheets' names, its DXF on the REST base.
    void describe(const std::string& id, std::vector<std::string> sheets, engine::Duration delay = {},
                  bool fails = false) {
        vondi::Json list = vondi::Json::array();
        // Pages count from 1 while the loop counts from 0, so the first name becomes page 1.
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            list.push_back(vondi::Json::object({{"page", static_cast<std::int64_t>(i + 1)}, {"name", sheets[i]},
                                                {"centerX", 0}, {"centerY", 0}, {"viewWidth", 10}, {"viewHeight", 10}}));
        }
        // Captures copies, because the handler answers requests long after describe() has returned
        // and its arguments are gone.
        backend.on("GET", "/go-api/assessment-files/" + id + "/cad-drawing", [=](const viewer_testing::LoggedRequest&) {
            viewer_testing::Reply reply =
                fails ? viewer_testing::Reply::json(500, vondi::Json::object({{"message", "convert failed"}}))
                      : viewer_testing::Reply::json(200, vondi::Json::object({{"id", "cad-" + id},
                                                                                {"name", "Drawing " + id},
                                                                                {"dxfPath", "/assessment-files/" + id + "/dxf"},
                                                                                {"dxfBytes", 900},
                                                                                {"sheets", list}}));
            // Applies to the failing reply too, which lets a test have an error arrive late.
            if (delay.count() > 0) reply.after(delay);
            return reply;
        });
    }
    // The id runs through the name, the object id and the key, so files with different ids share
    // none of them.
    static std::shared_ptr<vondi::AssessmentFile> drawingFile(const std::string& id) {
        return std::make_shared<vondi::AssessmentFile>(id, id + ".dxf", vondi::S3Object("s-" + id, "b", "k/" + id + ".dxf"));
    }
    CadDrawingViewer& open(engine::Ref ref, CadDrawingViewerInputs inputs) {
        // Deleting the old viewer also takes it out of root. A reference returned by an earlier
        // open() is dead from here on.
        if (shown) delete shown;
        auto* viewer = new CadDrawingViewer(std::move(ref), std::move(inputs));
        shown = viewer;
        root->pack_start(*viewer, true, true);
        viewer->show();
        return *viewer;
    }
    bool wait(const std::function<bool()>& done) {
        return pumpUntil([&] {
            // The clock moves before the condition is tested, so even a condition that already
            // holds costs 100 ms of virtual time.
            clock->advance(std::chrono::milliseconds(100));
            return done();
        });
    }
    // The web view the viewer's drawing view made, once its page has loaded.
    std::optional<int64_t> pageOf(CadDrawingViewer& viewer) {
        // The view, its web view id and the started load come one after another, so all three are
        // awaited before the load is reported as finished. The loaded list belongs to the whole
        // fixture: a test that opens several viewers must clear it in between.
        if (!wait([&] { return viewer.drawingView() && viewer.drawingView()->webViewId() && !web->loaded.empty(); })) {
            return std::nullopt;
        }
        const int64_t id = *viewer.drawingView()->webViewId();
        // The fake does not finish a load by itself. Pumping afterwards lets the viewer react, so
        // its opening script is recorded when this returns.
        web->finishLoading(id);
        testing_support::pumpUntilIdle();
        return id;
    }
    bool logsMention(const std::string& text) const {
        // Searches the whole dumped record, so a text in a field other than the message is found
        // too.
        for (const vondi::Json& record : logs->bufferedRecords()) {
            if (record.dump().find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// A signed-in client whose token expires in ten minutes and whose refresher gives the next one.
struct ExpiringSession {
    std::vector<std::string> tokens;
    std::size_t current = 0;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;

    explicit ExpiringSession(engine::ScopedVirtualClock& clock) {
        const auto expiring = [&clock](const char* jti) {
            // The clock gives microseconds and exp is in seconds, so the time is divided by
            // 1000000 before the 600 seconds are added.
            return testing_support::unsignedJwt(vondi::Json::object(
                {{"sub", "u1"}, {"jti", jti}, {"exp", (clock->wallNowMicros() / 1000000) + 600}}));
        };
        // Subject and expiry are the same in both, so the differing jti is what makes them two
        // distinct tokens.
        tokens = {expiring("first-3c1d"), expiring("second-8e2a")};
        // Both sources read current and tokens through this, so the session must stay in place for
        // as long as its client can ask for a token.
        vondi::TokenSource provider = [this]() -> engine::Future<std::optional<std::string>> {
            co_return tokens[current];
        };
        vondi::TokenSource refresher = [this]() -> engine::Future<std::optional<std::string>> {
            // Stops at the last token: the first refresh moves from 0 to 1, and later ones stay at
            // 1.
            current = std::min(current + 1, tokens.size() - 1);
            co_return tokens[current];
        };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(
                std::make_shared<vondi::HttpClientWrapper>(provider, refresher))}});
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    ~ExpiringSession() {
        // The scope was made on the container, so it is released before the container is disposed.
        scope.reset();
        container->dispose();
    }
};

TEST_F(CadViewer, TheDrawingOpensWithinItsOriginsOnItsSheetAndItsTokenStaysFresh) {
    // Takes the fixture's clock, so the expiry lies in virtual time and the advance further down
    // can reach the renewal.
    ExpiringSession session(clock);
    describe("c1", {"Model", "A1", "A2"});
    std::vector<int> pages;
    std::vector<std::vector<std::string>> names;
    auto& viewer = open(session.scope->ref(), {.file = drawingFile("c1"),
                                               .onPageChanged = [&](int page) { pages.push_back(page); },
                                               .onSheetNamesChanged = [&](const auto& n) { names.push_back(n); }});
    const auto page = pageOf(viewer);
    ASSERT_TRUE(page);
    EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"Model", "A1", "A2"}}));
    // Its own loopback origin and the REST base's, nothing else.
    const std::string pageUrl = web->loaded.at(0).second;
    const std::string pageOrigin = pageUrl.substr(0, pageUrl.find('/', std::string("http://").size()));
    ASSERT_EQ(web->created.size(), 1u);
    EXPECT_EQ(web->created[0].allowedOrigins, (std::vector<std::string>{pageOrigin, backend.baseUrl()}));
    vondi::Json config = viewer.config();
    // The default of 0 makes a missing key fail, since pages here start at 1.
    EXPECT_EQ(config.value("initialSheet", std::int64_t{0}), 1);
    // The description names the path without /go-api. The viewer puts the REST base and that
    // prefix in front.
    EXPECT_EQ(config.value("dxfUrl", ""), backend.baseUrl() + "/go-api/assessment-files/c1/dxf");
    EXPECT_EQ(config.value("authorization", ""), "Bearer " + session.tokens[0]);
    // The page is opened with the configuration, and its sheet reports come back 0-based.
    ASSERT_FALSE(web->scripts[*page].empty());
    // The text is matched without spaces, as the configuration stands in the script in compact
    // JSON.
    EXPECT_NE(web->scripts[*page][0].find("\"initialSheet\":1"), std::string::npos);
    // The page reports sheet 3 counting from 1, and the callback must get 2.
    web->post(*page, "cadViewerEvent", R"({"type":"cad-viewer-sheet","page":3})");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(pages, std::vector<int>{2});

    // Five minutes before expiry the token is renewed and the page given the new value.
    clock->advance(std::chrono::minutes(5) + std::chrono::seconds(5));
    ASSERT_TRUE(wait([&] { return viewer.config().value("authorization", "") == "Bearer " + session.tokens[1]; }));
    EXPECT_FALSE(logsMention(session.tokens[0]));
    EXPECT_FALSE(logsMention(session.tokens[1]));
    // The jti is encoded inside the token, so a log with the decoded contents would pass the two
    // checks above and be caught only here.
    EXPECT_FALSE(logsMention("first-3c1d"));
}

TEST_F(CadViewer, TheDrawingViewsFailuresReplaceIt) {
    testing_support::DemoSession session(backend);
    // No sheets at all, so both cases also cover a drawing that has nothing to list.
    describe("c1", {});
    const struct {
        const char* name;
        bool loadFails;
        bool download;
        const char* shown;
    } cases[] = {
        {"page that does not load", true, false, "The interactive viewer could not load."},
        {"drawing the page cannot open", false, true, "The drawing could not be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake is shared by both rounds. A leftover load would satisfy the wait below too
        // early, and a leftover failure would reach the next page.
        web->failWith.reset();
        web->loaded.clear();
        std::vector<std::vector<std::string>> names;
        auto& viewer = open(session.ref(), {.file = drawingFile("c1"),
                                            .onSheetNamesChanged = [&](const auto& n) { names.push_back(n); },
                                            .onDownload = c.download ? std::function<void()>([] {}) : nullptr});
        ASSERT_TRUE(wait([&] { return viewer.drawingView() && viewer.drawingView()->webViewId() && !web->loaded.empty(); }));
        // Expects one call with an empty list, which differs from no call.
        EXPECT_EQ(names, std::vector<std::vector<std::string>>{{}}) << "no sheets gives an empty list";
        EXPECT_TRUE(viewer.config()["sheets"].empty());
        // Read now, because the drawing view is gone once the failure has replaced it.
        const int64_t id = *viewer.drawingView()->webViewId();
        if (c.loadFails) {
            web->send({.type = web_view::WebViewEvent::Type::loadFailed, .viewId = id, .url = web->loaded.back().second,
                       .message = "Could not connect"});
        } else {
            // Set before the load finishes, since the viewer sends its opening script at that
            // point and this makes it fail.
            web->failWith = "open failed";
            web->finishLoading(id);
        }
        ASSERT_TRUE(wait([&] { return viewer.error().has_value(); }));
        EXPECT_EQ(*viewer.error(), c.shown);
        EXPECT_EQ(viewer.drawingView(), nullptr);
        EXPECT_TRUE(testing_support::findLabelByText(viewer, c.shown));
        EXPECT_EQ(findByName(viewer, "cad_viewer_download") != nullptr, c.download);
    }
}

TEST_F(CadViewer, AFileSwitchedWhileLoadingDropsTheEarlierResult) {
    testing_support::DemoSession session(backend);
    for (const bool firstFails : {false, true}) {
        SCOPED_TRACE(firstFails ? "the first fails later" : "the first answers later");
        // The second round uses new ids, so nothing kept from the first round can answer for it.
        const std::string slow = firstFails ? "slow-failing" : "slow", fast = firstFails ? "fast-2" : "fast";
        describe(slow, {"Old sheet"}, std::chrono::seconds(2), firstFails);
        describe(fast, {"New sheet"});
        std::vector<std::vector<std::string>> names;
        const auto onNames = [&](const std::vector<std::string>& n) { names.push_back(n); };
        auto& viewer = open(session.ref(), {.file = drawingFile(slow), .onSheetNamesChanged = onNames});
        // Lets the slow request start before the switch; otherwise there might be no earlier
        // result to drop.
        testing_support::pumpUntilIdle();
        viewer.setInputs({.file = drawingFile(fast), .onSheetNamesChanged = onNames});
        ASSERT_TRUE(wait([&] { return viewer.drawingLoaded(); }));
        // Goes past the slow reply's 2 seconds, so its answer or error has arrived when the checks
        // run. Neither may change the name, report sheet names or set an error.
        clock->advance(std::chrono::seconds(3));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(viewer.config().value("name", ""), "Drawing " + fast);
        EXPECT_EQ(names, std::vector<std::vector<std::string>>{{"New sheet"}});
        EXPECT_FALSE(viewer.error());
    }
}

TEST_F(CadViewer, AFailedOrMalformedDescriptionShowsTheFailureView) {
    testing_support::DemoSession session(backend);
    backend.on("GET", "/go-api/assessment-files/c1/cad-drawing", viewer_testing::Reply::json(
        500, vondi::Json::object({{"message", "convert failed"}})));
    // Here the request succeeds, but %zz is not a valid percent escape, so the failure comes from
    // the path in the description.
    backend.on("GET", "/go-api/assessment-files/c2/cad-drawing", viewer_testing::Reply::json(
        200, vondi::Json::object({{"id", "d2"}, {"name", "Bad path"}, {"dxfPath", "/files/%zz/dxf"}})));
    const struct {
        const char* id;
        bool download;
    } cases[] = {{"c1", false}, {"c1", true}, {"c2", true}};
    // The file c1 is opened twice with only the callback differing, which ties the download button
    // to onDownload and not to the kind of failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto& viewer = open(session.ref(), {.file = drawingFile(c.id),
                                            .onDownload = c.download ? std::function<void()>([] {}) : nullptr});
        ASSERT_TRUE(wait([&] { return viewer.error().has_value(); }));
        // Both causes show the same sentence. The server's own "convert failed" does not appear in
        // it.
        EXPECT_EQ(*viewer.error(), "This drawing could not be opened.");
        EXPECT_FALSE(viewer.drawingLoaded());
        EXPECT_EQ(findByName(viewer, "cad_viewer_download") != nullptr, c.download);
        EXPECT_TRUE(logged(std::string("Failed to open drawing ") + c.id + ": "));
    }
}

}  // namespace
