/*
 * Puts a tree list on screen for a test and reads back what it did. SetUp nests the overlay in the
 * toast layer and that in the window; showList then places a fully expanded list in the overlay
 * and can be called again to swap it for another. The requests a test looks at are those logged
 * after clearRequests, so that call belongs right before the action being checked.
 */
#pragma once

// The tree's rows and grid over the panel fixture's loopback estimate, inside
// a toast layer and a dialog layer, with the requests since a mark.

#include "app/screens/assessments/widgets/line_items/tests/panel/panel_fixture.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

namespace quillory::tender_testing {

class TreeRowsTest : public PanelTest {
protected:
    testing_support::DisplayFocusChangesIgnored focusChanges;
    engine::ui::ToastLayer* toastLayer = nullptr;
    engine::ui::OverlayLayer* overlay = nullptr;
    HierarchicalLineItemsList* list = nullptr;
    std::size_t mark = 0;

    void SetUp() override {
        PanelTest::SetUp();
        // A skip in the base ends only the base's own SetUp, so without this return the code below
        // would still run.
        if (IsSkipped()) return;
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        toastLayer->setMaxVisible(20);
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        toastLayer->setContent(*overlay);
        window->add(*toastLayer);
    }

    static vondi::LineItemPtr node(const std::string& id, std::vector<vondi::LineItemPtr> children = {},
                                   const char* type = "MATERIAL") {
        auto item = std::make_shared<vondi::LineItem>();
        item->id = id;
        item->name = id;
        item->lineItemType = type;
        item->childLineItems = std::move(children);
        return item;
    }

    HierarchicalLineItemsListInputs inputs(std::vector<vondi::LineItemPtr> items) {
        HierarchicalLineItemsListInputs in;
        in.items = std::move(items);
        in.assessmentId = kId;
        in.tableMode = false;
        // An edit through this callback finishes at once and sends no request.
        in.onUpdate = [](vondi::LineItemPtr, std::map<std::string, Json>) { return engine::makeReadyFuture(); };
        return in;
    }
    HierarchicalLineItemsList& showList(HierarchicalLineItemsListInputs in) {
        // Widgets a test looked up in the old list are stale once it is swapped out and must be
        // looked up again.
        if (list) {
            overlay->remove();
            pumpUntilIdleAndFrames();
        }
        list = Gtk::manage(new HierarchicalLineItemsList(screenRef(), std::move(in)));
        overlay->setContent(*list);
        window->show_all();
        // GTK gives a widget that has not been laid out a height of 1, so more than that means the
        // list has its real size.
        testing_support::pumpUntil([&] { return list->get_allocated_height() > 1; });
        list->expandAll();
        pumpUntilIdleAndFrames();
        return *list;
    }
    static void pumpUntilIdleAndFrames() {
        testing_support::pumpUntilIdle();
        // The condition is never true, so each round runs its full 20 ms and frames that follow
        // the idle work get drawn.
        for (int i = 0; i < 3; ++i) testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    void clearRequests() { mark = backend.requests().size(); }
    std::vector<Json> bodiesSince(const std::string& method, const std::string& path) const {
        std::vector<Json> out;
        const auto& all = backend.requests();
        for (std::size_t i = mark; i < all.size(); ++i) {
            // Bodies are parsed only for requests that match, so those must carry JSON.
            if (all[i].method == method && all[i].path == path) out.push_back(Json::parse(all[i].body));
        }
        return out;
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*toastLayer, "toast-text")) {
            // The cast is unchecked: any widget named toast-text has to be a label.
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
    std::vector<std::string> chatSelection() {
        return container->read(vondi::floatingChatPanelControllerProvider).selectedLineItemUidsFor(kId);
    }
};

}  // namespace quillory::tender_testing
