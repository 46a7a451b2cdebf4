// The page's marks in one dialog, over the assessment's tree.
#include "app/screens/assessments/widgets/annotation_list_item.h"
#include "app/services/providers/tests/takeoff/takeoff_fixture.h"

#include "app/screens/assessments/widgets/tests/dialog_host.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/annotation.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

using namespace quillory;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::LoggedRequest;
using testing_support::pumpUntilIdle;
using testing_support::Reply;
using vondi::Json;

namespace {

std::shared_ptr<vondi::Annotation> pageMark(std::string id) {
    return std::make_shared<vondi::RectangleAnnotation>(std::move(id), vondi::AnnotationPaint{}, vondi::MarkRect{},
                                                        vondi::AnnotationType::rectangle);
}

class PageAnnotations : public takeoff_testing::TakeoffStateTest {
protected:
    void SetUp() override {
        TakeoffStateTest::SetUp();
        scope = std::make_unique<engine::ListenerScope>(*container);
        backend.on("GET", "/go-api/assessments/:a/line-items-tree", [this](const LoggedRequest&) { return treeReply; });
        host = std::make_unique<link_dialog_testing::DialogHost>();
        window = host->window.get();
        view = host->view;
    }
    void TearDown() override {
        host.reset();
        scope.reset();
        pumpUntilIdle();
        TakeoffStateTest::TearDown();
    }
    std::vector<std::string> linkTexts() {
        std::vector<std::string> out;
        for (auto* w : findAllByName(*window, "annotation_list_item_links")) {
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    }

    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<link_dialog_testing::DialogHost> host;
    Gtk::Window* window = nullptr;
    Gtk::Label* view = nullptr;
    Reply treeReply = Reply::json(200, Json::object());
};

TEST_F(PageAnnotations, RowsOfferOnlyTheLinkAction) {
    const Json tree{{"allItems", Json::array({Json{{"id", "w"},
                                                  {"name", "Walls"},
                                                  {"measurements", Json::array({Json{{"id", "q1"},
                                                                                     {"label", "Area"},
                                                                                     {"value", 1},
                                                                                     {"unit", "m2"},
                                                                                     {"sourceAnchors", Json::array({Json{{"id", "s1"}, {"annotationId", "0x1"}}})}}})}}})}};
    struct Case {
        const char* name;
        Reply tree;
        std::vector<std::string> links;
        bool opensLinkDialog;
    } cases[] = {
        {"loaded", Reply::json(200, tree), {"Linked: Walls", "Not linked"}, true},
        // The link dialog needs the tree too: it reports the failure instead.
        {"tree fails", Reply::json(403, Json{{"error", "no"}}), {"Not linked", "Not linked"}, false},
    };
    for (auto& c : cases) {
        scope.reset();
        start();
        scope = std::make_unique<engine::ListenerScope>(*container);
        treeReply = c.tree;
        auto done = showPageAnnotationsDialog("a1", *view,
                                              {{.annotation = pageMark("0x1"), .measurementText = "4 m²"},
                                               {.annotation = pageMark("local-2"), .measurementText = "2 m"}},
                                              scope->ref());
        pumpUntilIdle();
        EXPECT_NE(testing_support::findLabelByText(*window, "Measurements on this page"), nullptr) << c.name;
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            clock->advance(std::chrono::seconds(1));
            return findByName(*window, "page_annotations_rows") != nullptr;
        })) << c.name;
        EXPECT_EQ(findByName(*window, "page_annotations_loading"), nullptr) << c.name;
        EXPECT_EQ(linkTexts(), c.links) << c.name;
        EXPECT_TRUE(findAllByName(*window, "annotation_list_item_delete").empty()) << c.name;
        const auto edits = findAllByName(*window, "annotation_list_item_edit");
        ASSERT_EQ(edits.size(), 2u) << c.name;
        for (auto* edit : edits) EXPECT_FALSE(edit->get_sensitive()) << c.name;
        const auto links = findAllByName(*window, "annotation_list_item_link");
        ASSERT_EQ(links.size(), 2u);
        EXPECT_TRUE(links[0]->get_sensitive());
        EXPECT_FALSE(links[1]->get_sensitive());
        if (!c.opensLinkDialog) {
            testing_support::tap(*findByName(*window, "page_annotations_close"));
            testing_support::runUntilComplete(done);
            continue;
        }
        // The link action opens the link dialog over the same layer.
        testing_support::tap(*links[0]);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return findByName(*window, "link_annotation_dialog") != nullptr; }))
            << c.name;
        testing_support::tap(*findByName(*window, "link_annotation_cancel"));
        pumpUntilIdle();
        testing_support::tap(*findByName(*window, "page_annotations_close"));
        testing_support::runUntilComplete(done);
        pumpUntilIdle();
    }
}

TEST_F(PageAnnotations, AProgressIndicatorShowsWhileTheTreeLoads) {
    treeReply = Reply::never();
    auto done = showPageAnnotationsDialog("a1", *view, {{.annotation = pageMark("0x1"), .measurementText = "4 m²"}},
                                          scope->ref());
    pumpUntilIdle();
    EXPECT_NE(findByName(*window, "page_annotations_loading"), nullptr);
    EXPECT_EQ(findByName(*window, "page_annotations_rows"), nullptr);
    testing_support::tap(*findByName(*window, "page_annotations_close"));
    testing_support::runUntilComplete(done);
}

}  // namespace
