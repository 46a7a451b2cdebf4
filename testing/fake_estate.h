#pragma once

// A small estate of one user's records, described as data and served by a
// FakeBackend the way the service shapes them: assessments of each kind with
// their line items, drawings (PDF files with pages and marks), photos,
// to-dos and plain files. Drawings and photos are drawn at run time and put
// in the fake storage, so the bytes behind every stored object exist.
//
// To extend it, add entries to the tables in fake_estate.cpp (or to the
// estate a test builds) and, for a new kind of request, a route in
// serveEstate beside the others.
//
//   FakeEstate estate = FakeEstate::seeded();
//   serveEstate(estate, backend, &storage, bucket);

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class FakeBackend;
class FakeStorage;

struct EstateLineItem {
    std::string id;
    std::string name;
    std::string costType;  // "LABOUR", "MATERIALS", "SUBCONTRACT", "PLANT", "OVERHEAD"
    double quantity = 0;
    std::string unit;
    double unitPrice = 0;
    std::vector<EstateLineItem> children;  // a group when not empty
};

// A rectangle drawn on a drawing page, in fractions of the page.
struct EstateMark {
    std::string id;
    std::string label;
    double left = 0, top = 0, right = 0, bottom = 0;
    std::uint32_t colour = 0xFF1E88E5;  // ARGB
    double value = 0;                   // the measured area
    std::string unit = "m2";
};

struct EstateDrawingPage {
    std::string id;
    std::string title;  // printed in the sheet's title block
    std::vector<EstateMark> marks;
};

// A PDF file of one or more sheets.
struct EstateDrawing {
    std::string id;
    std::string name;  // the file name, "....pdf"
    std::vector<EstateDrawingPage> pages;
    // Busy A1 sheets (testing/drawing_sheets.h), one per page, in place of the plain plan.
    bool busySheets = false;
};

struct EstatePhoto {
    std::string id;
    std::string name;
    std::string location;
    std::string description;
    std::uint32_t colour = 0xFF8D6E63;  // the picture's main colour, ARGB
};

struct EstateTodo {
    std::string id;
    std::string name;
    std::string description;
    std::string todoType = "task";  // "task", "assumption", "check"
    std::string status = "OPEN";    // "OPEN", "DONE"
};

// A plain document: its bytes are the text.
struct EstateFile {
    std::string id;
    std::string name;
    std::string contentType = "text/plain";
    std::string text;
};

struct EstateAssessment {
    std::string id;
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
};

// A support ticket of the user (served as a line item).
struct EstateTicket {
    std::string id;
    std::string name;
    std::string description;
    std::string status = "OPEN";
};

struct FakeEstate {
    std::string userId = "u1";
    std::string userEmail = "ann@example.test";
    std::string userFirstName = "Ann";
    std::string userLastName = "Lee";
    std::vector<EstateAssessment> assessments;
    std::vector<EstateTicket> tickets;
    // Ids whose record reads as an empty reply (the assessment does not exist),
    // and ids whose record the service fails to give (500).
    std::vector<std::string> missingAssessmentIds = {"asm-missing"};
    std::vector<std::string> failingAssessmentIds = {"asm-failing"};

    // A damage-and-maintenance assessment, a rapid assessment and a tender.
    static FakeEstate seeded();
    const EstateAssessment* find(const std::string& assessmentId) const;

    // ---- the service's replies ----
    vondi::Json userJson() const;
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
std::string photoPng(const EstatePhoto& photo);

// Adds the estate's routes to backend (the user, the user's and the team's
// assessment lists, each assessment, its line items, files, pages, photos,
// to-dos, measurements and damage items, the user's tickets, and no
// notifications with a notification stream that stays open) and, when storage is given, puts the
// drawings, page images, photos and files in estate.bucket. The routes read
// the estate through the shared pointer, so a test may change it later.
void serveEstate(std::shared_ptr<const FakeEstate> estate, FakeBackend& backend, FakeStorage* storage);

}  // namespace testing_support
