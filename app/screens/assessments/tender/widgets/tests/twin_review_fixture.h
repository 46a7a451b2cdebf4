/*
 * Answers the backend's routes from plain member variables, so a test sets data or switches and
 * then looks at what was requested. The handlers read these members at each request, and a change
 * made in the middle of a test shows in the next reply. Tests normally load the lists with
 * watchLists first and afterwards read the request log through count and stagedMarks. The
 * subscriptions kept meanwhile have to go before the base class takes down its run.
 */
#pragma once

// A signed-in run with the toast and dialog layers over a loopback backend
// that serves an assessment's line-item tree, its overlay pool, its
// measurements, the marks' overlay states and the staging of link changes.

#include "app/screens/assessments/tender/widgets/tests/navigator_fixture.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/overlay_pool_notifier.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace quillory::twin_review_testing {

using namespace quillory::navigator_testing;

inline Json itemJson(const std::string& id, const std::string& name, Json extra = Json::object()) {
    Json item{{"id", id}, {"name", name}};
    // The extra fields are assigned by key, so an "id" or "name" among them replaces the one given
    // as an argument.
    for (auto it = extra.begin(); it != extra.end(); ++it) item[it.key()] = it.value();
    return item;
}

inline Json proposalJson(const std::string& id, const std::string& mark, const std::string& field, const char* before,
                         const char* after, const std::string& state = "PROPOSED") {
    return Json{{"id", id},          {"subjectType", "OVERLAY"}, {"subjectUid", mark}, {"field", field},
                {"beforeValue", before}, {"proposedValue", after},   {"state", state}};
}

class TwinReviewTest : public RailTest {
protected:
    Json tree = Json::array();
    Reply treeFailure = Reply::json(200, Json::object());
    bool treeFails = false;
    // Checked before treeFails, so with both set the request hangs.
    bool treeHangs = false;
    Json pool = Json::array();
    // The line items each mark's overlay state lists.
    std::map<std::string, std::vector<std::string>> markItems;
    // Marks whose staging the backend refuses.
    std::map<std::string, Reply> postFailures;
    bool postHangs = false;
    // Holds the subscriptions, which end when they are destroyed; a list that nobody listens to
    // need not stay loaded.
    std::vector<engine::Subscription> keep;

    void SetUp() override {
        RailTest::SetUp();
        // A skip in the base class returns from its SetUp alone, so this one has to stop by itself
        // before it uses the backend.
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:a/line-items-tree", [this](const LoggedRequest&) {
            if (treeHangs) return Reply::never();
            if (treeFails) return Reply::json(500, Json{{"error", "tree down"}});
            return Reply::json(200, Json{{"allItems", tree}});
        });
        backend.on("GET", "/go-api/pm/projects/:p/proposals", [this](const LoggedRequest&) {
            return Reply::json(200, pool);
        });
        backend.on("GET", "/go-api/assessments/:a/objects/measurements",
                   [](const LoggedRequest&) { return Reply::json(200, Json{{"objects", Json::array()}}); });
        backend.on("GET", "/go-api/assessments/:a/measurement-overlays/:o/state", [this](const LoggedRequest& r) {
            Json ids = Json::array();
            // Looking up an unknown mark in the map adds an empty list, so such a mark gets a
            // normal reply without line items.
            for (const auto& id : markItems[r.params.at("o")]) ids.push_back(id);
            return Reply::json(200, Json{{"id", r.params.at("o")}, {"revision", "r1"}, {"pageId", "pg1"},
                                         {"pageNumber", 1}, {"lineItemIds", ids}});
        });
        backend.on("POST", "/go-api/assessments/:a/measurement-changes", [this](const LoggedRequest& r) {
            if (postHangs) return Reply::never();
            for (const auto& [mark, reply] : postFailures) {
                // The mark is searched for with its quotes, so "m1" does not match a body that
                // holds "m12". If several refused marks are in one body, the first in the map's
                // order decides.
                if (r.body.find("\"" + mark + "\"") != std::string::npos) return reply;
            }
            return Reply::json(200, Json{{"proposalIds", Json::array({"p1"})}});
        });
    }
    void TearDown() override {
        // The subscriptions belong to the container, so they are released while it still exists.
        keep.clear();
        RailTest::TearDown();
    }

    // Keeps the three lists loaded, as the panes that show them do.
    void watchLists(const std::string& assessmentId = "a1") {
        keep.push_back(container->listen(assessmentLineItemsProvider(assessmentId), [](const auto&) {}));
        keep.push_back(container->listen(overlayPoolProvider(assessmentId), [](const auto&) {}));
        keep.push_back(container->listen(assessmentMeasurementsProvider(assessmentId), [](const auto&) {}));
        // Line items and pool must have a value, while the measurements need only stop loading. A
        // tree set to fail or hang beforehand would keep this first load from finishing.
        advanceUntil([&] {
            return container->read(assessmentLineItemsProvider(assessmentId)).hasValue() &&
                   container->read(overlayPoolProvider(assessmentId)).hasValue() &&
                   !container->read(assessmentMeasurementsProvider(assessmentId)).isLoading();
        });
    }
    std::size_t count(const std::string& method, const std::string& path) const {
        return backend.requestsTo(method, path).size();
    }
    // The marks the staged changes were posted for, in order.
    std::vector<std::string> stagedMarks() const {
        std::vector<std::string> marks;
        // The log holds requests whatever the reply was, so refused changes are listed too. A post
        // for mA and mB followed by one for mC gives mA, mB, mC.
        for (const auto& request : backend.requestsTo("POST", "/go-api/assessments/a1/measurement-changes")) {
            const Json body = Json::parse(request.body);
            const Json* changes = body.findMember("changes");
            if (!changes || !changes->is_array()) continue;
            for (std::size_t i = 0; i < changes->size(); ++i) {
                // A change without a mark is kept as "?", so that it shows up in a comparison and
                // does not vanish.
                marks.push_back(changes->at(i).value("subjectOverlayId", std::string("?")));
            }
        }
        return marks;
    }
    bool sensitive(std::string_view name) {
        Gtk::Widget* widget = find(name);
        // A widget that is not there counts as not sensitive. GTK also takes the parents into
        // account, so a button in a disabled box gives false.
        return widget && widget->is_sensitive();
    }
};

}  // namespace quillory::twin_review_testing
