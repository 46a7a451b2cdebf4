// Figure media read from a loopback backend: which request each reference
// sends, exactly as encoded, and what the figure gets back.

#include "app/screens/assessments/document/assessment_figure_media.h"
#include "loopback_fixture.h"

#include "engine/async/clock.h"
#include "testing/loop.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillory::resolveAssessmentFigureMedia;
using testing_support::Reply;
using vondi::Json;

const char* const kPage =
    R"({"id":"p1","kind":"PDF_PAGE","pageImage":{"id":"s1","key":"pages/p1.png"},"scaleDenominator":100,)"
    R"("paperFormat":"A3","pageWidth":420,"pageHeight":297,"imageMeasurementResults":[{"id":"r1"},{"id":"r2"}]})";
const char* const kImage = R"({"id":"i7","image":{"id":"s7","key":"photos/i7.jpg"},"imageMeasurementResults":[{"id":"r7"}]})";

class AssessmentFigureMediaTest : public assessment_document_testing::LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        backend_.on("GET", "/*", [next = next_](const testing_support::LoggedRequest&) { return *next; });
    }

    engine::Future<std::optional<vondi::RemoteUiFigureMedia>> resolve(const std::string& reference) {
        ref_ = std::make_unique<engine::Ref>(scope_->ref());
        return resolveAssessmentFigureMedia(*ref_, reference);
    }

    // Lets a retry wait pass once the failed attempt has scheduled it.
    ::testing::AssertionResult advanceWhenDue(engine::Duration after) {
        const auto due = clock_->monotonicNow() + after;
        if (!testing_support::pumpUntil([&] { return clock_->nextDue() == due; })) {
            return ::testing::AssertionFailure() << "no wait of " << after.count() << "us";
        }
        clock_->advance(after);
        return ::testing::AssertionSuccess();
    }

    // The client's retry waits pass only when the test says so.
    engine::ScopedVirtualClock clock_;
    // What the next request is answered with.
    std::shared_ptr<Reply> next_ = std::make_shared<Reply>(Reply::empty(404));
    std::unique_ptr<engine::Ref> ref_;
};

TEST_F(AssessmentFigureMediaTest, EachReferenceSendsOneRequestAndGivesMediaNoneOrAnError) {
    enum class Result { media, none, error };
    struct Row {
        std::string reference;
        std::optional<std::string> path;  // none: nothing may be sent
        Reply reply;
        Result result;
        int retries = 0;  // further attempts after the first, each after its wait
    };
    const std::string pageWithoutHeight = R"({"id":"p2","kind":"PDF_PAGE","pageImage":{"id":"s2","key":"k"},"pageWidth":420})";
    const std::vector<Row> rows = {
        {"assessment-page:p1", "/go-api/assessment-pages/p1", Reply::text(200, kPage, "application/json"), Result::media},
        {"assessment-page: p2 ", "/go-api/assessment-pages/p2", Reply::text(200, pageWithoutHeight, "application/json"),
         Result::media},
        {"assessment-page:p3", "/go-api/assessment-pages/p3", Reply::json(404, Json::object()), Result::none},
        {"assessment-page:p4", "/go-api/assessment-pages/p4", Reply::json(403, Json::object()), Result::none},
        {"assessment-page:p5", "/go-api/assessment-pages/p5",
         Reply::text(200, R"({"id":"p5","kind":"PDF_PAGE"})", "application/json"), Result::none},
        {"assessment-page:", std::nullopt, Reply::empty(200), Result::none},
        {"assessment-page:   ", std::nullopt, Reply::empty(200), Result::none},
        {"assessment-image:i7", "/go-api/assessment-images/i7", Reply::text(200, kImage, "application/json"), Result::media},
        {"i7", "/go-api/assessment-images/i7", Reply::text(200, kImage, "application/json"), Result::media},
        {"assessment-image:i8", "/go-api/assessment-images/i8",
         Reply::text(200, R"({"id":"i8"})", "application/json"), Result::none},
        {"assessment-image:i9", "/go-api/assessment-images/i9", Reply::json(500, Json::object()), Result::error, 2},
        {"assessment-image:a/b?c", "/go-api/assessment-images/a%2Fb%3Fc", Reply::text(200, kImage, "application/json"),
         Result::media},
        {"assessment-image: .. ", std::nullopt, Reply::empty(200), Result::error},
        {"assessment-image:", std::nullopt, Reply::empty(200), Result::none},
        // Only the exact prefixes are read: anything else is a photo id.
        {"Assessment-Page:p1", "/go-api/assessment-images/Assessment-Page%3Ap1", Reply::text(200, kImage, "application/json"),
         Result::media},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reference);
        *next_ = row.reply;
        const std::size_t before = backend_.requests().size();
        const auto future = resolve(row.reference);
        for (int attempt = 1; attempt <= row.retries; ++attempt) {
            ASSERT_TRUE(backend_.waitForRequests(before + attempt));
            ASSERT_TRUE(advanceWhenDue(std::chrono::seconds(1 << (attempt - 1))));
        }
        ASSERT_TRUE(testing_support::pumpUntil([&] { return future.isDone(); }));
        const auto& requests = backend_.requests();
        if (row.path) {
            ASSERT_EQ(requests.size(), before + 1 + row.retries);
            EXPECT_EQ(requests[before].method, "GET");
            EXPECT_EQ(requests[before].path, *row.path);
        } else {
            EXPECT_EQ(requests.size(), before);
        }
        ASSERT_EQ(future.hasError(), row.result == Result::error);
        if (row.result == Result::error) {
            EXPECT_TRUE(future.error());
            continue;
        }
        EXPECT_EQ(future.value().has_value(), row.result == Result::media);
    }
}

TEST_F(AssessmentFigureMediaTest, AServerErrorLeavesTheFigureOnImageUnavailable) {
    *next_ = Reply::json(500, Json::object());
    Gtk::Window window;
    auto* figure = Gtk::manage(new vondi::RemoteUiFigure(scope_->ref(), {.ref = "assessment-image:i9"}));
    figure->set_size_request(300, -1);
    window.add(*figure);
    window.show_all();
    ASSERT_TRUE(backend_.waitForRequests(1));
    ASSERT_TRUE(advanceWhenDue(std::chrono::seconds(1)));
    ASSERT_TRUE(backend_.waitForRequests(2));
    ASSERT_TRUE(advanceWhenDue(std::chrono::seconds(2)));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return figure->placeholderText() == vondi::RemoteUiFigure::kUnavailable; }));
    EXPECT_EQ(backend_.requests().size(), 3u);
}

TEST_F(AssessmentFigureMediaTest, PageAndPhotoMediaCarryTheirFields) {
    *next_ = Reply::text(200, kPage, "application/json");
    const auto page = testing_support::runUntilComplete(resolve("assessment-page:p1"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->image.key, "pages/p1.png");
    ASSERT_EQ(page->results.size(), 2u);
    EXPECT_EQ(page->results[1]->id, "r2");
    EXPECT_EQ(page->scaleDenominator, 100);
    EXPECT_EQ(page->paperFormat, "A3");
    EXPECT_EQ(page->physicalPageSize, (vondi::MarkSize{420, 297}));

    *next_ = Reply::text(200, kImage, "application/json");
    const auto photo = testing_support::runUntilComplete(resolve("assessment-image:i7"));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->image.key, "photos/i7.jpg");
    ASSERT_EQ(photo->results.size(), 1u);
    EXPECT_FALSE(photo->scaleDenominator);
    EXPECT_FALSE(photo->paperFormat);
    EXPECT_FALSE(photo->physicalPageSize);

    *next_ = (Reply::text(200, R"({"id":"p2","kind":"PDF_PAGE","pageImage":{"id":"s2","key":"k"},"pageWidth":420})",
                            "application/json"));
    const auto noHeight = testing_support::runUntilComplete(resolve("assessment-page:p2"));
    ASSERT_TRUE(noHeight);
    EXPECT_EQ(noHeight->physicalPageSize, vondi::MarkSize{});
}

}  // namespace
