#pragma once

// A signed-in run over a loopback backend whose tree GET serves a small
// estimate (two groups, one with a nested group, and an item with two
// dependencies), the tender controller loaded, and a window to show a list
// or a panel in.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/tests/tender/tender_fixture.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory::tender_testing {

inline Json item(const std::string& id, const std::string& name, int order, Json fields = Json::object()) {
    Json out = lineItemJson(id, Json::object({{"name", name}, {"orderKey", order}, {"lineItemType", "MATERIAL"}}));
    for (const auto& member : fields.items()) out[member.key()] = member.value();
    return out;
}

inline Json priced(const std::string& id, const std::string& name, int order, double quantity, double price) {
    return item(id, name, order, Json::object({{"quantity", quantity}, {"unitPrice", price}, {"unit", "m"}}));
}

inline Json groupOf(const std::string& id, const std::string& name, int order, std::vector<Json> children) {
    Json list = Json::array();
    for (Json& child : children) list.push_back(std::move(child));
    return item(id, name, order, Json::object({{"lineItemType", "GROUP"}, {"childLineItems", std::move(list)}}));
}

class PanelTest : public TenderTest {
protected:
    std::deque<Reply> batchReplies;
    std::unique_ptr<Gtk::Window> window;

    // Walls (Framing: studs, nogs; lining with two dependencies), Site (skip).
    static Json estimate() {
        Json lining = priced("li-lining", "Wall lining", 3, 10, 18);
        lining["dependencyLineItems"] = Json::array({priced("d-screws", "Screws", 2, 1, 5), priced("d-glue", "Glue", 1, 1, 7)});
        Json tree = treeReply({groupOf("g-site", "Site", 2, {priced("li-skip", "Skip hire", 1, 2, 450)}),
                               groupOf("g-walls", "Walls", 1,
                                       {groupOf("g-frame", "Framing", 1,
                                                {priced("li-studs", "Studs", 2, 120, 6.5),
                                                 priced("li-nogs", "Nogs", 1, 40, 4)}),
                                        std::move(lining)})});
        tree["quantitySources"] = Json::object({{"li-studs", "placed"}, {"li-nogs", "formula"}});
        return tree;
    }

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        TenderTest::SetUp();
        backend.on("PUT", "/go-api/line-items/batch-edit", [this](const LoggedRequest&) {
            if (batchReplies.empty()) return Reply::never();
            Reply reply = batchReplies.front();
            batchReplies.pop_front();
            return reply;
        });
        assessments[kId] = assessmentJson(kId);
        trees[kId] = estimate();
        watch(assessmentLineItemsProvider(kId));
        load();
        drainRequests();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 700);
    }
    void TearDown() override {
        if (window) {
            window->hide();
            window.reset();
            testing_support::pumpUntilIdle();
        }
        TenderTest::TearDown();
    }

    std::vector<vondi::LineItemPtr> roots() { return state().lineItems; }
    vondi::LineItemPtr find(const std::string& id) { return LineItemsComponents::findLineItemByUid(roots(), id); }
    // The virtualised list builds the rows in view on a later frame: waits for the named
    // widget to be shown, and fails the case rather than tapping nothing.
    Gtk::Widget& shownNamed(const std::string& name) {
        Gtk::Widget* found = nullptr;
        testing_support::pumpUntil([&] {
            found = testing_support::findByName(*window, name);
            return found && found->get_mapped();
        });
        if (!found) throw std::runtime_error("no widget named " + name);
        return *found;
    }
    void setMode(LineItemDisplayMode mode) {
        container->read(lineItemDisplayModeProvider.notifier())->setState(mode);
        testing_support::pumpUntilIdle();
    }
    template <typename W>
    W& show(W* widget) {
        window->add(*widget);
        window->show_all();
        testing_support::pumpUntil([&] { return widget->get_allocated_height() > 1; });
        testing_support::pumpUntilIdle();
        return *widget;
    }
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*window, name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    static std::vector<std::string> rowIds(const std::vector<LineItemTableRowData>& rows) {
        std::vector<std::string> ids;
        for (const auto& row : rows) ids.push_back(row.rowId() + (row.isDependency ? " (dependency)" : ""));
        return ids;
    }
};

}  // namespace quillory::tender_testing
