// The seeded estate of the program against fakes: what the dashboard and an
// assessment ask for is answered, and the app's own clients and records
// decode every reply; the drawn drawings and photos open.

#include "app/services/api/assessment_files_api.h"
#include "vondi_common/uploads/user_files_api.h"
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
#include "app/services/api/line_items_api.h"
#include "app/services/api/resource_schedule_api.h"
#include "testing/fake_backend.h"
#include "testing/fake_estate.h"
#include "testing/fake_store.h"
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
#include "vondi_common/models/damage_item.h"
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

// Fixture for tests that compare the server's answers with the very estate object those answers
// are made from. GoogleTest builds a new fixture for each test, so backend and estate start fresh
// and one test's requests do not show up in another's log.
class SeededEstate : public ::testing::Test {
protected:
    testing_support::FakeBackend backend;
    std::shared_ptr<FakeEstate> estate = std::make_shared<FakeEstate>(FakeEstate::seeded());
    std::shared_ptr<vondi::HttpClientWrapper> http;

    // Config is global to the process, so it is reset first, then pointed at this test's backend,
    // and only then is the estate served and the client made. Requests built with apiUrl before
    // this has run would not go to the fake.
    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        testing_support::serveEstate(estate, backend, nullptr);
        // The wrapper takes two token sources and gets the same one for both. The future is
        // already complete, so no sign-in step has to run on the loop before a request goes out.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("estate-token")); };
        http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
    }
    // Clears the backend's address from the global configuration, since the backend itself goes
    // away with the fixture. KeptEstate inherits this, so its own SetUp needs no matching
    // teardown.
    void TearDown() override { vondi::Config::resetForTesting(); }

    // Runs the loop until the reply is there, so tests read as plain sequential code. An error
    // status comes out as a thrown ApiError, not as a returned response; UnknownIdsAreNotFound and
    // status() depend on that.
    vondi::HttpResponse get(const std::vector<std::string>& segments) {
        return runUntilComplete(http->get(vondi::apiUrl(segments)));
    }
};

// Gathers the mark ids of all pages into one set, which makes comparisons independent of page and
// mark order. An id used twice counts once, and a drawing without pages gives an empty set.
std::set<std::string> marksOf(const testing_support::EstateDrawing& drawing) {
    std::set<std::string> ids;
    for (const auto& page : drawing.pages) {
        for (const auto& mark : page.marks) ids.insert(mark.id);
    }
    return ids;
}

// The dashboard's lists: the user's and the team's assessments, one of each kind, owned by the user.
TEST_F(SeededEstate, DashboardListsDecodeAsOneAssessmentOfEachKind) {
    // The page of 20 has to hold all of the user's own assessments, because the count is compared
    // with the whole estate further down.
    vondi::HttpResponse mine = runUntilComplete(
        http->post(vondi::apiUrl({"assessments"}), {.body = Json::object({{"first", 20}, {"offset", 0}})}));
    ASSERT_EQ(mine.statusCode, 200);
    Json list = mine.json();
    ASSERT_TRUE(list.is_array());
    std::vector<vondi::AssessmentPtr> assessments;
    for (const Json& element : list) assessments.push_back(vondi::Assessment::fromJson(element));
    // The team's list: the colleague's, none of the user's own.
    std::vector<vondi::AssessmentPtr> team = runUntilComplete(vondi::AssessmentsApi(http).getTeamAssessments());
    std::size_t colleagues = 0;
    // An empty ownerId means the assessment belongs to the user; a filled one names a colleague.
    // The comparison adds 0 or 1, so six assessments of which two have an ownerId give 2 for the
    // team's list and leave 4 for the user's.
    for (const auto& seeded : estate->assessments) colleagues += !seeded.ownerId.empty();
    ASSERT_EQ(team.size(), colleagues);
    for (const auto& assessment : team) {
        // Asserted rather than expected because the next line dereferences the owner. That line
        // also holds for an owner without an email, as an empty optional differs from a filled
        // one.
        ASSERT_TRUE(assessment->ownerUser());
        EXPECT_NE(assessment->ownerUser()->email, std::optional<std::string>(estate->userEmail)) << assessment->id;
    }

    // A set, so several assessments of one kind count once. The comparison below demands that
    // these four kinds appear and no fifth, not that there is one assessment for each.
    std::set<vondi::AssessmentType::Value> kinds;
    EXPECT_EQ(assessments.size(), estate->assessments.size() - colleagues);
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
                                                             vondi::AssessmentType::tenderAssessment,
                                                             vondi::AssessmentType::projectManagement}));

    // What the shell around the dashboard reads: the user's tickets and the active notifications.
    EXPECT_EQ(quillory::decodeTicketList(get({"tickets"})).size(), estate->tickets.size());
    // Read from the raw reply and decoded by hand, as the shell's notification record has no
    // client in this test. The seeded estate holds no active notification, so the decoded list
    // must be empty.
    vondi::ActiveSystemNotificationResponse active =
        vondi::ActiveSystemNotificationResponse::fromJson(get({"notifications", "active"}).json());
    EXPECT_TRUE(active.notifications.empty());
}

// Every assessment, through the clients its screens use: the record, its
// line-item tree (whose totals agree with its items), files, drawings with
// their pages and marks, photos, to-dos, measurements and damage items.
TEST_F(SeededEstate, EachAssessmentsRequestsDecodeThroughTheAppsClients) {
    // One pass per assessment through all the clients, with the id traced into every failure
    // message. A failed ASSERT leaves the whole test, so the assessments after it are then not
    // visited.
    for (const EstateAssessment& seeded : estate->assessments) {
        SCOPED_TRACE(seeded.id);
        vondi::AssessmentPtr assessment = runUntilComplete(vondi::AssessmentsApi(http).getAssessment(seeded.id));
        ASSERT_TRUE(assessment);
        EXPECT_EQ(assessment->category, std::optional<std::string>(seeded.category));
        EXPECT_EQ(assessment->images.size(), seeded.photos.size());
        // Drawings are served as assessment files alongside the plain ones, so the record's file
        // list is the sum of both: two drawings and three files make five.
        EXPECT_EQ(assessment->files.size(), seeded.drawings.size() + seeded.files.size());

        vondi::HttpResponse treeReply = get({"assessments", seeded.id, "line-items-tree"});
        ASSERT_EQ(treeReply.statusCode, 200);
        quillory::LineItemsGroupedData tree = quillory::LineItemsGroupedData::fromReply(treeReply);
        // Asserted first, because the checks that follow walk these items. allItems is where the
        // walk starts, and nested items are reached from there through childLineItems.
        ASSERT_EQ(tree.allItems.size(), seeded.lineItems.size());
        // The empty ones (for the empty-state pages) cost nothing.
        if (!seeded.lineItems.empty()) EXPECT_GT(tree.totalCost, 0);
        // A priced item's type goes with its cost type, as the edit dialog shows it.
        std::function<void(const std::vector<vondi::LineItemPtr>&)> typesOf = [&](const auto& items) {
            // The two vocabularies differ for materials and plant, so the names cannot be compared
            // directly. at() throws for a cost type missing from this table, which makes a new
            // cost type fail here until its pair is added.
            static const std::map<std::string, std::string> kTypeOfCost = {
                {"LABOUR", "LABOUR"}, {"MATERIALS", "MATERIAL"}, {"PLANT", "EQUIPMENT"},
                {"SUBCONTRACT", "SUBCONTRACT"}, {"OVERHEAD", "OVERHEAD"}};
            for (const vondi::LineItemPtr& item : items) {
                // An item without a cost type is not checked itself, but its children still are,
                // so priced items below an unpriced group are covered.
                if (item->costType) {
                    EXPECT_EQ(item->lineItemType, kTypeOfCost.at(std::string(item->costType->value()))) << item->id;
                }
                // The lambda calls itself through the std::function it is stored in and captured
                // by reference, which is why that type is spelled out instead of auto. An item
                // without children ends the recursion.
                typesOf(item->childLineItems);
            }
        };
        typesOf(tree.allItems);
        // Recomputing writes into its argument, so it gets a copy and the server's totals stay in
        // tree for the comparison. The copy has its own totals, but its item pointers lead to the
        // same items as the original's.
        quillory::LineItemsGroupedData recomputed = tree;
        quillory::recomputeLineItemTree(recomputed);
        EXPECT_EQ(recomputed.totalCount, tree.totalCount);
        // Sums of doubles added in a different order can differ in their last digits, hence a
        // tolerance for the cost while the count must match exactly.
        EXPECT_NEAR(recomputed.totalCost, tree.totalCost, 1e-6);
        const quillory::LineItemsFingerprint fingerprint =
            quillory::LineItemsFingerprint::fromJson(get({"assessments", seeded.id, "line-items-fingerprint"}).json());
        // The fingerprint is a separate reply and must describe the same tree, so count and cost
        // are held against the totals that were just recomputed.
        EXPECT_EQ(fingerprint.count, tree.totalCount);
        EXPECT_NEAR(fingerprint.totalCost, tree.totalCost, 1e-6);

        quillory::AssessmentFilesData files =
            runUntilComplete(quillory::AssessmentFilesApi(http).listAssessmentFiles(seeded.id));
        ASSERT_EQ(files.images.size(), seeded.photos.size());
        for (const auto& image : files.images) EXPECT_TRUE(image->image) << image->id;
        for (const auto& drawing : seeded.drawings) {
            SCOPED_TRACE(drawing.id);
            // A drawing's id is also its file id, so the drawing is fetched through the files
            // client and comes back with its pages and their measurement results.
            vondi::AssessmentFilePtr file = runUntilComplete(quillory::AssessmentFilesApi(http).getFile(drawing.id));
            ASSERT_TRUE(file->file);
            EXPECT_EQ(file->file->contentType, std::optional<std::string>("application/pdf"));
            ASSERT_EQ(file->pages.size(), drawing.pages.size());
            // Collected over all pages and compared after the loop. A lost mark or a foreign one
            // fails; the page a mark sits on is not compared.
            std::set<std::string> marks;
            for (const vondi::PDFPagePtr& page : file->pages) {
                EXPECT_TRUE(page->pageImage);
                for (const auto& result : page->imageMeasurementResults) {
                    for (const vondi::AnnotationPtr& mark : result->annotations) marks.insert(mark->id);
                }
                // Each page is fetched again by the id found in the file record, which proves that
                // the ids handed out there can be opened through the pages client as well.
                std::optional<quillory::AssessmentPage> served =
                    runUntilComplete(quillory::AssessmentPagesApi(http).getById(page->id));
                ASSERT_TRUE(served);
                EXPECT_EQ(served->id, page->id);
            }
            EXPECT_EQ(marks, marksOf(drawing));

            // The drawing's take-off: every saved mark once, on its layer, and one page when asked.
            const quillory::TakeoffSchedule schedule =
                runUntilComplete(quillory::AssessmentFilesApi(http).fetchTakeoffSchedule(seeded.id, drawing.id));
            std::set<std::string> scheduled;
            for (const auto& layer : schedule.layers) {
                for (const auto& mark : layer.marks) {
                    scheduled.insert(mark.id);
                    EXPECT_FALSE(mark.takeoff.empty()) << mark.id;
                }
            }
            EXPECT_EQ(scheduled, marksOf(drawing));
            // The reply's own count is held against the distinct ids. If two marks were listed and
            // one of them stood on two layers, a count of 3 would fail against a set of 2.
            EXPECT_EQ(schedule.marks, static_cast<std::int64_t>(scheduled.size()));
            // front() needs at least one page, so a drawing without pages skips this. Pages are
            // numbered from 1 here: asking for page 1 must return as many marks as the first
            // seeded page holds.
            if (!drawing.pages.empty()) {
                const quillory::TakeoffSchedule first = runUntilComplete(
                    quillory::AssessmentFilesApi(http).fetchTakeoffSchedule(seeded.id, drawing.id, 1));
                EXPECT_EQ(first.marks, static_cast<std::int64_t>(drawing.pages.front().marks.size()));
            }
        }

        // The flag true asks for completed to-dos as well as open ones, and 1 is the first page.
        // All seeded to-dos of an assessment must fit on that page for the size check to hold.
        quillory::AssessmentTodosPage todos =
            runUntilComplete(quillory::AssessmentTodosApi(http).list(seeded.id, true, 1));
        ASSERT_EQ(todos.todos.size(), seeded.todos.size());
        EXPECT_EQ(todos.allTotal, static_cast<std::int64_t>(seeded.todos.size()));
        EXPECT_EQ(todos.completedTotal + todos.remainingTotal, todos.allTotal);

        // The measurements list has one entry per mark plus those a page lists without a mark. A
        // drawing with three marks and a page whose listedMeasurements is 2 adds 5.
        std::size_t markCount = 0;
        for (const auto& drawing : seeded.drawings) {
            markCount += marksOf(drawing).size();
            // And the measurements listed without a mark.
            for (const auto& page : drawing.pages) markCount += static_cast<std::size_t>(page.listedMeasurements);
        }
        EXPECT_EQ(runUntilComplete(quillory::AssessmentMeasurementsApi(http).list(seeded.id)).size(), markCount);

        for (const auto& photo : seeded.photos) {
            // Every seeded photo carries exactly one damage item. The read-back test further down
            // counts on this too: it adds one to ph-dm-roof and expects two.
            EXPECT_EQ(runUntilComplete(quillory::DamageItemsApi(http).listAssessmentDamageItems(seeded.id, photo.id))
                          .size(),
                      1u)
                << photo.id;
            // The result is dropped on purpose of the check: it passes when the reply decodes
            // without throwing, and its content is not compared.
            runUntilComplete(quillory::ImageMeasurementResultsApi(http).listForAssessmentImage(photo.id));
        }
    }
    // The backend's log holds the requests of all clients used above, so a client that built its
    // address without the common prefix shows up here even if it got an answer.
    for (const auto& request : backend.requests()) {
        EXPECT_TRUE(request.path.starts_with("/go-api/")) << request.path;
    }
}

// An id the estate does not hold is a 404, not another assessment's data.
// The user's library as the file picker reads it: path folders, and files linked to assessments.
TEST_F(SeededEstate, TheUsersLibraryHasPathFoldersAndAssessmentFiles) {
    vondi::UserFileLibrary library = runUntilComplete(vondi::UserFilesApi(http).listLibrary());
    std::map<std::string, int> byFolder;
    for (const vondi::AssessmentFilePtr& file : library.files) {
        ASSERT_TRUE(file->file) << file->id;
        // The path wins as the key; only a file without one is filed under its assessment. A file
        // with neither lands under the bare "assessment:" key, which the expected map does not
        // have, so it fails the comparison.
        ++byFolder[file->path ? *file->path : "assessment:" + file->assessmentId.value_or("")];
    }
    EXPECT_EQ(byFolder, (std::map<std::string, int>{{"assessment:asm-damage", 1},
                                                    {"assessment:asm-tender", 1},
                                                    {"branding", 1},
                                                    {"rate-books", 1},
                                                    {"report-templates", 3}}));
}

// Covers four kinds of record and one list below a record. The nested path matters by itself:
// files of an unknown assessment must be refused, not answered with an empty list.
TEST_F(SeededEstate, UnknownIdsAreNotFound) {
    for (const std::vector<std::string>& path : std::vector<std::vector<std::string>>{
             {"assessments", "nope"}, {"assessments", "nope", "files"}, {"assessment-pages", "nope"},
             {"assessment-files", "nope"}, {"assessment-images", "nope"}}) {
        SCOPED_TRACE(path.front());
        try {
            get(path);
            // Reached only when no exception came, that is, when the server answered an unknown id
            // with a success. Without it the test would pass silently.
            ADD_FAILURE() << "answered";
        } catch (const vondi::ApiError& error) {
            EXPECT_EQ(error.code(), "HTTP_404");
        }
    }
}

// The labour schedules decode as the labour tab reads them: seven trades on the
// damage and tender jobs with overtime, night hours, entries not in hours and
// tasks on line items, none on an empty job, and a failure of its own.
TEST_F(SeededEstate, LabourSchedulesDecodeThroughTheResourceClient) {
    const quillory::ResourceScheduleApi api(http);
    for (const std::string id : {"asm-damage", "asm-tender"}) {
        SCOPED_TRACE(id);
        const vondi::LabourSummary summary = runUntilComplete(api.labour(id));
        std::set<std::string> trades;
        std::set<std::string> types;
        // Counts entries that cannot be added up as hours, such as those the row lists apart from
        // its children. The estate must keep at least one on each of the two jobs.
        std::size_t notInHours = 0;
        for (const auto& row : summary.groups) {
            trades.insert(row.trade);
            for (const auto& [type, split] : row.timeTypes) types.insert(type);
            notInHours += row.notInHours.size();
            // A trade's row must have something beneath it, either child rows or entries not in
            // hours. A row empty of both would be a heading with nothing to show.
            EXPECT_FALSE(row.children.empty() && row.notInHours.empty()) << row.trade;
        }
        EXPECT_EQ(trades.size(), 7u);
        EXPECT_TRUE(types.count("overtime") && types.count("night"));
        EXPECT_GT(notInHours, 0u);
        EXPECT_GT(summary.labourCost, 0);
    }
    // An empty schedule and a refused one are different results: the empty job decodes to no
    // groups, while asm-rapid must reach the caller as an error and not as an empty summary.
    EXPECT_TRUE(runUntilComplete(api.labour("asm-damage-empty")).groups.empty());
    try {
        runUntilComplete(api.labour("asm-rapid"));
        ADD_FAILURE() << "answered";
    } catch (const vondi::ApiError& error) {
        EXPECT_EQ(error.code(), "HTTP_422");
    }
}

// Approvals sent through the batch edit show in later trees, down into nested
// groups; a batch with a bad entry is refused whole.
TEST_F(SeededEstate, BatchEditApprovalsShowInTheTree) {
    const auto put = [&](Json items) {
        return runUntilComplete(http->put(vondi::apiUrl({"line-items", "batch-edit"}),
                                          {.body = Json::object({{"items", std::move(items)}})}));
    };
    // Fetches the tree anew on each call, so it reports what the server holds now. An explicit
    // stack replaces recursion; the order of the walk does not matter because the ids end up in a
    // set.
    const auto approvedIds = [&] {
        std::set<std::string> ids;
        std::vector<Json> pending;
        const Json tree = get({"assessments", "asm-tender", "line-items-tree"}).json();
        for (const Json& item : tree["allItems"]) pending.push_back(item);
        while (!pending.empty()) {
            // Copied, not referenced: pop_back destroys the element, and pushing the children may
            // move the rest of the vector.
            const Json item = pending.back();
            pending.pop_back();
            // The key is looked up before it is read, since item is const and reading cannot
            // create it. A missing approvedBy and an empty one both count as not approved, so a
            // withdrawn approval may be stored either way.
            if (item.contains("approvedBy") && !item["approvedBy"].empty()) ids.insert(item["id"].get<std::string>());
            if (item.contains("childLineItems")) {
                for (const Json& child : item["childLineItems"]) pending.push_back(child);
            }
        }
        return ids;
    };
    const auto entry = [](const char* uid, Json approved) { return Json::object({{"uid", uid}, {"approved", approved}}); };

    // The exact comparison that follows also requires that no item of asm-tender is seeded as
    // approved; an approval added to the estate there would break it.
    EXPECT_EQ(put(Json::array({entry("li-te-doorsets", true), entry("li-te-hanging", true)})).statusCode, 200);
    EXPECT_EQ(approvedIds(), (std::set<std::string>{"li-te-doorsets", "li-te-hanging"}));
    EXPECT_EQ(put(Json::array({entry("li-te-hanging", false)})).statusCode, 200);
    EXPECT_EQ(approvedIds(), std::set<std::string>{"li-te-doorsets"});

    try {
        // The valid entry stands first and the bad one, a text where a boolean belongs, second. A
        // server that applied entries one by one would leave li-te-studs approved, and the last
        // check would find it.
        put(Json::array({entry("li-te-studs", true), entry("li-te-doorsets", "no")}));
        ADD_FAILURE() << "answered";
    } catch (const vondi::ApiError&) {
    }
    EXPECT_EQ(approvedIds(), std::set<std::string>{"li-te-doorsets"}) << "nothing of a refused batch applies";
}

// The generated bytes: the PDF opens in the app's page renderer at its page
// size, and page images and photos decode as PNG.
TEST_F(SeededEstate, DrawingsAndPhotosAreRealDocuments) {
    // The test relies on asm-tender existing with at least one drawing, one page on it and one
    // photo, because find is dereferenced and front() is used on all three lists.
    const EstateAssessment& tender = *estate->find("asm-tender");
    const auto& drawing = tender.drawings.front();
    const std::string pdf = testing_support::drawingPdf(drawing);
    ASSERT_TRUE(pdf.starts_with("%PDF-"));
    auto rendered = quillory::PdfPageService().renderPage(
        quillory::PdfDocumentRef::fromBytes(std::vector<std::uint8_t>(pdf.begin(), pdf.end()), drawing.name));
    ASSERT_TRUE(rendered);
    // A3 landscape at the renderer's 48 dpi.
    EXPECT_NEAR(rendered->width, 1191 * 48 / 72.0, 1);
    // Page sizes are in points, 72 to the inch: 1191 * 48 / 72 is 794 and 842 * 48 / 72 is about
    // 561.3. A difference of one pixel is allowed because the renderer must settle on whole
    // pixels.
    EXPECT_NEAR(rendered->height, 842 * 48 / 72.0, 1);

    // The loader is created for PNG, so other formats are refused. close() must come before the
    // image is taken: it ends the input and reports data that was cut short.
    auto decode = [](const std::string& png) {
        auto loader = Gdk::PixbufLoader::create("png");
        loader->write(reinterpret_cast<const guint8*>(png.data()), png.size());
        loader->close();
        return loader->get_pixbuf();
    };
    auto page = decode(testing_support::drawingPagePng(drawing.pages.front()));
    // The page image has one pixel per point, so its width equals the PDF page's 1191 points.
    EXPECT_EQ(page->get_width(), 1191);
    auto photo = decode(testing_support::photoPng(tender.photos.front()));
    EXPECT_GT(photo->get_width(), 0);
}

// ---- what the store keeps, per user ----

// Two users over one store: Ann (the estate's) and Bo (of no company); each
// request is the current user's.
class KeptEstate : public SeededEstate {
protected:
    std::shared_ptr<testing_support::FakeStore> store = std::make_shared<testing_support::FakeStore>();
    // Read anew for every request by the callback in SetUp. Assigning it switches the user from
    // the next request on, with the same client and the same token.
    std::string caller = "ann@example.test";

    // Replaces the base fixture's SetUp and does not call it, since that would put the plain
    // estate on the same backend. The store must be seeded before it is served to the tests.
    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        // seedStore tells by its result whether it wrote anything: true for the empty store, false
        // for one that already holds the estate.
        ASSERT_TRUE(testing_support::seedStore(*estate, *store, nullptr));
        EXPECT_FALSE(testing_support::seedStore(*estate, *store, nullptr)) << "a seeded store is seeded once";
        testing_support::serveStore(
            store, backend,
            {.callerEmail = [this](const testing_support::LoggedRequest& request) -> std::optional<std::string> {
                 // A request without exactly this token has no caller at all, so the tests also
                 // prove that the client sends its token along. The text must stay in step with
                 // the token source below.
                 if (request.header("Authorization") != std::optional<std::string>("Bearer estate-token")) return std::nullopt;
                 return caller;
             }});
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("estate-token")); };
        http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
    }

    // Sends one request and returns the decoded body; a refusal leaves as ApiError before there is
    // anything to decode. A verb other than POST, PUT or PATCH is sent as GET, and the body is
    // then not used.
    Json send(const char* method, const std::vector<std::string>& segments, Json body = Json::object()) {
        const std::string url = vondi::apiUrl(segments);
        const std::string verb = method;
        vondi::HttpResponse reply = verb == "POST"    ? runUntilComplete(http->post(url, {.body = std::move(body)}))
                                    : verb == "PUT"   ? runUntilComplete(http->put(url, {.body = body.dump()}))
                                    : verb == "PATCH" ? runUntilComplete(http->patch(url, std::move(body)))
                                                      : runUntilComplete(http->get(url));
        return reply.json();
    }
    // Asks the server for the tree each time, so it returns the total as stored after the last
    // edit and not one worked out by the app.
    double totalOf(const std::string& assessmentId) {
        return get({"assessments", assessmentId, "line-items-tree"}).json()["totalCost"].get<double>();
    }
    // Turns both outcomes into a number. A refusal carries its status as text: "HTTP_404" without
    // its first five characters is "404", hence 404. An error without a code becomes 0, which no
    // expectation here accepts.
    int status(const std::vector<std::string>& segments) {
        try {
            return get(segments).statusCode;
        } catch (const vondi::ApiError& error) {
            return std::stoi(error.code().value_or("HTTP_0").substr(5));
        }
    }
};

// A created assessment lists and opens; a line item added to it and edited
// reads back with its cost and the assessment's total following; another
// user sees none of it.
TEST_F(KeptEstate, CreatedAssessmentsAndTheirLineItemsAreKeptForTheirOwner) {
    const Json created = send("POST", {"assessments", "create"},
                              Json::object({{"name", "9 Rowan Way flood"}, {"category", "DAMAGEASSESSMENT"}}));
    const std::string id = created["assessment"]["id"].get<std::string>();
    vondi::AssessmentPtr opened = runUntilComplete(vondi::AssessmentsApi(http).getAssessment(id));
    EXPECT_EQ(opened->name, std::optional<std::string>("9 Rowan Way flood"));
    ASSERT_TRUE(opened->ownerUser());
    EXPECT_EQ(opened->ownerUser()->email, std::optional<std::string>("ann@example.test"));
    // Asking for a single entry proves the order as well: the assessment just made must come
    // before all of Ann's seeded ones to be the one returned.
    const Json listed = send("POST", {"assessments"}, Json::object({{"first", 1}, {"offset", 0}}));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], id) << "newest first";

    vondi::LineItemPtr item = runUntilComplete(quillory::LineItemsApi(http).create(
        Json::object({{"name", "Dry out the hall"}, {"costType", "LABOUR"}, {"quantity", 4}, {"unit", "h"},
                      {"unitPrice", 40}, {"assessment", Json::object({{"id", id}})}})));
    // The new assessment holds nothing else, so its total is the item's cost: 4 h at 40 make 160.
    EXPECT_DOUBLE_EQ(totalOf(id), 160);
    // Batch edit addresses items by uid, which is the id the create call returned. Only the
    // quantity is sent, so the unit price must survive the edit: 6.5 at 40 make 260.
    const Json edited = send("PUT", {"line-items", "batch-edit"},
                             Json::object({{"items", Json::array({Json::object({{"uid", item->id}, {"quantity", 6.5}})})}}));
    ASSERT_EQ(edited["items"].size(), 1u);
    EXPECT_EQ(edited["items"][0]["uid"], item->id);
    EXPECT_DOUBLE_EQ(edited["items"][0]["cost"].get<double>(), 260);
    EXPECT_DOUBLE_EQ(totalOf(id), 260);
    EXPECT_DOUBLE_EQ(runUntilComplete(quillory::LineItemsApi(http).get(item->id))->quantity.value_or(0), 6.5);
    // A seeded group's total follows its child.
    const double before = totalOf("asm-damage");
    send("PUT", {"line-items", "batch-edit"},
         Json::object({{"items", Json::array({Json::object({{"uid", "li-dm-tiles"}, {"quantity", 34}})})}}));
    // Compares the rise, which must be 34, so the cost of the job's other items need not be known
    // here. The tolerance covers the rounding in subtracting two totals.
    EXPECT_NEAR(totalOf("asm-damage") - before, 10 * 3.4, 1e-9);

    caller = "bo@example.test";
    EXPECT_TRUE(send("POST", {"assessments"}, Json::object({{"first", 50}})).empty());
    EXPECT_TRUE(send("POST", {"assessments", "team"}).empty());
    for (const auto& path : std::vector<std::vector<std::string>>{
             {"assessments", id}, {"assessments", "asm-damage", "line-items-tree"}, {"line-items", item->id},
             {"assessments", "team-1"}, {"assessment-images", "ph-dm-roof"}, {"assessment-pages", "te-pg-gf-1"}}) {
        // Another user's records answer 404, the same as ids that do not exist, so Bo cannot tell
        // from the status that they are there. The paths include both created and seeded records.
        EXPECT_EQ(status(path), 404) << path.front() << "/" << path.at(1);
    }
    try {
        send("PUT", {"line-items", "batch-edit"},
             Json::object({{"items", Json::array({Json::object({{"uid", item->id}, {"quantity", 1}})})}}));
        ADD_FAILURE() << "Bo edited Ann's line item";
    } catch (const vondi::ApiError&) {
    }
    caller = "ann@example.test";
    // Read again as Ann, because a thrown error alone does not show that nothing was written. Had
    // Bo's quantity of 1 been stored, the total would be 40.
    EXPECT_DOUBLE_EQ(totalOf(id), 260);
}

// Damage items, to-dos, marks and the profile: what is written reads back.
TEST_F(KeptEstate, DamageItemsTodosMarksAndProfilesReadBack) {
    quillory::DamageItemsApi damage(http);
    vondi::DamageItemPtr added = runUntilComplete(damage.create(Json::object(
        {{"name", "Cracked tile"}, {"assessment", Json::object({{"id", "asm-damage"}})},
         {"assessmentImage", Json::object({{"id", "ph-dm-roof"}})}})));
    runUntilComplete(damage.update(added->id, Json::object({{"severity", "severe"}})));
    auto onRoof = runUntilComplete(damage.listAssessmentDamageItems("asm-damage", std::string("ph-dm-roof")));
    ASSERT_EQ(onRoof.size(), 2u);
    // Read from the raw reply of the whole assessment's list, where the newly created item must
    // come last. It shows that the update reached the stored record.
    EXPECT_EQ(get({"assessments", "asm-damage", "damage-items"}).json()["damageItems"].back()["severity"], "severe");

    quillory::AssessmentTodosApi todos(http);
    const quillory::AssessmentTodosPage before = runUntilComplete(todos.list("asm-damage", true, 1));
    // With false the list leaves out completed to-dos. Both starting figures are taken before
    // resolving, so the test depends on td-dm-1 being open at first but not on how many others
    // there are.
    const std::size_t openBefore = runUntilComplete(todos.list("asm-damage", false, 1)).todos.size();
    runUntilComplete(todos.resolve("asm-damage", "td-dm-1", quillory::TodoResolution::done, "Measured: 1.6 m", {}));
    const quillory::AssessmentTodosPage page = runUntilComplete(todos.list("asm-damage", true, 1));
    EXPECT_EQ(page.completedTotal, before.completedTotal + 1);
    EXPECT_EQ(runUntilComplete(todos.list("asm-damage", false, 1)).todos.size(), openBefore - 1);

    // A mark drawn on a page and saved, then one of the seeded ones deleted.
    const Json saved = send("POST", {"image-measurement-results"},
                            Json::object({{"pdfPageId", "te-pg-gf-2"},
                                          {"annotations", Json::array({Json::object({{"id", "local-1"},
                                                                                     {"label", "Store room"},
                                                                                     {"measurements", Json::array({Json::object({{"value", 6.2}, {"unit", "m2"}})})}})})}}));
    // The later comparison needs the id from the reply, because the client's temporary one is not
    // kept.
    const std::string markId = saved["annotations"][0]["id"].get<std::string>();
    EXPECT_NE(markId, "local-1") << "a new mark gets the server's id";
    runUntilComplete(http->del(vondi::apiUrl({"annotations", "te-mk-wall"})));
    std::set<std::string> marks;
    const Json page2 = get({"assessment-pages", "te-pg-gf-2"}).json();
    for (const Json& result : page2["imageMeasurementResults"]) {
        for (const Json& mark : result["annotations"]) marks.insert(mark["id"].get<std::string>());
    }
    // After the deletion the new mark must be alone on the page, so te-mk-wall has to be the one
    // mark seeded there.
    EXPECT_EQ(marks, std::set<std::string>{markId});
    std::set<std::string> measured;
    // The assessment-wide list must follow both changes made on the page: the saved mark's label
    // appears and the deleted mark's is gone. No other mark of asm-tender may carry the label
    // Partition A.
    const Json objects = get({"assessments", "asm-tender", "objects", "measurements"}).json();
    for (const Json& object : objects["objects"]) {
        measured.insert(object["label"].get<std::string>());
    }
    EXPECT_TRUE(measured.count("Store room"));
    EXPECT_FALSE(measured.count("Partition A"));

    // The profile: changed fields and removed ones; only one's own.
    send("PATCH", {"users", "u1"}, Json::object({{"firstName", "Annie"}, {"phone", "021 555 0101"}}));
    // Fields are taken away by naming them under "remove". The profile read afterwards must lack
    // the phone key altogether, while the first name from the earlier patch stays.
    send("PATCH", {"users", "u1"}, Json::object({{"remove", Json::array({"phone"})}}));
    const Json profile = runUntilComplete(http->get(vondi::apiUrl({"users", "by-email"}, {{"email", "ann@example.test"}}))).json();
    EXPECT_EQ(profile["firstName"], "Annie");
    EXPECT_FALSE(profile.contains("phone"));
    caller = "bo@example.test";
    try {
        send("PATCH", {"users", "u1"}, Json::object({{"firstName", "Mallory"}}));
        ADD_FAILURE() << "Bo changed Ann's profile";
    } catch (const vondi::ApiError&) {
    }
}

// The dashboard's figures count what the caller's assessments hold this month
// and last: a user with nothing has zeros, a new photo counts at once.
TEST_F(KeptEstate, DashboardFiguresComeFromTheCallersEstate) {
    const Json ann = get({"dashboard", "stats"}).json();
    // Every seeded record is this month's or last month's: the ages are days.
    EXPECT_GT(ann["assessmentsThisMonth"].get<int>() + ann["assessmentsLastMonth"].get<int>(), 0);
    // This month and last month are added because the seeded ages count back from today: early in
    // a month the records may all fall into the previous one, leaving this month's figure at 0.
    EXPECT_GT(ann["lineItemsThisMonth"].get<int>() + ann["lineItemsLastMonth"].get<int>(), 0);
    // A photo takes two steps: first the stored object is registered, then an image record refers
    // to it by the id returned here. The lookup by hash must find that same object.
    const Json object = send("POST", {"s3-objects"},
                             Json::object({{"bucket", "b"}, {"key", "photos/new.png"}, {"fileHash", "abc123"}}));
    EXPECT_EQ(get({"s3-objects", "by-hash", "abc123"}).json()["id"], object["id"]);
    send("POST", {"assessment-images"}, Json::object({{"name", "Hall"}, {"image", Json::object({{"id", object["id"]}})},
                                                      {"assessment", Json::object({{"id", "asm-damage"}})}}));
    const Json after = get({"dashboard", "stats"}).json();
    // Compared with the figure read before the upload, so the number of seeded files does not
    // matter, only that the new photo adds exactly one.
    EXPECT_EQ(after["filesImagesThisMonth"].get<int>(), ann["filesImagesThisMonth"].get<int>() + 1);
    EXPECT_GT(get({"dashboard", "working-hours"}).json()["workingHoursThisMonth"].get<double>(), 0);

    caller = "bo@example.test";
    const Json bo = get({"dashboard", "stats"}).json();
    // Each figure must be present as a number, since get<int> would throw on a missing one. Bo's
    // photo figure must stay 0 even though Ann has just added a photo to the same store.
    for (const char* key : {"assessmentsThisMonth", "assessmentsLastMonth", "lineItemsThisMonth", "lineItemsLastMonth",
                            "filesImagesThisMonth", "filesImagesLastMonth"}) {
        EXPECT_EQ(bo[key].get<int>(), 0) << key;
    }
    EXPECT_EQ(get({"dashboard", "working-hours"}).json()["workingHoursThisMonth"].get<double>(), 0);
}

}  // namespace
