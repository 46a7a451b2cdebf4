// A line item's measurement links: the rows from the tree, the pool and the
// measurements; jump, unlink and add with the picker, one staging at a time.
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/services/providers/tests/takeoff/takeoff_fixture.h"

#include "app/screens/assessments/widgets/tests/dialog_host.h"
#include "app/services/providers/change_signals.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace quillory;
using testing_support::findByName;
using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::Reply;
using vondi::Json;

namespace {

Json treeMeasurement(std::string id, std::string label, std::optional<std::string> method, double value, Json anchor) {
    Json out{{"id", id}, {"label", label}, {"value", value}, {"unit", "m"}, {"sourceAnchors", Json::array({anchor})}};
    if (method) out["method"] = *method;
    return out;
}

// Brickwork: a drawn reference on page 3, an agent's on a photo, and one on
// the drawing of the same page without a page number.
Json brickwork() {
    return Json{{"id", "li1"},
                {"name", "Brickwork"},
                {"unit", "m"},
                {"measurements",
                 Json::array({treeMeasurement("mA", "Wall", "takeoff", 3,
                                              {{"id", "sA"}, {"annotationId", "0xA"}, {"pageId", "pg3"}, {"pageNumber", 3}}),
                              treeMeasurement("mB", "", "ai_agent", 4,
                                              {{"id", "sB"}, {"annotationId", "0xB"}, {"imageId", "img1"}}),
                              treeMeasurement("mC", "Floor", std::nullopt, 5,
                                              {{"id", "sC"}, {"annotationId", "0xC"}, {"pageId", "pg3"}})})}};
}

Json tree(Json items) { return Json{{"allItems", std::move(items)}}; }

Json proposal(const std::string& mark, const char* before, const char* after) {
    return Json{{"id", "p-" + mark}, {"subjectType", "OVERLAY"}, {"subjectUid", mark}, {"field", "lineItems"},
                {"beforeValue", before}, {"proposedValue", after}, {"state", "PROPOSED"}};
}

// An unlink of 0xB, links of 0xA (already a reference), 0xD (a known
// measurement) and 0xE (unknown).
Json pool() {
    return Json::array({proposal("0xB", "[\"li1\"]", "[]"), proposal("0xA", "[]", "[\"li1\"]"),
                        proposal("0xD", "[]", "[\"li1\"]"), proposal("0xE", "[]", "[\"li1\"]")});
}

Json listed(std::string id, std::string label, std::optional<std::string> mark, Json lineItemIds = Json::array(),
            std::string unit = "m") {
    Json out{{"id", id},          {"label", label},   {"value", 2},     {"unit", unit}, {"sourceFileUID", "f1"},
             {"sourcePage", 1},   {"layer", "Walls"}, {"lineItemIds", lineItemIds}};
    if (mark) out["annotationId"] = *mark;
    return out;
}

Json measurementList() {
    return Json{{"objects", Json::array({listed("mA", "Wall", "0xA", Json::array({"li1"})),
                                         listed("mC", "Floor", "0xC", Json::array({"li1"})), listed("mD", "Door", "0xD"),
                                         listed("mX", "Listed", "0xX", Json::array({"li1"})),
                                         listed("m1", "One", "0x1"), listed("m2", "Two", "0x2", Json::array(), "m2"),
                                         listed("m3", "Three", "0x3"), listed("mN", "No mark", std::nullopt)})}};
}

class MeasurementLinks : public takeoff_testing::TakeoffStateTest {
protected:
    void SetUp() override {
        TakeoffStateTest::SetUp();
        scope = std::make_unique<engine::ListenerScope>(*container);
        backend.on("GET", "/go-api/assessments/:a/line-items-tree", [this](const LoggedRequest&) {
            ++treeLoads;
            return treeReply;
        });
        backend.on("GET", "/go-api/pm/projects/:p/proposals", [this](const LoggedRequest&) {
            ++poolLoads;
            return poolReply;
        });
        backend.on("GET", "/go-api/assessments/:a/objects/measurements",
                   [this](const LoggedRequest&) { return measurementsReply; });
        backend.on("GET", "/go-api/assessments/:a/measurement-overlays/:o/state", [](const LoggedRequest& r) {
            return Reply::json(200, Json{{"id", r.params.at("o")}, {"revision", "r1"}, {"pageId", "pg1"}, {"pageNumber", 1}});
        });
        backend.on("POST", "/go-api/assessments/:a/measurement-changes", [this](const LoggedRequest& r) {
            for (const auto& [mark, reply] : postFailures) {
                if (r.body.find(mark) != std::string::npos) return reply;
            }
            return postReply;
        });
        host = std::make_unique<link_dialog_testing::DialogHost>(true);
        window = host->window.get();
    }
    void TearDown() override {
        host.reset();
        scope.reset();
        pumpUntilIdle();
        TakeoffStateTest::TearDown();
    }
    void restart() {
        host.reset();
        scope.reset();
        start();
        scope = std::make_unique<engine::ListenerScope>(*container);
        host = std::make_unique<link_dialog_testing::DialogHost>(true);
        window = host->window.get();
        treeLoads = poolLoads = 0;
        postsBefore = backend.requestsTo("POST", "/go-api/assessments/a1/measurement-changes").size();
    }

    // Opens the dialog for the item and waits until the rows settle.
    engine::Future<void> open(const Json& item, bool withJump = true) {
        const auto lineItem = vondi::LineItem::fromJson(item);
        MeasurementJump jump;
        if (withJump) {
            jump = [this](const vondi::MeasurementRef& ref, const std::vector<std::string>& ids) {
                jumps.push_back({ref.annotationId, ids});
            };
        }
        auto done = showLineItemMeasurementLinksDialog("a1", *host->view, *lineItem, jump, scope->ref());
        pumpUntil([&] { return findByName(*window, "line_item_measurement_links_dialog") != nullptr; });
        pumpUntil([&] { return treeLoads >= 1 && poolLoads >= 1 && backend.pendingCount() == 0; });
        pumpUntilIdle();
        return done;
    }

    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*window, name));
        return label && label->get_mapped() ? label->get_text().raw() : "<none>";
    }
    Gtk::Widget* named(const std::string& name) { return findByName(*window, name); }
    bool sensitive(const std::string& name) {
        auto* w = named(name);
        return w && w->is_sensitive();
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        if (auto* list = dynamic_cast<Gtk::Container*>(named("line_item_measurement_links_list"))) {
            if (!list->get_mapped()) return out;
            for (auto* row : list->get_children()) out.push_back(row->get_name());
        }
        return out;
    }
    // The one toast shown, starting with prefix; none for an empty prefix.
    void expectToast(const std::string& prefix, const char* name) {
        const auto toasts = toastTexts();
        if (prefix.empty()) {
            EXPECT_TRUE(toasts.empty()) << name;
            return;
        }
        ASSERT_EQ(toasts.size(), 1u) << name;
        EXPECT_TRUE(toasts[0].starts_with(prefix)) << name << ": " << toasts[0];
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*host->toasts, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    }
    // The change posts since the last restart.
    std::vector<LoggedRequest> postRequests() const {
        auto all = backend.requestsTo("POST", "/go-api/assessments/a1/measurement-changes");
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(postsBefore, all.size())), all.end()};
    }
    std::size_t posts() const { return postRequests().size(); }
    // Opens the picker from the dialog and waits for its rows.
    void openPicker() {
        testing_support::tap(*named("line_item_add_measurement"));
        ASSERT_TRUE(pumpUntil([&] { return named("measurement_pick_m1") != nullptr; }));
    }
    void tick(const std::string& id) {
        testing_support::tap(*named("measurement_pick_check_" + id));
        ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<Gtk::CheckButton*>(named("measurement_pick_check_" + id))->get_active(); }));
    }

    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<link_dialog_testing::DialogHost> host;
    Gtk::Window* window = nullptr;
    Reply treeReply = Reply::json(200, tree(Json::array({brickwork()})));
    Reply poolReply = Reply::json(200, pool());
    Reply measurementsReply = Reply::json(200, measurementList());
    Reply postReply = Reply::json(200, Json::object());
    std::map<std::string, Reply> postFailures;
    int treeLoads = 0;
    int poolLoads = 0;
    std::size_t postsBefore = 0;
    std::vector<std::pair<std::string, std::vector<std::string>>> jumps;
};

TEST_F(MeasurementLinks, RowsFollowTheTreeThePoolAndTheMeasurements) {
    struct Case {
        const char* name;
        Json item;
        bool withJump;
        std::vector<std::string> rows;
        std::map<std::string, std::string> texts;
    } cases[] = {
        {"references and awaiting links",
         brickwork(),
         true,
         {"measurement_ref_0xA", "measurement_ref_0xB", "measurement_ref_0xC", "awaiting_link_0xD", "awaiting_link_0xE"},
         {{"line_item_measurement_links_title", "Measurements — Brickwork"},
          {"measurement_ref_title_0xA", "Wall"},
          {"measurement_ref_origin_0xA", "Drawn"},
          {"measurement_ref_subtitle_0xA", "Page 3 — 3.00 m"},
          {"measurement_ref_title_0xB", "4.00 m"},
          {"measurement_ref_origin_0xB", "Agent"},
          {"measurement_ref_subtitle_0xB", "Photo — Unlink awaiting review"},
          {"measurement_ref_title_0xC", "Floor"},
          {"measurement_ref_origin_0xC", "Agent"},
          {"measurement_ref_subtitle_0xC", "Drawing — 5.00 m"},
          {"awaiting_link_title_0xD", "Door"},
          {"awaiting_link_subtitle_0xD", "2 m — Link awaiting review"},
          {"awaiting_link_title_0xE", "Measurement"},
          {"awaiting_link_subtitle_0xE", "Link awaiting review"},
          {"line_item_measurement_links_empty", "<none>"}}},
        {"an item without links",
         Json{{"id", "li2"}, {"name", "Plaster"}},
         true,
         {},
         {{"line_item_measurement_links_title", "Measurements — Plaster"},
          {"line_item_measurement_links_empty", "No measurement links"}}},
        {"a nameless item", Json{{"id", "li9"}}, false, {}, {{"line_item_measurement_links_title", "Measurements — li9"}}},
    };
    for (auto& c : cases) {
        restart();
        treeReply = Reply::json(200, tree(Json::array({brickwork(), Json{{"id", "li2"}, {"name", "Plaster"}}})));
        auto done = open(c.item, c.withJump);
        EXPECT_EQ(rowNames(), c.rows) << c.name;
        for (const auto& [name, expected] : c.texts) EXPECT_EQ(text(name), expected) << c.name << ": " << name;
        EXPECT_TRUE(sensitive("line_item_add_measurement")) << c.name;
        if (c.rows.empty()) continue;
        // A staged unlink disables only its own unlink button.
        EXPECT_FALSE(sensitive("measurement_ref_unlink_0xB"));
        EXPECT_TRUE(sensitive("measurement_ref_jump_0xB"));
        EXPECT_TRUE(sensitive("measurement_ref_unlink_0xA"));
        testing_support::tap(*named("line_item_measurement_links_close"));
        testing_support::runUntilComplete(done);
    }
    // Without a jump callback there is no "Show on drawing".
    restart();
    auto done = open(brickwork(), false);
    EXPECT_EQ(rowNames().size(), 5u);
    EXPECT_EQ(named("measurement_ref_jump_0xA"), nullptr);
    EXPECT_NE(named("measurement_ref_unlink_0xA"), nullptr);
}

TEST_F(MeasurementLinks, UsesTheOpeningReferencesUntilTheTreeLoadsThenFollowsIt) {
    treeReply = Reply::never();
    poolReply = Reply::json(200, Json::array());
    Json opened = brickwork();
    opened["measurements"] = Json::array({opened["measurements"][0]});
    const auto lineItem = vondi::LineItem::fromJson(opened);
    auto done = showLineItemMeasurementLinksDialog("a1", *host->view, *lineItem, nullptr, scope->ref());
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1 && rowNames().size() == 1; }));
    EXPECT_EQ(rowNames(), std::vector<std::string>{"measurement_ref_0xA"});

    backend.releasePending(Reply::json(200, tree(Json::array({brickwork()}))));
    EXPECT_TRUE(pumpUntil([&] { return rowNames().size() == 3; }));

    // Another view stages a change and reloads the tree: the rows follow.
    Json reloaded = brickwork();
    reloaded["measurements"] = Json::array({reloaded["measurements"][2]});
    treeReply = Reply::json(200, tree(Json::array({Json{{"id", "g"}, {"childLineItems", Json::array({reloaded})}}})));
    notifyLineItemsChangedFromWidget(scope->ref(), "a1");
    EXPECT_TRUE(pumpUntil([&] { return rowNames() == std::vector<std::string>{"measurement_ref_0xC"}; }));
    // An item gone from the tree has no references.
    treeReply = Reply::json(200, tree(Json::array()));
    notifyLineItemsChangedFromWidget(scope->ref(), "a1");
    EXPECT_TRUE(pumpUntil([&] { return text("line_item_measurement_links_empty") == "No measurement links"; }));
}

TEST_F(MeasurementLinks, JumpClosesThenShowsTheMarksOfThePage) {
    auto done = open(brickwork());
    testing_support::tap(*named("measurement_ref_jump_0xA"));
    testing_support::runUntilComplete(done);
    EXPECT_EQ(named("line_item_measurement_links_dialog"), nullptr);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].first, "0xA");
    EXPECT_EQ(jumps[0].second, (std::vector<std::string>{"0xA", "0xC"}));
}

TEST_F(MeasurementLinks, UnlinkStagesToastsAndRefreshes) {
    struct Case {
        const char* name;
        Reply post;
        std::string toast;  // empty: none
        int moreTreeLoads;
        int morePoolLoads;
    } cases[] = {
        {"staged", Reply::json(200, Json::object()), "Staged for review: this measurement will stop backing this item",
         1, 1},
        {"refused", Reply::json(422, Json{{"error", "closed overlay"}}), "Staging the link change failed", 0, 0},
        {"cancelled",
         Reply::json(409, Json{{"code", "ambiguous_measurement"},
                               {"error", "Pick one measurement."},
                               {"candidates", Json::array({Json{{"measurementId", "mA"}, {"value", 3}}})}}),
         "", 0, 0},
    };
    for (auto& c : cases) {
        restart();
        postReply = c.post;
        auto done = open(brickwork());
        const int trees = treeLoads;
        const int pools = poolLoads;
        testing_support::tap(*named("measurement_ref_unlink_0xA"));
        ASSERT_TRUE(pumpUntil([&] { return posts() == 1; })) << c.name << ::testing::PrintToString(toastTexts());
        const std::string body = postRequests()[0].body;
        EXPECT_NE(body.find("mA"), std::string::npos) << c.name << ": the reference's result id is the measurement";
        if (std::string(c.name) == "cancelled") {
            ASSERT_TRUE(pumpUntil([&] { return named("measurement_candidate_mA") != nullptr; }));
            engine::ui::OverlayLayer::of(*host->view)->closeTop();
        }
        EXPECT_TRUE(pumpUntil([&] { return sensitive("line_item_add_measurement"); })) << c.name << ": busy clears";
        pumpUntil([&] { return treeLoads > trees && poolLoads > pools; }, std::chrono::milliseconds(300));
        pumpUntilIdle();
        expectToast(c.toast, c.name);
        EXPECT_EQ(treeLoads - trees, c.moreTreeLoads) << c.name;
        EXPECT_EQ(poolLoads - pools, c.morePoolLoads) << c.name;
        EXPECT_TRUE(sensitive("measurement_ref_unlink_0xA")) << c.name;
    }
}

// A double press stages once, and while a staging runs every action but
// "Close" is disabled.
TEST_F(MeasurementLinks, OneStagingAtATime) {
    postReply = Reply::never();
    auto done = open(brickwork());
    testing_support::tap(*named("measurement_ref_unlink_0xA"));
    testing_support::tap(*named("measurement_ref_unlink_0xA"));
    testing_support::tap(*named("measurement_ref_unlink_0xC"));
    testing_support::tap(*named("line_item_add_measurement"));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    pumpUntilIdle();
    EXPECT_EQ(backend.pendingCount(), 1u);
    EXPECT_EQ(named("measurement_pick_m1"), nullptr);
    for (const char* name : {"line_item_add_measurement", "measurement_ref_unlink_0xA", "measurement_ref_unlink_0xC",
                             "measurement_ref_jump_0xA"}) {
        EXPECT_FALSE(sensitive(name)) << name;
    }
    EXPECT_TRUE(sensitive("line_item_measurement_links_close"));
    postReply = Reply::json(200, Json::object());
    backend.releasePending(Reply::json(200, Json::object()));
    EXPECT_TRUE(pumpUntil([&] { return sensitive("line_item_add_measurement"); }));
    EXPECT_TRUE(sensitive("measurement_ref_jump_0xA"));
    EXPECT_EQ(posts(), 1u);
}

// Closed while a staging runs: the change stays staged, and no toast or refresh follows.
TEST_F(MeasurementLinks, AClosedDialogGetsNoToastAndNoRefresh) {
    postReply = Reply::never();
    auto done = open(brickwork());
    const int trees = treeLoads;
    const int pools = poolLoads;
    testing_support::tap(*named("measurement_ref_unlink_0xA"));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    testing_support::tap(*named("line_item_measurement_links_close"));
    testing_support::runUntilComplete(done);
    backend.releasePending(Reply::json(200, Json::object()));
    pumpUntil([&] { return !toastTexts().empty(); }, std::chrono::milliseconds(300));
    pumpUntilIdle();
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_EQ(treeLoads, trees);
    EXPECT_EQ(poolLoads, pools);
    EXPECT_EQ(posts(), 1u);
}

TEST_F(MeasurementLinks, AddStagesThePickedMeasurementsOneAfterAnother) {
    struct Case {
        const char* name;
        std::vector<std::string> ticked;
        std::map<std::string, Reply> failures;
        std::string toast;
        std::size_t posts;
        bool refreshed;
    } cases[] = {
        {"three, one fails", {"m1", "m2", "m3"}, {{"0x2", Reply::json(422, Json{{"error", "closed overlay"}})}},
         "2 of 3 links staged: Staging the link change failed", 3, true},
        {"two", {"m3", "m1"}, {}, "Staged for review: 2 measurements will back this item", 2, true},
        {"one", {"m2"}, {}, "Staged for review: this measurement will back this item", 1, true},
        {"all fail", {"m1"}, {{"0x1", Reply::json(422, Json{{"error", "closed overlay"}})}},
         "0 of 1 links staged: Staging the link change failed", 1, false},
        {"none", {}, {}, "", 0, false},
    };
    for (auto& c : cases) {
        restart();
        postFailures = c.failures;
        auto done = open(brickwork());
        const int trees = treeLoads;
        const int pools = poolLoads;
        openPicker();
        // Already linked: a reference's result id, and a measurement listing the item; awaiting: a staged link.
        for (const char* id : {"mA", "mX", "mD"}) {
            auto* check = dynamic_cast<Gtk::CheckButton*>(named(std::string("measurement_pick_check_") + id));
            ASSERT_NE(check, nullptr) << id;
            EXPECT_TRUE(check->get_active() && !check->is_sensitive()) << c.name << ": " << id;
        }
        EXPECT_FALSE(sensitive("measurement_pick_check_mN"));
        EXPECT_EQ(text("measurement_pick_subtitle_m2"), "2 m2 · different unit");
        for (const auto& id : c.ticked) tick(id);
        if (c.ticked.empty()) {
            testing_support::tap(*named("measurement_pick_cancel"));
        } else {
            testing_support::tap(*named("measurement_pick_link"));
        }
        EXPECT_TRUE(pumpUntil([&] { return named("measurement_link_picker") == nullptr; })) << c.name;
        EXPECT_TRUE(pumpUntil([&] { return posts() == c.posts && sensitive("line_item_add_measurement"); })) << c.name;
        if (c.refreshed) EXPECT_TRUE(pumpUntil([&] { return treeLoads > trees && poolLoads > pools; })) << c.name;
        pumpUntilIdle();
        EXPECT_EQ(treeLoads > trees, c.refreshed) << c.name;
        EXPECT_EQ(poolLoads > pools, c.refreshed) << c.name;
        expectToast(c.toast, c.name);
        // In the order ticked.
        std::vector<std::string> order;
        for (const auto& request : postRequests()) {
            for (const auto& id : c.ticked) {
                if (request.body.find("\"" + id + "\"") != std::string::npos) order.push_back(id);
            }
        }
        EXPECT_EQ(order, c.ticked) << c.name;
        testing_support::tap(*named("line_item_measurement_links_close"));
        testing_support::runUntilComplete(done);
    }
}

// Held replies: each staging is sent only once the one before it is answered.
TEST_F(MeasurementLinks, StagingsNeverOverlap) {
    postReply = Reply::never();
    auto done = open(brickwork());
    openPicker();
    for (const char* id : {"m1", "m2", "m3"}) tick(id);
    testing_support::tap(*named("measurement_pick_link"));
    for (std::size_t sent = 1; sent <= 3; ++sent) {
        ASSERT_TRUE(pumpUntil([&] { return posts() == sent; })) << sent;
        pumpUntilIdle();
        EXPECT_EQ(backend.pendingCount(), 1u) << sent;
        EXPECT_EQ(posts(), sent);
        backend.releasePending(Reply::json(200, Json::object()));
    }
    EXPECT_TRUE(pumpUntil([&] { return sensitive("line_item_add_measurement"); }));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Staged for review: 3 measurements will back this item"});
}

TEST_F(MeasurementLinks, AFailedMeasurementLoadOpensNoPicker) {
    measurementsReply = Reply::json(403, Json{{"error", "no access"}});
    auto done = open(brickwork());
    testing_support::tap(*named("line_item_add_measurement"));
    EXPECT_TRUE(pumpUntil([&] { return !toastTexts().empty(); }));
    pumpUntilIdle();
    ASSERT_EQ(toastTexts().size(), 1u);
    EXPECT_TRUE(toastTexts()[0].starts_with("Failed to load measurements: ")) << toastTexts()[0];
    EXPECT_EQ(named("measurement_link_picker"), nullptr);
    EXPECT_TRUE(sensitive("line_item_add_measurement"));
    EXPECT_EQ(posts(), 0u);
}

}  // namespace
