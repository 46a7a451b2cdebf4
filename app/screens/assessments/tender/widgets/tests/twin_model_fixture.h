/*
 * Sets up the 3D model pane for tests and gives them ways to drive and read it. SetUp installs a
 * fake web view platform and in-memory preferences as process-wide instances, and adds a page
 * route that answers from the pages map. A test then calls open(), which waits for the pane to
 * show its content or its notice, and acts through pick() or selectElsewhere(). Results are read
 * back from the providers in the shared container, under assessment a1, which is also the one the
 * pane is opened for. The builders use matching ids (mark mA, measurement ms-1, page 3), so a
 * selection and a page record can describe the same wall.
 */
#pragma once

// The 3D model pane over the seeded card backend: the pane in a window with
// the toast layer, preferences held in memory, a web view platform without
// WebKit, and builders of picks, marks and page records.

#include "engine/state/scopes.h"
#include "engine/ui/frame_wait.h"
#include "app/screens/assessments/tender/widgets/tests/twin_review_fixture.h"
#include "app/screens/assessments/tender/widgets/twin_model_pane.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "app/widgets/cad_viewer/tests/viewer_test_support.h"
#include "app/widgets/twin_viewer/twin_model_view.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/utils/preferences.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::twin_model_testing {

using namespace quillory::twin_review_testing;

inline TwinElementMark markOf(std::string id, std::optional<std::string> name = std::nullopt) {
    TwinElementMark m;
    m.markId = std::move(id);
    m.name = std::move(name);
    return m;
}

// Wall 3, built from its own mark mA on page 3 of file f1, priced into li-1.
inline TwinElementSelection wall(std::string guid = "g1") {
    TwinElementSelection s;
    s.guid = std::move(guid);
    s.name = "Wall 3";
    s.kind = "Wall";
    s.markId = "mA";
    s.componentId = "c1";
    s.fileId = "f1";
    s.page = 3;
    // The mark's own name, A, differs from the element's name, Wall 3, so a test can tell which of
    // them was used.
    s.marks = {markOf("mA", "A")};
    s.lineItemIds = {"li-1"};
    s.measurementIds = {"ms-1"};
    s.materialNames = {"Gypsum"};
    return s;
}

// The page record of f1's page 3 with one measurement result r1 holding these marks.
inline Json pageRecordJson(const std::vector<vondi::AnnotationPtr>& marks) {
    Json list = Json::array();
    for (const auto& mark : marks) {
        Json json = mark->toJson();
        Json measurements = Json::array();
        for (const auto& m : mark->measurements) {
            measurements.push_back(Json::object({{"id", m.id}, {"label", m.label}, {"value", m.value}, {"unit", m.unit}}));
        }
        // Replaces whatever toJson wrote under this key with the four fields copied above, so a
        // mark without measurements gets an empty array.
        json["measurements"] = std::move(measurements);
        list.push_back(std::move(json));
    }
    return Json::object({{"id", "pg-3"},
                         {"pageNumber", 3},
                         {"imageMeasurementResults",
                          Json::array({Json::object({{"id", "r1"}, {"method", "manual"}, {"annotations", list}})})}});
}

class TwinModelTest : public TwinReviewTest {
protected:
    std::shared_ptr<viewer_testing::FakeWebView> web = std::make_shared<viewer_testing::FakeWebView>();
    std::shared_ptr<vondi::Preferences> prefs = vondi::Preferences::inMemory();
    // Not owned: the widget is managed by its GTK parent. It is null until open() and again from
    // TearDown on.
    TwinModelPane* pane = nullptr;
    std::vector<vondi::SourceAnchor> anchors;
    // The page summaries by page number; others are answered 404.
    std::map<std::string, Json> pages{
        {"3", Json{{"uid", "pg-3"}, {"PDFPage.scaleDenominator", 100}, {"PDFPage.paperFormat", "A1"}}}};

    void SetUp() override {
        TwinReviewTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here
        // before the backend is used.
        if (IsSkipped()) return;
        web_view::WebViewPlatform::setInstance(web);
        vondi::Preferences::setInstance(prefs);
        backend.on("GET", "/go-api/assessment/:a/file/:f/page/:n", [this](const LoggedRequest& r) {
            // Looked up per request, so a test may add, change or remove pages after SetUp. The
            // keys are strings because they are compared with the path parameter.
            auto found = pages.find(r.params.at("n"));
            if (found == pages.end()) return Reply::json(404, Json{{"error", "no page"}});
            return Reply::json(200, Json{{"page", found->second}});
        });
    }
    void TearDown() override {
        pane = nullptr;
        TwinReviewTest::TearDown();
        // Both instances outlive the test, so the preferences are cleared and a fresh fake
        // replaces the web view this test may have recorded into.
        vondi::Preferences::setInstance(nullptr);
        web_view::WebViewPlatform::setInstance(std::make_shared<viewer_testing::FakeWebView>());
    }

    TwinModelPane* open(bool readOnly = false, int width = 1200, int height = 800) {
        pane = Gtk::manage(new TwinModelPane(
            scope->ref(), {"a1", readOnly, [this](const vondi::SourceAnchor& anchor) { anchors.push_back(anchor); }}));
        pane->set_size_request(width, height);
        showInWindow(*pane, width, height);
        // Either state ends the wait, so a returned pane isn't necessarily ready; ready() tells
        // the two apart.
        advanceUntil([&] { return ready() || shows("twin_model_notice"); });
        return pane;
    }
    bool ready() { return shows("twin_model_content"); }
    // Virtual time on, then the window's next frame: the slots are placed in its layout.
    void settleUi() {
        // The condition never holds, so the time runs to its limit instead of stopping early.
        advanceUntil([] { return false; }, std::chrono::milliseconds(100), std::chrono::milliseconds(500));
        // A window that isn't mapped paints no frame, and the wait below would run its full five
        // seconds.
        if (!window || !window->get_mapped()) return;
        bool painted = false;
        auto wait = engine::ui::afterNextPaint(GTK_WIDGET(window->gobj()), [&] { painted = true; });
        testing_support::pumpUntil([&] { return painted; }, std::chrono::seconds(5));
        testing_support::pumpUntil([] { return testing_support::loopIsQuiet(); }, std::chrono::milliseconds(200));
    }

    const TwinModelInputs& viewer() { return pane->viewInputs(); }
    void pick(const std::optional<TwinElementSelection>& selection) {
        // Calls the handler the pane gave its viewer, as a pick in the page would. nullopt is
        // passed on as an empty selection.
        viewer().onSelection(selection);
        settleUi();
    }
    TwinHighlight highlight() { return container->read(twinHighlightProvider("a1")); }
    std::optional<std::string> selected() { return container->read(selectedLineItemIdProvider("a1")); }
    void selectElsewhere(const std::string& id) {
        // Goes to the provider directly, past the pane, which has to follow a selection made in
        // another place.
        container->read(selectedLineItemIdProvider("a1").notifier())->select(id);
        settleUi();
    }
    // The token of the authorization the viewer holds.
    std::string handedToken() {
        const std::string& value = viewer().authorization;
        // "Bearer abc" gives "abc". Any other value gives a text that shows up readably in a
        // failed comparison.
        return value.rfind("Bearer ", 0) == 0 ? value.substr(7) : std::string("<not a bearer value>");
    }
    bool issued(const std::string& token) {
        const auto& all = identity->issuedTokens();
        return std::find(all.begin(), all.end(), token) != all.end();
    }
    int version() { return container->read(measurementVersionProvider); }
};

}  // namespace quillory::twin_model_testing
