/*
 * Sets up the common ground for widget tests of the details tab. Small builders turn ids into
 * photos, damage items and tree lines by way of JSON, and a fixture hosts the widgets in a real
 * GTK window. SetUp signs in on a fresh provider container in which the detail controller is
 * replaced, so a test changes the detail state by calling put and not by loading it. A widget goes
 * in through show, which waits until it has a size and the loop is idle. The lookups by name then
 * start at the window, so they reach the dialogs as well as the content.
 */
#pragma once

// A signed-in run over a loopback backend that serves the line-item tree of
// one assessment, with a window whose content sits under a dialog layer, and
// the damage screen's detail state scripted by the test.

#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/tests/tender/tender_fixture.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/session/session_container.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace quillory::details_testing {

using tender_testing::Json;
using tender_testing::lineItemJson;
using tender_testing::treeReply;

// The detail state as the test puts it.
class ScriptedDetail : public AssessmentDetailController {
public:
    void put(AssessmentDetailState next) { setState(std::move(next)); }

protected:
    // Starts from an empty state whatever the assessment id, so nothing is in the detail state
    // until a test calls put.
    AssessmentDetailState build(const std::string&) override { return {}; }
};

// Without a location the key is left out of the JSON altogether, which is how tests get a photo
// that belongs to no place.
inline vondi::AssessmentImagePtr photo(const std::string& id, std::optional<std::string> location = std::nullopt) {
    Json json = Json::object({{"id", id}, {"name", "Photo " + id}});
    if (location) json["location"] = *location;
    return vondi::AssessmentImage::fromJson(json);
}

// Every box has the same place and size, so only the ids tell two damages apart. damage("d1",
// "p1", {"k1"}) links photo p1 and carries lineItems [{"id": "k1"}]; with no ids the list is empty
// but still present.
inline vondi::DamageItemPtr damage(const std::string& id, const std::string& photoId,
                                   std::vector<std::string> lineItemIds = {}) {
    Json items = Json::array();
    for (const auto& lineItem : lineItemIds) items.push_back(Json::object({{"id", lineItem}}));
    return vondi::DamageItem::fromJson(Json::object({{"id", id},
                                                     {"name", "Damage " + id},
                                                     {"boundingBox", Json::array({0.1, 0.1, 0.3, 0.2})},
                                                     {"assessmentImage", Json::object({{"id", photoId}})},
                                                     {"lineItems", std::move(items)}}));
}

// A line of the tree: linked to a photo or a file when given, with its cost.
inline Json line(const std::string& id, int order, std::optional<std::string> photoId = std::nullopt,
                 std::optional<std::string> fileId = std::nullopt, double cost = 0) {
    Json json = lineItemJson(id, Json::object({{"name", "Item " + id},
                                               {"orderKey", order},
                                               {"lineItemType", "MATERIAL"},
                                               {"unit", "m"},
                                               {"cost", cost}}));
    // Both links may be left out: line("g1", 1) has neither photo nor file, which makes it a
    // general item in the tests.
    if (photoId) json["assessmentImage"] = Json::object({{"id", *photoId}});
    if (fileId) json["assessmentFile"] = Json::object({{"id", *fileId}});
    return json;
}

class DetailsTabTest : public tender_testing::TenderTest {
protected:
    // The window is the one owner here. The layer and the host are managed by their containers and
    // go with it, so their pointers must not be used after the window is reset.
    std::unique_ptr<Gtk::Window> window;
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* host = nullptr;

    void SetUp() override {
        // The skip leaves SetUp before a window exists, yet googletest still runs TearDown, which
        // is why that checks the window first.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        TenderTest::SetUp();
        // The session's container again, with the detail state scripted.
        endRun();
        auto options = vondi::sessionContainerOptions();
        options.overrides.push_back(vondi::goAgentSessionControllerProvider.overrideWith(
            [] { return std::make_shared<tender_testing::StillSession>(); }));
        options.overrides.push_back(assessmentDetailControllerProvider.overrideWith(
            [] { return std::make_shared<ScriptedDetail>(); }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        signInAnn();
        // An empty tree is the default answer for this assessment. A test that needs lines
        // replaces it before the line-item provider is first watched, or signals a change
        // afterwards.
        trees[kId] = treeReply({});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        layer->setContent(*host);
        window->add(*layer);
        window->show_all();
        testing_support::pumpUntil([&] { return window->get_allocated_width() == 1280; });
    }
    void TearDown() override {
        if (window) {
            window->hide();
            window.reset();
            testing_support::pumpUntilIdle();
        }
        TenderTest::TearDown();
    }

    template <typename W>
    W& show(W* widget) {
        host->pack_start(*widget, true, true);
        widget->show_all();
        // GTK gives a widget that has not been laid out a size of one pixel, so a height above 1
        // means a real allocation has happened.
        testing_support::pumpUntil([&] { return widget->get_allocated_height() > 1; });
        testing_support::pumpUntilIdle();
        return *widget;
    }
    void resize(int width) {
        window->resize(width, 800);
        testing_support::pumpUntil([&] { return window->get_allocated_width() == width; });
        testing_support::pumpUntilIdle();
    }
    std::shared_ptr<ScriptedDetail> detail() {
        watch(assessmentDetailProvider(kId));
        // The unchecked cast holds because SetUp overrides this provider with ScriptedDetail.
        return std::static_pointer_cast<ScriptedDetail>(container->read(assessmentDetailControllerProvider(kId).notifier()));
    }
    Gtk::Widget* named(const std::string& name) { return testing_support::findByName(*window, name); }
    std::string labelText(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(named(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    bool shown(const std::string& name) {
        Gtk::Widget* widget = named(name);
        // Visible alone is not enough: a widget on an unselected notebook page keeps that flag,
        // but it is mapped only when its ancestors are shown too.
        return widget && widget->is_visible() && widget->get_mapped();
    }
};

}  // namespace quillory::details_testing
