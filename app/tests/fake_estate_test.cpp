// The seeded estate of the program against fakes: what the dashboard and an
// assessment ask for is answered, and the app's own clients and records
// decode every reply; the drawn drawings and photos open.

#include "app/services/api/assessment_files_api.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/api/assessment_pages_api.h"
#include "app/services/api/assessment_todos_api.h"
#include "app/services/api/damage_items_api.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/pdf_page_service.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/line_item_tree.h"
#include "app/services/providers/ticket_replies.h"
#include "engine/async/future.h"
#include "testing/fake_backend.h"
#include "testing/fake_estate.h"
#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/system_notifications/system_notification.h"

#include <gdkmm/pixbufloader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::EstateAssessment;
using testing_support::FakeEstate;
using testing_support::runUntilComplete;
using vondi::Json;

class SeededEstate : public ::testing::Test {
protected:
    testing_support::FakeBackend backend;
    std::shared_ptr<FakeEstate> estate = std::make_shared<FakeEstate>(FakeEstate::seeded());
    std::shared_ptr<vondi::HttpClientWrapper> http;

    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        testing_support::serveEstate(estate, backend, nullptr);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("estate-token")); };
        http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
    }
    void TearDown() override { vondi::Config::resetForTesting(); }

    vondi::HttpResponse get(const std::vector<std::string>& segments) {
        return runUntilComplete(http->get(vondi::apiUrl(segments)));
    }
};

std::set<std::string> marksOf(const testing_support::EstateDrawing& drawing) {
    std::set<std::string> ids;
    for (const auto& page : drawing.pages) {
        for (const auto& mark : page.marks) ids.insert(mark.id);
    }
    return ids;
}

// The dashboard's lists: the user's and the team's assessments, one of each kind, owned by the user.
TEST_F(SeededEstate, DashboardListsDecodeAsOneAssessmentOfEachKind) {
    vondi::HttpResponse mine = runUntilComplete(
        http->post(vondi::apiUrl({"assessments"}), {.body = Json::object({{"first", 20}, {"offset", 0}})}));
    ASSERT_EQ(mine.statusCode, 200);
    Json list = mine.json();
    ASSERT_TRUE(list.is_array());
    std::vector<vondi::AssessmentPtr> assessments;
    for (const Json& element : list) assessments.push_back(vondi::Assessment::fromJson(element));
    std::vector<vondi::AssessmentPtr> team = runUntilComplete(vondi::AssessmentsApi(http).getTeamAssessments());
    ASSERT_EQ(team.size(), assessments.size());

    std::set<vondi::AssessmentType::Value> kinds;
    for (const vondi::AssessmentPtr& assessment : assessments) {
        SCOPED_TRACE(assessment->id);
        kinds.insert(vondi::AssessmentType::fromString(assessment->category));
        EXPECT_TRUE(assessment->name && !assessment->name->empty());
        ASSERT_TRUE(assessment->property);
        EXPECT_TRUE(assessment->createdAt && assessment->updatedAt);
        ASSERT_TRUE(assessment->ownerUser());
        EXPECT_EQ(assessment->ownerUser()->email, std::optional<std::string>(estate->userEmail));
    }
    EXPECT_EQ(kinds, (std::set<vondi::AssessmentType::Value>{vondi::AssessmentType::damageAssessment,
                                                             vondi::AssessmentType::basicAssessment,
                                                             vondi::AssessmentType::tenderAssessment}));

    // What the shell around the dashboard reads: the user's tickets and the active notifications.
    EXPECT_EQ(quillory::decodeTicketList(get({"tickets"})).size(), estate->tickets.size());
    vondi::ActiveSystemNotificationResponse active =
        vondi::ActiveSystemNotificationResponse::fromJson(get({"notifications", "active"}).json());
    EXPECT_TRUE(active.notifications.empty());
}

// Every assessment, through the clients its screens use: the record, its
// line-item tree (whose totals agree with its items), files, drawings with
// their pages and marks, photos, to-dos, measurements and damage items.
TEST_F(SeededEstate, EachAssessmentsRequestsDecodeThroughTheAppsClients) {
    for (const EstateAssessment& seeded : estate->assessments) {
        SCOPED_TRACE(seeded.id);
        vondi::AssessmentPtr assessment = runUntilComplete(vondi::AssessmentsApi(http).getAssessment(seeded.id));
        ASSERT_TRUE(assessment);
        EXPECT_EQ(assessment->category, std::optional<std::string>(seeded.category));
        EXPECT_EQ(assessment->images.size(), seeded.photos.size());
        EXPECT_EQ(assessment->files.size(), seeded.drawings.size() + seeded.files.size());

        vondi::HttpResponse treeReply = get({"assessments", seeded.id, "line-items-tree"});
        ASSERT_EQ(treeReply.statusCode, 200);
        quillory::LineItemsGroupedData tree = quillory::LineItemsGroupedData::fromReply(treeReply);
        ASSERT_EQ(tree.allItems.size(), seeded.lineItems.size());
        // The empty ones (for the empty-state pages) cost nothing.
        if (!seeded.lineItems.empty()) EXPECT_GT(tree.totalCost, 0);
        // A priced item's type goes with its cost type, as the edit dialog shows it.
        std::function<void(const std::vector<vondi::LineItemPtr>&)> typesOf = [&](const auto& items) {
            static const std::map<std::string, std::string> kTypeOfCost = {
                {"LABOUR", "LABOUR"}, {"MATERIALS", "MATERIAL"}, {"PLANT", "EQUIPMENT"},
                {"SUBCONTRACT", "SUBCONTRACT"}, {"OVERHEAD", "OVERHEAD"}};
            for (const vondi::LineItemPtr& item : items) {
                if (item->costType) {
                    EXPECT_EQ(item->lineItemType, kTypeOfCost.at(std::string(item->costType->value()))) << item->id;
                }
                typesOf(item->childLineItems);
            }
        };
        typesOf(tree.allItems);
        quillory::LineItemsGroupedData recomputed = tree;
        quillory::recomputeLineItemTree(recomputed);
        EXPECT_EQ(recomputed.totalCount, tree.totalCount);
        EXPECT_NEAR(recomputed.totalCost, tree.totalCost, 1e-6);
        const quillory::LineItemsFingerprint fingerprint =
            quillory::LineItemsFingerprint::fromJson(get({"assessments", seeded.id, "line-items-fingerprint"}).json());
        EXPECT_EQ(fingerprint.count, tree.totalCount);
        EXPECT_NEAR(fingerprint.totalCost, tree.totalCost, 1e-6);

        quillory::AssessmentFilesData files =
            runUntilComplete(quillory::AssessmentFilesApi(http).listAssessmentFiles(seeded.id));
        ASSERT_EQ(files.images.size(), seeded.photos.size());
        for (const auto& image : files.images) EXPECT_TRUE(image->image) << image->id;
        for (const auto& drawing : seeded.drawings) {
            SCOPED_TRACE(drawing.id);
            vondi::AssessmentFilePtr file = runUntilComplete(quillory::AssessmentFilesApi(http).getFile(drawing.id));
            ASSERT_TRUE(file->file);
            EXPECT_EQ(file->file->contentType, std::optional<std::string>("application/pdf"));
            ASSERT_EQ(file->pages.size(), drawing.pages.size());
            std::set<std::string> marks;
            for (const vondi::PDFPagePtr& page : file->pages) {
                EXPECT_TRUE(page->pageImage);
                for (const auto& result : page->imageMeasurementResults) {
                    for (const vondi::AnnotationPtr& mark : result->annotations) marks.insert(mark->id);
                }
                std::optional<quillory::AssessmentPage> served =
                    runUntilComplete(quillory::AssessmentPagesApi(http).getById(page->id));
                ASSERT_TRUE(served);
                EXPECT_EQ(served->id, page->id);
            }
            EXPECT_EQ(marks, marksOf(drawing));
        }

        quillory::AssessmentTodosPage todos =
            runUntilComplete(quillory::AssessmentTodosApi(http).list(seeded.id, true, 1));
        ASSERT_EQ(todos.todos.size(), seeded.todos.size());
        EXPECT_EQ(todos.allTotal, static_cast<std::int64_t>(seeded.todos.size()));
        EXPECT_EQ(todos.completedTotal + todos.remainingTotal, todos.allTotal);

        std::size_t markCount = 0;
        for (const auto& drawing : seeded.drawings) markCount += marksOf(drawing).size();
        EXPECT_EQ(runUntilComplete(quillory::AssessmentMeasurementsApi(http).list(seeded.id)).size(), markCount);

        for (const auto& photo : seeded.photos) {
            EXPECT_EQ(runUntilComplete(quillory::DamageItemsApi(http).listAssessmentDamageItems(seeded.id, photo.id))
                          .size(),
                      1u)
                << photo.id;
            runUntilComplete(quillory::ImageMeasurementResultsApi(http).listForAssessmentImage(photo.id));
        }
    }
    for (const auto& request : backend.requests()) {
        EXPECT_TRUE(request.path.starts_with("/go-api/")) << request.path;
    }
}

// An id the estate does not hold is a 404, not another assessment's data.
TEST_F(SeededEstate, UnknownIdsAreNotFound) {
    for (const std::vector<std::string>& path : std::vector<std::vector<std::string>>{
             {"assessments", "nope"}, {"assessments", "nope", "files"}, {"assessment-pages", "nope"},
             {"assessment-files", "nope"}, {"assessment-images", "nope"}}) {
        SCOPED_TRACE(path.front());
        try {
            get(path);
            ADD_FAILURE() << "answered";
        } catch (const vondi::ApiError& error) {
            EXPECT_EQ(error.code(), "HTTP_404");
        }
    }
}

// Approvals sent through the batch edit show in later trees, down into nested
// groups; a batch with a bad entry is refused whole.
TEST_F(SeededEstate, BatchEditApprovalsShowInTheTree) {
    const auto put = [&](Json items) {
        return runUntilComplete(http->put(vondi::apiUrl({"line-items", "batch-edit"}),
                                          {.body = Json::object({{"items", std::move(items)}})}));
    };
    const auto approvedIds = [&] {
        std::set<std::string> ids;
        std::vector<Json> pending;
        const Json tree = get({"assessments", "asm-tender", "line-items-tree"}).json();
        for (const Json& item : tree["allItems"]) pending.push_back(item);
        while (!pending.empty()) {
            const Json item = pending.back();
            pending.pop_back();
            if (item.contains("approvedBy") && !item["approvedBy"].empty()) ids.insert(item["id"].get<std::string>());
            if (item.contains("childLineItems")) {
                for (const Json& child : item["childLineItems"]) pending.push_back(child);
            }
        }
        return ids;
    };
    const auto entry = [](const char* uid, Json approved) { return Json::object({{"uid", uid}, {"approved", approved}}); };

    EXPECT_EQ(put(Json::array({entry("li-te-doorsets", true), entry("li-te-hanging", true)})).statusCode, 200);
    EXPECT_EQ(approvedIds(), (std::set<std::string>{"li-te-doorsets", "li-te-hanging"}));
    EXPECT_EQ(put(Json::array({entry("li-te-hanging", false)})).statusCode, 200);
    EXPECT_EQ(approvedIds(), std::set<std::string>{"li-te-doorsets"});

    try {
        put(Json::array({entry("li-te-studs", true), entry("li-te-doorsets", "no")}));
        ADD_FAILURE() << "answered";
    } catch (const vondi::ApiError&) {
    }
    EXPECT_EQ(approvedIds(), std::set<std::string>{"li-te-doorsets"}) << "nothing of a refused batch applies";
}

// The generated bytes: the PDF opens in the app's page renderer at its page
// size, and page images and photos decode as PNG.
TEST_F(SeededEstate, DrawingsAndPhotosAreRealDocuments) {
    const EstateAssessment& tender = *estate->find("asm-tender");
    const auto& drawing = tender.drawings.front();
    const std::string pdf = testing_support::drawingPdf(drawing);
    ASSERT_TRUE(pdf.starts_with("%PDF-"));
    auto rendered = quillory::PdfPageService().renderPage(
        quillory::PdfDocumentRef::fromBytes(std::vector<std::uint8_t>(pdf.begin(), pdf.end()), drawing.name));
    ASSERT_TRUE(rendered);
    // A3 landscape at the renderer's 48 dpi.
    EXPECT_NEAR(rendered->width, 1191 * 48 / 72.0, 1);
    EXPECT_NEAR(rendered->height, 842 * 48 / 72.0, 1);

    auto decode = [](const std::string& png) {
        auto loader = Gdk::PixbufLoader::create("png");
        loader->write(reinterpret_cast<const guint8*>(png.data()), png.size());
        loader->close();
        return loader->get_pixbuf();
    };
    auto page = decode(testing_support::drawingPagePng(drawing.pages.front()));
    EXPECT_EQ(page->get_width(), 1191);
    auto photo = decode(testing_support::photoPng(tender.photos.front()));
    EXPECT_GT(photo->get_width(), 0);
}

}  // namespace
