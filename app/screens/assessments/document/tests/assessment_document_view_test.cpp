// The assessment document view under Xvfb: the resolver follows the
// assessment's line items without loading the document again.

#include "app/screens/assessments/document/remote_ui_assessment_document_view.h"

#include "app/services/providers/assessment_line_items_provider.h"
#include "loopback_fixture.h"
#include "testing/loop.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using testing_support::Reply;

const char* const kDocument = R"({"imports": ["quillory"], "components": {
  "root": {"$": "widget", "name": "Text", "args": {"text": "Framing l1"}}}})";

std::string tree(const std::string& name) {
    return R"({"allItems":[{"id":"l1","name":")" + name +
           R"(","childLineItems":[{"id":"c1","name":"Child"}],"citations":[{"id":"cit1","label":"Plan"}]}]})";
}

class AssessmentDocumentViewTest : public assessment_document_testing::LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        backend_.on("GET", "/go-api/assessments/:id/line-items-tree",
                    [this](const testing_support::LoggedRequest&) {
                        if (tree_->empty()) return Reply::json(400, {{"error", "bad"}});
                        return Reply::text(200, *tree_, "application/json");
                    });
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(500, 300);
    }
    void TearDown() override {
        window_.reset();
        testing_support::pumpUntilIdle();
        LoopbackTest::TearDown();
    }

    quillory::RemoteUiAssessmentDocumentView& show(quillory::RemoteUiAssessmentDocumentInputs inputs) {
        view_ = Gtk::manage(new quillory::RemoteUiAssessmentDocumentView(scope_->ref(), std::move(inputs)));
        window_->add(*view_);
        window_->show_all();
        testing_support::pumpUntil([&] { return window_->get_mapped(); });
        return *view_;
    }
    std::optional<std::string> label(const std::string& id) const {
        const auto reference = (*view_->references())(id);
        if (!reference) return std::nullopt;
        return reference->label;
    }

    std::shared_ptr<std::string> tree_ = std::make_shared<std::string>(tree("Framing"));
    std::unique_ptr<Gtk::Window> window_;
    quillory::RemoteUiAssessmentDocumentView* view_ = nullptr;
};

TEST_F(AssessmentDocumentViewTest, NewLineItemsRebuildTheResolverButNotTheDocument) {
    quillory::RemoteUiAssessmentDocumentInputs inputs;
    inputs.document = testing_support::compileRemoteUiDocument(kDocument, {.surface = "lineItem.details"});
    inputs.data = std::make_shared<const vondi::RemoteUiHostData>();
    inputs.onEvent = [](const std::string&, const vondi::RemoteUiMap&) {};
    inputs.assessmentId = "a1";
    auto& view = show(std::move(inputs));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return label("l1") == "Framing"; }));
    EXPECT_EQ(label("c1"), "Child");
    EXPECT_EQ(label("cit1"), "Plan");
    EXPECT_FALSE(view.documentView().showingError());
    const int loads = view.documentView().loadCount();
    const auto before = view.references();

    *tree_ = tree("Wall framing");
    container_->refresh(quillory::assessmentLineItemsProvider("a1"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return label("l1") == "Wall framing"; }));
    EXPECT_NE(view.references(), before);
    EXPECT_EQ(view.documentView().loadCount(), loads);
}

TEST_F(AssessmentDocumentViewTest, AFailedReloadKeepsTheItemsRead) {
    quillory::RemoteUiAssessmentDocumentInputs inputs;
    inputs.document = testing_support::compileRemoteUiDocument(kDocument, {.surface = "lineItem.details"});
    inputs.data = std::make_shared<const vondi::RemoteUiHostData>();
    inputs.assessmentId = "a1";
    show(std::move(inputs));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return label("l1") == "Framing"; }));

    tree_->clear();  // the next read fails
    container_->refresh(quillory::assessmentLineItemsProvider("a1"));
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return container_->read(quillory::assessmentLineItemsProvider("a1")).hasError(); }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(label("l1"), "Framing");
    EXPECT_EQ(label("cit1"), "Plan");
}

TEST_F(AssessmentDocumentViewTest, WithoutAnAssessmentOrItemsNothingResolves) {
    quillory::RemoteUiAssessmentDocumentInputs inputs;
    inputs.document = testing_support::compileRemoteUiDocument(kDocument, {.surface = "lineItem.details"});
    inputs.data = std::make_shared<const vondi::RemoteUiHostData>();
    show(std::move(inputs));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(label("l1"));
    EXPECT_TRUE(backend_.requests().empty());
}

}  // namespace
