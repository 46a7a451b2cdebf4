// The link dialog's list, search, chips and actions.
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"

#include "app/screens/assessments/widgets/tests/dialog_host.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

namespace {

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

vondi::LineItemPtr treeItem(std::string id, std::optional<std::string> name, std::vector<vondi::LineItemPtr> children = {}) {
    auto made = std::make_shared<vondi::LineItem>(std::move(id));
    made->name = std::move(name);
    made->childLineItems = std::move(children);
    return made;
}

class LinkDialog : public ::testing::Test {
protected:
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        auto* list = dynamic_cast<Gtk::ListBox*>(findByName(*window, "link_annotation_list"));
        if (!list || !list->get_mapped()) return out;
        for (auto* child : list->get_children()) {
            const std::string name = child->get_name();
            const std::string id = name.substr(std::string("link_annotation_row_").size());
            out.push_back(dynamic_cast<Gtk::Label*>(findByName(*child, "link_annotation_row_label_" + id))->get_text());
        }
        return out;
    }
    std::string note() {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*window, "link_annotation_empty_note"));
        return label && label->get_mapped() ? label->get_text().raw() : "";
    }
    link_dialog_testing::DialogHost host;
    std::unique_ptr<Gtk::Window>& window = host.window;
    Gtk::Label*& view = host.view;
};

TEST_F(LinkDialog, ListsTheFlatTreeAndFiltersIt) {
    const auto carpet = treeItem("c1", "carpet tiles");
    auto result = showLinkAnnotationDialogView(
        *view, {treeItem("g", "Flooring", {carpet, treeItem("c2", std::nullopt)}), treeItem("w", "Walls")}, {carpet});
    pumpUntilIdle();
    EXPECT_NE(testing_support::findLabelByText(*window, "Link to line item"), nullptr);
    EXPECT_TRUE(findByName(*window, "link_annotation_search")->is_focus());
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Flooring", "carpet tiles", "c2", "Walls"}));
    EXPECT_NE(findByName(*window, "link_annotation_row_linked_c1"), nullptr);
    EXPECT_FALSE(dynamic_cast<Gtk::ListBoxRow*>(findByName(*window, "link_annotation_row_c1"))->get_activatable());
    EXPECT_NE(testing_support::findLabelByText(*window, "Currently linked"), nullptr);

    struct Case {
        std::string query;
        std::vector<std::string> rows;
        std::string note;
    } cases[] = {
        {"CARPET", {"carpet tiles"}, ""},
        {"Tiles ", {}, "No line item matches \"Tiles \"."},
        {"", {"Flooring", "carpet tiles", "c2", "Walls"}, ""},
    };
    auto* entry = dynamic_cast<Gtk::SearchEntry*>(findByName(*window, "link_annotation_search"));
    for (const auto& c : cases) {
        entry->set_text(c.query);
        EXPECT_TRUE(testing_support::pumpUntil([&] { return rowTexts() == c.rows && note() == c.note; }))
            << c.query << ": " << rowTexts().size() << " rows, note " << note();
    }
    testing_support::tap(*findByName(*window, "link_annotation_cancel"));
    EXPECT_EQ(testing_support::runUntilComplete(result), std::nullopt);
}

TEST_F(LinkDialog, ARowLinksAndAChipUnlinks) {
    const auto carpet = treeItem("c1", "Carpet");
    struct Case {
        std::string tapped;
        std::string lineItemId;
        bool link;
    } cases[] = {
        {"link_annotation_row_w", "w", true},
        {"link_annotation_chip_close_c1", "c1", false},
    };
    for (const auto& c : cases) {
        auto result = showLinkAnnotationDialogView(*view, {carpet, treeItem("w", "Walls")}, {carpet});
        pumpUntilIdle();
        // The linked row takes no tap.
        testing_support::tap(*findByName(*window, "link_annotation_row_c1"));
        pumpUntilIdle();
        EXPECT_FALSE(result.isDone()) << c.tapped;
        testing_support::tap(*findByName(*window, c.tapped));
        const auto chosen = testing_support::runUntilComplete(result);
        ASSERT_TRUE(chosen) << c.tapped;
        EXPECT_EQ(chosen->lineItemId, c.lineItemId);
        EXPECT_EQ(chosen->link, c.link);
        pumpUntilIdle();
    }
}

TEST_F(LinkDialog, AnEmptyTreeSaysHowToAddItems) {
    auto result = showLinkAnnotationDialogView(*view, {}, {});
    pumpUntilIdle();
    EXPECT_EQ(note(), "This assessment has no line items yet. Add one in Material List, then link the measurement to it.");
    EXPECT_EQ(findByName(*window, "link_annotation_linked_caption"), nullptr);
    engine::ui::OverlayLayer::of(*view)->closeTop();
    EXPECT_EQ(testing_support::runUntilComplete(result), std::nullopt);
}

}  // namespace
