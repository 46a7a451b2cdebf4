// The drawing viewer's document: how it is named, signed, fetched (in one GET
// or by ranges from a second loopback origin standing for the object store),
// retried, shown and reported.
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/pdf_document_source.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "engine/ui/pdf/document_ref.h"
#include "engine/ui/pdf/pdf_view.h"
#include "testing/drawing_sheets.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/range_reply.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/tests/supplied_client.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>

using namespace quillory;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::RangeFaults;
using testing_support::Reply;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

const std::string& drawing() {
    static const std::string bytes =
        testing_support::drawingSheetsPdf({.sheets = 2, .lineSegments = 200, .hatchedRegions = 4, .textRuns = 10});
    return bytes;
}

bool shows(Gtk::Widget& root, const char* name) {
    Gtk::Widget* widget = testing_support::findByName(root, name);
    return widget && widget->is_visible() && widget->get_mapped();
}

std::string labelText(Gtk::Widget& root, const char* name) {
    auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(root, name));
    return label ? std::string(label->get_text()) : std::string("<none>");
}

}  // namespace

class DocumentViewerTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;  // the REST service, which signs addresses
    FakeBackend store;    // the object store's own origin
    RangeFaults faults;
    bool notAPdf = false;  // every answer of the store is broken bytes
    std::optional<Reply> signingReply;
    std::string blobPath = "/blob/";
    int signings = 0;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::optional<vondi::SuppliedClient> supplied;
    std::unique_ptr<Gtk::Window> window;
    DocumentViewer* viewer = nullptr;
    std::vector<int> pageRequests;

    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        vondi::signedUrlCache().clear();
        vondi::FileCacheService::resetForTesting();
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        supplied.emplace(std::make_shared<vondi::HttpClientWrapper>(token, token));
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            if (signingReply) return *signingReply;
            ++signings;
            const std::string key = Json::parse(request.body).value("key", "");
            return Reply::json(200, Json{{"url", store.baseUrl() + blobPath + key + "?X-Amz-Signature=sig" +
                                                     std::to_string(signings)},
                                         {"expiresIn", 3600}});
        });
        store.on("GET", "/blob/:key", [this](const LoggedRequest& request) {
            if (notAPdf) return testing_support::rangeReply(request, "%PDF-1.7 broken");
            return testing_support::rangeReply(request, drawing(), faults);
        });
    }
    void TearDown() override {
        window.reset();
        testing_support::pumpUntilIdle();
        supplied.reset();
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        vondi::FileCacheService::resetForTesting();
        vondi::signedUrlCache().clear();
        vondi::Config::resetForTesting();
    }

    static std::shared_ptr<vondi::AssessmentFile> file(const std::string& id, std::optional<std::int64_t> size,
                                                       const std::string& key = "") {
        vondi::S3Object object(id + "-object", "other-bucket", key.empty() ? id + ".pdf" : key);
        object.size = size;
        auto made = std::make_shared<vondi::AssessmentFile>(id, id + ".pdf", object);
        return made;
    }

    void open(std::shared_ptr<const vondi::AssessmentFile> shown, int pageIndex = 0) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        viewer = Gtk::manage(new DocumentViewer(engine::Ref(), inputsFor(std::move(shown), pageIndex)));
        window->add(*viewer);
        window->show_all();
    }
    DocumentViewerInputs inputsFor(std::shared_ptr<const vondi::AssessmentFile> shown, int pageIndex) {
        return {.assessmentId = "a1",
                .file = std::move(shown),
                .pageIndex = pageIndex,
                .onPageChanged = [this](int page) { pageRequests.push_back(page); }};
    }
    bool showsPages() {
        const bool ok = testing_support::pumpUntil([&] { return viewer->pageCount() > 0 && !shows(*viewer, "pdf_render_error"); });
        if (!ok) {
            std::string state = viewer->loading() ? "loading" : "not loading";
            if (viewer->loadError()) state += " error " + *viewer->loadError();
            if (viewer->documentRef()) {
                if (auto shared = engine::ui::pdf::SharedDocument::find(viewer->documentRef()->key()))
                    state += " shared " + std::to_string(static_cast<int>(shared->status())) + " " + shared->error();
            }
            ADD_FAILURE() << state << "\n" << allLogs();
        }
        return ok;
    }
    bool showsRenderError() {
        return testing_support::pumpUntil([&] { return shows(*viewer, "pdf_render_error"); });
    }
    std::vector<LoggedRequest> blobGets() const {
        std::vector<LoggedRequest> out;
        for (const auto& request : store.requests()) out.push_back(request);
        return out;
    }
    std::string allLogs() const {
        std::string text;
        for (const Json& record : logs->bufferedRecords()) text += record.dump() + "\n";
        return text;
    }
};

TEST_F(DocumentViewerTest, SizeDecidesBetweenOneGetAndRangeRequests) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> size;
        RangeFaults faults;
        bool ranged;
    } cases[] = {
        {"just under 8 MiB", 8'388'607, {}, false},
        {"8 MiB", 8'388'608, {}, true},
        {"unknown size", std::nullopt, {}, true},
        {"a store that answers ranges with 200", std::nullopt, {.ignoreRanges = true}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults = c.faults;
        const std::size_t before = store.requests().size();
        open(file("f-size-" + std::to_string(n++), c.size));
        ASSERT_TRUE(showsPages());
        EXPECT_EQ(viewer->pageCount(), 2);
        auto* ref = dynamic_cast<PdfAssessmentDocumentRef*>(viewer->documentRef().get());
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->useRanges(), c.ranged);
        ASSERT_GT(store.requests().size(), before);
        const LoggedRequest& first = store.requests()[before];
        EXPECT_EQ(first.header("Range").has_value(), c.ranged);
        for (std::size_t i = before; i < store.requests().size(); ++i) {
            EXPECT_FALSE(store.requests()[i].header("Authorization"));
            EXPECT_FALSE(store.requests()[i].header("Cookie"));
        }
        EXPECT_FALSE(viewer->rangeRetryDone());
    }
    // The signing request carried the file scope; no record holds a signed address.
    EXPECT_EQ(Json::parse(backend.requestsTo("/go-api/s3-objects/download-url")[0].body).value("assessmentFileId", ""),
              "f-size-0");
    EXPECT_NE(allLogs().find("PDF URL resolved"), std::string::npos);
    EXPECT_EQ(allLogs().find("X-Amz-Signature"), std::string::npos);
    EXPECT_EQ(allLogs().find(store.baseUrl()), std::string::npos);
}

TEST_F(DocumentViewerTest, ABrokenRangeReplyRetriesOnceWithoutRangesInPlace) {
    for (RangeFaults fault : {RangeFaults{.wrongRange = true}, RangeFaults{.shortBody = true}}) {
        faults = fault;
        const int signedBefore = signings;
        const std::size_t before = store.requests().size();
        open(file(fault.wrongRange ? "f-wrong" : "f-short", std::nullopt));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return viewer->rangeRetryDone(); }));
        auto* pageView = testing_support::findByName(*viewer, "pdf_page_view");
        ASSERT_TRUE(showsPages());
        // The same page view shows the reloaded document.
        EXPECT_EQ(testing_support::findByName(*viewer, "pdf_page_view"), pageView);
        EXPECT_EQ(signings - signedBefore, 2);
        const LoggedRequest& last = store.requests().back();
        EXPECT_FALSE(last.header("Range"));
        EXPECT_NE(last.rawQuery.find("sig" + std::to_string(signings)), std::string::npos);
        EXPECT_GT(store.requests().size(), before + 1);
        auto* ref = dynamic_cast<PdfAssessmentDocumentRef*>(viewer->documentRef().get());
        ASSERT_TRUE(ref);
        EXPECT_FALSE(ref->useRanges());
    }
    const std::string logged = allLogs();
    EXPECT_NE(logged.find("PDF rendering error: the server sent a"), std::string::npos);
    EXPECT_EQ(logged.find("X-Amz-Signature"), std::string::npos);
}

TEST_F(DocumentViewerTest, ASecondFailureShowsTheErrorViewUntilRetry) {
    notAPdf = true;
    open(file("f-broken", std::nullopt));
    // The retry without ranges has signed anew and failed as well.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        auto shared = viewer->documentRef() ? engine::ui::pdf::SharedDocument::find(viewer->documentRef()->key()) : nullptr;
        auto* ref = shared ? dynamic_cast<PdfAssessmentDocumentRef*>(shared->ref().get()) : nullptr;
        return signings == 2 && ref && !ref->useRanges() && shared->status() == engine::ui::pdf::SharedDocument::Status::failed;
    }));
    ASSERT_TRUE(showsRenderError());
    EXPECT_TRUE(viewer->rangeRetryDone());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(signings, 2);  // no third attempt by itself
    EXPECT_EQ(labelText(*viewer, "pdf_error_title"), "Unable to display this PDF");
    EXPECT_EQ(labelText(*viewer, "pdf_error_detail"), "The document may be corrupted or use an unsupported format.");
    const Json* record = nullptr;
    for (const Json& r : logs->bufferedRecords()) {
        if (r.value("message", "").rfind("PDF rendering error: ", 0) == 0) record = &r;
    }
    ASSERT_TRUE(record);
    EXPECT_NE(record->dump().find("\"fileName\":\"f-broken.pdf\""), std::string::npos) << record->dump();

    notAPdf = false;
    auto* retry = dynamic_cast<Gtk::Button*>(testing_support::findByName(*testing_support::findByName(*viewer, "pdf_render_error"), "pdf_retry"));
    ASSERT_TRUE(retry);
    testing_support::tap(*retry);
    ASSERT_TRUE(showsPages());
    EXPECT_EQ(signings, 3);
}

TEST_F(DocumentViewerTest, AFailedReloadShowsItsTextUntilRetry) {
    faults.wrongRange = true;
    open(file("f-reload", std::nullopt));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return viewer->documentRef() != nullptr; }));
    // The address cannot be signed again for the retry without ranges.
    signingReply = Reply::json(500, Json{{"message", "signing is down"}});
    bool shown = false;
    for (int i = 0; i < 40 && !shown; ++i) {
        shown = testing_support::pumpUntil(
            [&] { return labelText(*viewer, "pdf_error_title").rfind("Failed to reload PDF document: ", 0) == 0; },
            std::chrono::milliseconds(200));
        if (!shown) clock->advance(std::chrono::seconds(5));
    }
    ASSERT_TRUE(shown) << labelText(*viewer, "pdf_error_title");
    EXPECT_TRUE(viewer->rangeRetryDone());

    signingReply.reset();
    testing_support::tap(*testing_support::findByName(*testing_support::findByName(*viewer, "pdf_load_error"), "pdf_retry"));
    ASSERT_TRUE(showsPages());
    EXPECT_FALSE(viewer->loadError());
    EXPECT_FALSE(store.requests().back().header("Range"));
}

TEST_F(DocumentViewerTest, BytesInMemorySendNothingAndRetryLoadsThemAgain) {
    // Bytes that do not open: the failure view, and no retry without ranges.
    notAPdf = true;
    auto held = file("f-held", 100);
    runUntilComplete(held->file->getBinary());
    ASSERT_TRUE(held->file->cachedBytes());
    const std::size_t sent = store.requests().size() + backend.requests().size();
    open(held);
    ASSERT_TRUE(showsRenderError());
    EXPECT_FALSE(viewer->rangeRetryDone());
    EXPECT_TRUE(dynamic_cast<engine::ui::pdf::BytesDocumentRef*>(viewer->documentRef().get()));
    auto* firstView = testing_support::findByName(*viewer, "pdf_page_view");

    // "Retry" loads them again: a new reference and page view, still nothing sent.
    auto firstRef = viewer->documentRef();
    testing_support::tap(*testing_support::findByName(*testing_support::findByName(*viewer, "pdf_render_error"), "pdf_retry"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return viewer->documentRef() && viewer->documentRef() != firstRef; }));
    ASSERT_TRUE(showsRenderError());
    EXPECT_NE(testing_support::findByName(*viewer, "pdf_page_view"), firstView);
    EXPECT_EQ(store.requests().size() + backend.requests().size(), sent);
}

TEST_F(DocumentViewerTest, NoFileASigningFailureAndASwitchWhileSigning) {
    auto none = std::make_shared<vondi::AssessmentFile>("f-none", std::string("none.pdf"));
    open(none);
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(viewer->loading());
    EXPECT_EQ(labelText(*viewer, "pdf_error_title"), "No PDF file attached");
    EXPECT_TRUE(store.requests().empty());

    signingReply = Reply::json(500, Json{{"message", "signing is down"}});
    open(file("f-unsigned", std::nullopt));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return viewer->loadError().has_value(); }, std::chrono::seconds(30)));
    for (int i = 0; i < 20 && !shows(*viewer, "pdf_load_error"); ++i) clock->advance(std::chrono::seconds(5));
    EXPECT_EQ(labelText(*viewer, "pdf_error_title"), "Failed to load PDF document");
    EXPECT_NE(allLogs().find("Error loading PDF: "), std::string::npos);

    // A file switched while its address is being signed never shows the first one.
    signingReply = Reply::never();
    open(file("f-first", std::nullopt));
    ASSERT_TRUE(backend.waitForRequests(backend.requests().size() + 0));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    signingReply.reset();
    viewer->setInputs(inputsFor(file("f-second", std::nullopt), 0));
    ASSERT_TRUE(showsPages());
    backend.releasePending(Reply::json(200, Json{{"url", store.baseUrl() + "/blob/f-first.pdf?X-Amz-Signature=x"},
                                                 {"expiresIn", 3600}}));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(viewer->documentRef()->key(), "assessment-file:f-second:f-second.pdf");
    for (const auto& request : store.requests()) EXPECT_EQ(request.path.find("f-first"), std::string::npos);
}

TEST_F(DocumentViewerTest, ProgressReadsBytesWithAndWithoutATotal) {
    // The first kilobyte comes, the rest never.
    store.on("GET", "/slow/:key", Reply::eventStream({{.data = std::string(1024, 'x')}}, false));
    blobPath = "/slow/";
    struct Case {
        std::optional<std::int64_t> size;
        const char* text;
    } cases[] = {{100, "Loading PDF: 1024 / 100 bytes"}, {std::nullopt, "Loading PDF: 1024 bytes"}, {4096, "Loading PDF: 1024 / 4096 bytes"}};
    int n = 0;
    for (const Case& c : cases) {
        open(file("f-progress-" + std::to_string(n++), c.size));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return labelText(*viewer, "pdf_progress") == c.text; }))
            << labelText(*viewer, "pdf_progress");
        EXPECT_TRUE(shows(*viewer, "pdf_progress"));
    }
}

TEST_F(DocumentViewerTest, TheViewerAndASecondReferenceDownloadOnce) {
    auto shown = file("f-shared", 1000);
    open(shown);
    auto ref = runUntilComplete(pdfDocumentRefForFile(*shown, *shown->file));
    auto navigator = engine::ui::pdf::SharedDocument::acquire(ref);
    ASSERT_TRUE(showsPages());
    ASSERT_TRUE(testing_support::pumpUntil([&] { return navigator->status() == engine::ui::pdf::SharedDocument::Status::ready; }));
    EXPECT_EQ(store.requests().size(), 1u);
    EXPECT_EQ(ref->key(), pdfSourceNameForFile(*shown));
}

TEST_F(DocumentViewerTest, ReadyOpensTheGateAndPageReportsReachTheHost) {
    auto later = file("f-gate-never", 10);
    auto waiting = waitForMainPdfReady(*later);
    clock->advance(std::chrono::milliseconds(4999));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(waiting.isDone());
    clock->advance(std::chrono::milliseconds(1));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(waiting.isDone());
    EXPECT_FALSE(waiting.hasError());

    auto shown = file("f-gate", 10);
    open(shown, 0);
    ASSERT_TRUE(showsPages());
    EXPECT_TRUE(waitForMainPdfReady(*shown).isDone());
    EXPECT_EQ(viewer->pageSizesMM().size(), 2u);
    EXPECT_EQ(viewer->pageSizesMM().at(1), (PageSizeMM{2384 * 25.4 / 72, 1684 * 25.4 / 72}));
    EXPECT_EQ(viewer->pageCount(), 2);

    // The user scrolls to the second sheet: the host is asked for index 1.
    auto* pageView = testing_support::findByName(*viewer, "pdf_page_view");
    ASSERT_TRUE(pageView);
    testing_support::InputDriver input(*window);
    for (int i = 0; i < 40 && pageRequests.empty(); ++i) input.scroll(input.at(*pageView), 0, 3);
    ASSERT_FALSE(pageRequests.empty());
    EXPECT_EQ(pageRequests.back(), 1);
}

TEST_F(DocumentViewerTest, AReplacedPageViewReportsNothingToTheViewer) {
    open(file("f-replaced", 10), 0);
    ASSERT_TRUE(showsPages());
    pageRequests.clear();
    viewer->setInputs(inputsFor(std::make_shared<vondi::AssessmentFile>("f-replaced-none", std::string("none.pdf")), 0));
    // The replaced view lives on until idle, still the controller's: what it reports is not the new file's.
    viewer->pdfController().jumpToPage(2);
    EXPECT_TRUE(pageRequests.empty());
    EXPECT_EQ(viewer->loadError(), std::optional<std::string>("No PDF file attached"));
}

TEST(PdfRenderingScale, FollowsTheFitAndThePixelRatio) {
    struct Case {
        double w, h, W, H, r, scale;
    } cases[] = {
        {612, 792, 1280, 800, 1, 1.25 * 800.0 / 792},
        {2384, 1684, 1920, 1080, 1, 1.25 * 1920.0 / 2384 < 1.25 * 1080.0 / 1684 ? 1.25 * 1920.0 / 2384 : 1.25 * 1080.0 / 1684},
        {100, 100, 1920, 1080, 2, 4},  // capped at 2r
        {612, 792, 1280, 800, 2, 2.5 * 800.0 / 792},
        {0, 792, 1280, 800, 1, 2},
        {612, -1, 1280, 800, 2, 4},
        {612, 792, 0, 800, 1, 2},
        {612, 792, 1280, -3, 1.5, 3},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(pdfRenderingScale(c.w, c.h, c.W, c.H, c.r), c.scale, 1e-9) << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
    }
}

TEST(PdfSourceName, NamesTheFileAndItsPreviewOrFile) {
    vondi::AssessmentFile plain("f1", std::string("a.pdf"), vondi::S3Object("o1", "b", "k/file.pdf"));
    EXPECT_EQ(pdfSourceNameForFile(plain), "assessment-file:f1:k/file.pdf");
    plain.previewFile = vondi::S3Object("o2", "b", "k/preview.pdf");
    EXPECT_EQ(pdfSourceNameForFile(plain), "assessment-file:f1:k/preview.pdf");
    vondi::AssessmentFile none("f2");
    EXPECT_EQ(pdfSourceNameForFile(none), "assessment-file:f2:");
}
