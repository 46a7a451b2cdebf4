#pragma once

// A small estate of one user's records, described as data and served by a
// FakeBackend the way the service shapes them: assessments of each kind with
// their line items, drawings (PDF files with pages and marks), photos,
// to-dos and plain files, and the other users of the service. Drawings and
// photos are drawn at run time and put in the fake storage, so the bytes
// behind every stored object exist.
//
// The estate seeds a FakeStore (testing/fake_store.h); the routes read and
// write the store, so what the client writes (created assessments, line
// items, damage items, photos, marks, to-dos, profiles) is read back, scoped
// to the signed-in user. serveEstate keeps it in memory for one test;
// run-fakes keeps it in the run's data folder (serveStore).
//
// To extend it, add entries to the tables in fake_estate.cpp (or to the
// estate a test builds) and, for a new kind of request, a route in
// fake_estate_routes.cpp beside the others.
//
//   auto estate = std::make_shared<FakeEstate>(FakeEstate::seeded());
//   serveEstate(estate, backend, &storage);

#include "testing/fake_backend.h"
#include "vondi_common/utils/json.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class FakeStorage;
class FakeStore;

struct EstateLineItem {
    std::string id;
    std::string name;
    std::string costType;  // "LABOUR", "MATERIALS", "SUBCONTRACT", "PLANT", "OVERHEAD"
    double quantity = 0;
    std::string unit;
    double unitPrice = 0;
    std::vector<EstateLineItem> children;  // a group when not empty
    // More of the item's JSON (measurements, citations, facts, a lock...), merged over the rest.
    vondi::Json fields = vondi::Json::object();
};

// A rectangle drawn on a drawing page, in fractions of the page.
struct EstateMark {
    std::string id;
    std::string label;
    double left = 0, top = 0, right = 0, bottom = 0;
    std::uint32_t colour = 0xFF1E88E5;  // ARGB
    double value = 0;                   // the measured area
    std::string unit = "m2";
    // Empty for a mark on no layer.
    std::string layer = "Areas";
    // The line items the mark backs.
    std::vector<std::string> lineItemIds{};
};

struct EstateDrawingPage {
    std::string id;
    std::string title;  // printed in the sheet's title block
    std::vector<EstateMark> marks;
    // Measurements the list shows on this page without a mark on the drawing.
    int listedMeasurements = 0;
};

// A PDF file of one or more sheets.
struct EstateDrawing {
    std::string id;
    std::string name;  // the file name, "....pdf"
    std::vector<EstateDrawingPage> pages;
    // Busy A1 sheets (testing/drawing_sheets.h), one per page, in place of the plain plan.
    bool busySheets = false;
    // The floor plan drawn to scale (testing/drawing_sheets.h, floorPlanPdf), one page.
    bool floorPlan = false;
};

struct EstatePhoto {
    std::string id;
    std::string name;
    std::string location;
    std::string description;
    std::uint32_t colour = 0xFF8D6E63;  // the picture's main colour, ARGB
    // Its deletion is answered 500, for the screens' failure message.
    bool deleteFails = false;
    // More of the photo's JSON (authenticity, isChecked, its items' code findings), merged over the rest.
    vondi::Json fields = vondi::Json::object();
};

struct EstateTodo {
    std::string id;
    std::string name;
    std::string description;
    std::string todoType = "task";  // "task", "assumption", "check"
    std::string status = "OPEN";    // "OPEN", "NEEDS_INPUT", "DONE"
    std::string priority;           // "blocker", "high", "medium", "low"; empty: none
    // The user it is assigned to: the estate's user or one of otherUsers; empty: nobody.
    std::string assigneeId;
    // The agent's open question to a person, with the answers it offers.
    std::string question;
    std::vector<std::string> questionOptions;
    // Who settled a DONE one: "person" or "agent".
    std::string resolvedBy = "person";
    std::string resolutionNote;
    int updatedHoursAgo = 0;
};

// A plain document: its bytes are the text.
struct EstateFile {
    std::string id;
    std::string name;  // empty: sent without a name
    std::string contentType = "text/plain";
    std::string text;
    std::string status = "SUCCEEDED";
    // The outline and summary stages ("done", "running", "failed", ...); empty: not sent.
    std::string outlineStatus;
    std::string summaryStatus;
    // Its storage read sends the first kilobyte and then stalls (a download in progress).
    bool readStalls = false;
};

struct EstateAssessment {
    std::string id;
    // The user who owns it; empty: the estate's own user.
    std::string ownerId;
    std::string name;
    std::string category;  // "DAMAGEASSESSMENT", "BASICASSESSMENT", "TENDERASSESSMENT"
    std::string status = "SUCCEEDED";
    std::string description;
    std::string address;
    int ageDays = 0;  // created this many days ago
    std::vector<EstateLineItem> lineItems;
    std::vector<EstateDrawing> drawings;
    std::vector<EstatePhoto> photos;
    std::vector<EstateTodo> todos;
    std::vector<EstateFile> files;
    // The labour schedule the service derives from the priced line items, as it sends it
    // (GET .../resource-schedule?kind=labour); null: nothing priced with labour yet.
    vondi::Json labourSchedule;
    // The labour schedule fails (422) with this text, for the tab's error state.
    std::string labourScheduleFailure;
    // The report metadata as the service stores it (a JSON object as text); empty: none.
    std::string metadata;
};

// A support ticket of the user (served as a line item).
struct EstateTicket {
    std::string id;
    std::string name;
    std::string description;
    std::string status = "OPEN";
};

// Another user of the service: a colleague shares the estate user's company
// and sees its team's assessments; a user of no company sees only their own.
struct EstateUser {
    std::string id;
    std::string email;
    std::string firstName;
    std::string lastName;
    std::string companyId;  // empty: none
};

struct FakeEstate {
    std::string userId = "u1";
    std::string userEmail = "ann@example.test";
    std::string userFirstName = "Ann";
    std::string userLastName = "Lee";
    std::string companyId = "co-1";
    std::vector<EstateUser> otherUsers;
    std::vector<EstateAssessment> assessments;
    std::vector<EstateTicket> tickets;
    // Ids whose record reads as an empty reply (the assessment does not exist),
    // and ids whose record the service fails to give (500).
    std::vector<std::string> missingAssessmentIds = {"asm-missing"};
    std::vector<std::string> failingAssessmentIds = {"asm-failing"};

    // A damage-and-maintenance assessment, a rapid assessment and a tender of
    // the user, two empty ones, a colleague's and a user of no company.
    static FakeEstate seeded();
    const EstateAssessment* find(const std::string& assessmentId) const;

    // ---- the service's replies ----
    vondi::Json userJson() const;
    vondi::Json userJson(const EstateUser& user) const;
    // The list form of an assessment (the dashboard's lists) or the whole record.
    vondi::Json assessmentJson(const EstateAssessment& assessment, bool whole) const;
    vondi::Json assessmentListJson() const;
    // {"allItems", "totalCount", "totalCost", "totalCostBeforeMargin"}
    vondi::Json lineItemsTreeJson(const EstateAssessment& assessment) const;
    vondi::Json lineItemsFingerprintJson(const EstateAssessment& assessment) const;
    // {"images", "files"}: the photos, then the drawings and plain files.
    vondi::Json filesJson(const EstateAssessment& assessment) const;
    vondi::Json drawingJson(const EstateAssessment& assessment, const EstateDrawing& drawing) const;
    vondi::Json plainFileJson(const EstateAssessment& assessment, const EstateFile& file) const;
    vondi::Json photoJson(const EstateAssessment& assessment, const EstatePhoto& photo) const;
    // A drawing page as the page endpoint sends it ("kind": "PDF_PAGE").
    vondi::Json pageJson(const EstateAssessment& assessment, const EstateDrawing& drawing, std::size_t pageIndex) const;
    // {"todos", totals, "typeCounts"}
    vondi::Json todosJson(const EstateAssessment& assessment) const;
    // {"objects"}: one measurement per mark.
    vondi::Json measurementsJson(const EstateAssessment& assessment) const;
    // {"damageItems"}: one per photo.
    vondi::Json damageItemsJson(const EstateAssessment& assessment) const;
    // {"tickets"}
    vondi::Json ticketsJson() const;
    // The material schedule of an assessment, or null for one without.
    vondi::Json materialScheduleJson(const EstateAssessment& assessment) const;

    // Storage keys of the generated bytes.
    static std::string drawingKey(const EstateAssessment& assessment, const EstateDrawing& drawing);
    static std::string pageImageKey(const EstateAssessment& assessment, const EstateDrawingPage& page);
    static std::string photoKey(const EstateAssessment& assessment, const EstatePhoto& photo);
    static std::string fileKey(const EstateAssessment& assessment, const EstateFile& file);

    // The bucket named in stored objects; the storage's default when empty.
    std::string bucket;
};

// The generated bytes: a PDF with one sheet per page (its title, a floor
// plan and the marks), a PNG of one sheet, and a PNG photo.
std::string drawingPdf(const EstateDrawing& drawing);
std::string drawingPagePng(const EstateDrawingPage& page);
// The page's image as drawn for its drawing (the floor plan at its own size).
std::string drawingPagePng(const EstateDrawing& drawing, const EstateDrawingPage& page);
std::string photoPng(const EstatePhoto& photo);

// Writes the estate's records into store, unless the store holds an estate
// already (it was seeded at an earlier start): true when it seeded. The
// generated bytes go to storage, when given, in estate.bucket (and through
// the storage into its store, when it keeps one).
bool seedStore(const FakeEstate& estate, FakeStore& store, FakeStorage* storage);

struct EstateServeOptions {
    // The e-mail address of the user a request comes from (its bearer token);
    // none refuses the request (401). Unset: every request is the estate's own user's.
    std::function<std::optional<std::string>(const LoggedRequest&)> callerEmail;
    // The user's own assessment list, when it gives a reply, in place of the
    // store's (a list held or failed for a scene).
    std::function<std::optional<Reply>(const std::string& email)> ownListReply;
    // Ids whose record reads as an empty reply, and ids whose record fails (500).
    std::vector<std::string> missingAssessmentIds;
    std::vector<std::string> failingAssessmentIds;
    // Told one line per mark save answered (a result created or updated, a mark deleted), for a run's log.
    std::function<void(const std::string&)> reportMarkSave;
};

// Adds the routes of the service over the store to backend: the users (by
// e-mail, profile updates), the signed-in user's and the team's assessment
// lists, assessments (created, updated, deleted, each with its line items,
// files, pages, photos, to-dos, measurements, marks and damage items, all
// writable), stored objects' records, the user's tickets and dashboard
// figures, computed from what the store holds for the signed-in user, and no
// notifications with a notification stream that stays open.
void serveStore(std::shared_ptr<FakeStore> store, FakeBackend& backend, EstateServeOptions options);

// The tender's open review questions with their answers, and the overlay
// pool of proposed link changes (asm-tender's; every other project's is empty).
void addTenderReviewRoutes(FakeBackend& backend);

// asm-damage's three reports (one never updated) by assessment and as the
// user's report roles; every other assessment has none.
void addReportRoutes(FakeBackend& backend);

// The drawing tools' replies for asm-tender's ground-floor plan: traced
// regions, the page's spaces and candidates, corner outlines, symbol counts
// and frame runs. Other drawings get empty replies with a message.
void addDrawingToolRoutes(FakeBackend& backend);

// The file viewers' replies for asm-tender's files: the DXF's CAD description,
// the model's BIM previews (one direction failing) and the hosted office viewers.
void addFileViewerRoutes(FakeBackend& backend);
// asm-tender's 3D model: a manifest of three elements built from the
// ground-floor plan's marks (the kitchen and living floors, partition A with
// its component and face) over two storey planes, and the component-section
// edits the model's cards send.
void addTenderTwinRoutes(FakeBackend& backend);

// The seeded project "Harbour View Fit-out" (an assessment of type project).
inline constexpr const char* projectAssessmentId = "asm-project-harbour";
// Its task routes (list, create, update with set and remove, delete) and the
// detail routes by task id (GET and PUT /go-api/pm/issues/:id, children in
// full), answered from about forty seeded tasks, or 5,000 with many, keeping
// the run's writes.
void addProjectTaskRoutes(FakeBackend& backend, const FakeEstate& estate, bool many);
// The user's projects (the seeded one, an archived one and a software one,
// with Ann's active roles): list, create, update, star, location, programme
// baseline and delete, keeping the run's writes.
void addProjectRoutes(FakeBackend& backend, const FakeEstate& estate);

// The estate in a store of its own in memory, served as serveStore does
// (every request the estate's user's), its bytes in storage when given.
// Returns the store, for a test to look into.
std::shared_ptr<FakeStore> serveEstate(std::shared_ptr<const FakeEstate> estate, FakeBackend& backend,
                                       FakeStorage* storage);

// Times as the service writes them ("2026-01-02T03:04:05.000Z", UTC).
std::string isoText(std::chrono::system_clock::time_point at);
std::string isoNow();

}  // namespace testing_support
