// The lookups and decisions under the tender workspace's jumps and file
// operations, without a controller.

#include "app/services/api/assessment_files_api.h"
#include "app/services/providers/tender_files_rules.h"
#include "app/services/providers/tender_navigation_rules.h"
#include "app/widgets/shared/assessment_upload_candidates.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/uploads/base_upload_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillory::tendernav_rules_tests {
namespace {

using vondi::AssessmentFile;
using vondi::AssessmentFilePtr;
using vondi::Bytes;
using vondi::LineItem;
using vondi::LineItemPtr;

// Equal text gives equal bytes and so an equal SHA-256, which is how the upload test builds
// repeated content without real files.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The id feeds the other names: "a" gives object "obj-a", file "a.pdf" and "content/a". Without a
// second argument the object's hash stays unset, which is a different case from an empty string.
// Each call makes a new record, so tests that compare these pointers check identity, not equal
// fields.
AssessmentFilePtr fileWithHash(const std::string& id, std::optional<std::string> hash = std::nullopt) {
    vondi::S3Object object("obj-" + id, "bucket", "content/" + id);
    object.fileHash = std::move(hash);
    return std::make_shared<AssessmentFile>(id, id + ".pdf", object);
}

// Children are moved into the new item, so a whole tree can be written as one nested expression.
// An item that a test wants to compare later must be held in its own variable first.
LineItemPtr item(const std::string& id, std::vector<LineItemPtr> children = {}) {
    auto made = std::make_shared<LineItem>(id);
    made->childLineItems = std::move(children);
    return made;
}

// The tree holds two items with the id "twin", so the result shows which one the search reaches
// first. Expectations compare shared pointers, so finding the other twin would fail even though
// the ids match.
TEST(TenderNavigationRules, LineItemsAreSearchedDepthFirstInTreeOrder) {
    const LineItemPtr deep = item("deep");
    const LineItemPtr twinInTree = item("twin");
    // The null entry sits between the two top-level items. A search that has to go past "a", such
    // as the one for "none", must step over it without reading an id from it.
    const std::vector<LineItemPtr> items{
        item("a", {item("a1", {item("a11", {deep}), twinInTree})}),
        nullptr,
        item("twin"),
    };
    // The match is four levels down: a, a1, a11, deep.
    EXPECT_EQ(findLineItemDepthFirst(items, "deep"), deep);
    // The child of an earlier sibling comes before a later top-level item.
    EXPECT_EQ(findLineItemDepthFirst(items, "twin"), twinInTree);
    EXPECT_EQ(findLineItemDepthFirst(items, "a"), items[0]);
    EXPECT_EQ(findLineItemDepthFirst(items, "none"), nullptr);
    EXPECT_EQ(findLineItemDepthFirst(items, ""), nullptr);
}

// The lookup returns an optional. " North " and "ISO" match once spaces and case are ignored, but
// the rest must match in full: "northeast" gives nothing although it starts with a valid name.
// Blank text and an absent value both give an empty result.
TEST(TenderNavigationRules, BuildingModelViewNamesAreTrimmedAndCaseBlind) {
    EXPECT_EQ(bimPreviewViewFor(std::string(" North ")), vondi::BimPreviewView::north);
    EXPECT_EQ(bimPreviewViewFor(std::string("ISO")), vondi::BimPreviewView::iso);
    EXPECT_EQ(bimPreviewViewFor(std::string("west")), vondi::BimPreviewView::west);
    EXPECT_FALSE(bimPreviewViewFor(std::string("northeast")));
    EXPECT_FALSE(bimPreviewViewFor(std::string("   ")));
    EXPECT_FALSE(bimPreviewViewFor(std::nullopt));
}

// The three references cover the three kinds: an image id gives a photo annotation, a file with a
// page and a mark id gives a PDF annotation, and a file alone gives a PDF page. The anchor's id is
// "legacy_" plus the reference's id.
TEST(TenderNavigationRules, LegacyAnchorKindFollowsWhatTheReferenceNames) {
    vondi::MeasurementRef onPhoto("m1");
    onPhoto.imageId = "img-1";
    onPhoto.pageNumber = 4;
    const auto photo = legacyAnchorFor(onPhoto);
    EXPECT_EQ(photo.id, "legacy_m1");
    EXPECT_EQ(photo.identityKey, "legacy_m1");
    EXPECT_EQ(photo.kind, vondi::SourceAnchorKind::assessmentImageAnnotation);
    EXPECT_EQ(photo.imageId, "img-1");
    EXPECT_EQ(photo.pageNumber, 4);

    vondi::MeasurementRef onDrawing("m2");
    onDrawing.fileId = "f1";
    onDrawing.pageId = "p1";
    const auto drawing = legacyAnchorFor(onDrawing);
    EXPECT_EQ(drawing.kind, vondi::SourceAnchorKind::pdfAnnotation);
    EXPECT_EQ(drawing.fileId, "f1");
    EXPECT_EQ(drawing.pageId, "p1");
    // The reference's own id is carried over without the prefix, so the anchor still points at the
    // mark "m2" in the drawing.
    EXPECT_EQ(drawing.annotationId, "m2");

    // An empty id is valid input here. The anchor's id is then the bare prefix, and the kind falls
    // back to the page, with no bounds and no content hash made up for it.
    vondi::MeasurementRef wholePage("");
    wholePage.fileId = "f1";
    const auto page = legacyAnchorFor(wholePage);
    EXPECT_EQ(page.id, "legacy_");
    EXPECT_EQ(page.kind, vondi::SourceAnchorKind::pdfPage);
    EXPECT_TRUE(page.normalizedBounds.empty());
    EXPECT_FALSE(page.sourceContentHash);
}

TEST(TenderNavigationRules, CitationOfAPhotoBecomesAPhotoMarkAnchor) {
    vondi::LineItemCitation citation("c7");
    citation.imageId = "img-2";
    citation.annotationId = "mk";
    // Set only so that the last check can show the file name is not copied: an anchor to a photo
    // must not also name a file.
    citation.fileName = "ignored.pdf";
    const auto anchor = citationPhotoAnchor(citation);
    EXPECT_EQ(anchor.id, "citation_c7");
    EXPECT_EQ(anchor.identityKey, "citation_c7");
    EXPECT_EQ(anchor.kind, vondi::SourceAnchorKind::assessmentImageAnnotation);
    EXPECT_EQ(anchor.imageId, "img-2");
    EXPECT_EQ(anchor.annotationId, "mk");
    EXPECT_FALSE(anchor.fileId);
    EXPECT_FALSE(anchor.fileName);
}

// A photo counts as stale only if there are two usable hashes and they disagree. A doubtful hash
// on either side gives false, so missing data does not mark a photo as outdated. Only the third
// row, 64 times "a" against 64 times "b", is stale.
TEST(TenderNavigationRules, PhotoIsStaleOnlyWhenBothHashesDiffer) {
    const std::string a(64, 'a');
    const std::string b(64, 'b');
    const struct {
        std::optional<std::string> stored;
        std::optional<std::string> quoted;
        bool stale;
    } cases[] = {
        {a, std::nullopt, false}, {a, a, false}, {a, b, true},
        {"", b, false},           {a, "", false}, {"aaa", b, false},  // empty or malformed counts as missing
        {std::string(64, 'A'), a, false}, {std::string(63, 'a') + "g", b, false},
    };
    for (const auto& c : cases) {
        vondi::S3Object stored("o", "b", "k");
        stored.fileHash = c.stored;
        vondi::SourceAnchor anchor("a");
        anchor.sourceContentHash = c.quoted;
        EXPECT_EQ(photoSourceIsStale(vondi::AssessmentImage("img", stored), anchor), c.stale)
            << c.stored.value_or("<none>") << " / " << c.quoted.value_or("<none>");
    }
    // An image built without a stored object has no hash to compare, so even a well-formed quoted
    // hash leaves it not stale.
    vondi::SourceAnchor anchor("a");
    anchor.sourceContentHash = b;
    EXPECT_FALSE(photoSourceIsStale(vondi::AssessmentImage("bare"), anchor));
}

// Names keep their case while extensions are lower-cased and taken after the last dot, so
// "archive.tar.gz" gives "gz". The picked and dropped rules differ in one row: ".env" has no
// extension when picked but "env" when dropped. A dot in a folder name, as in "/tmp/dir.d/notes",
// does not count.
TEST(TenderFilesRules, PickedAndDroppedFilesAreNamedAndTyped) {
    struct Case {
        std::string path;
        std::string pickedExtension;
        std::string droppedName;
        std::string droppedExtension;
    };
    const std::vector<Case> cases{
        {"/home/ann/Plans/SITE.PDF", "pdf", "SITE.PDF", "pdf"},
        {"/tmp/photo.JPG", "jpg", "photo.JPG", "jpg"},
        {"/tmp/archive.tar.gz", "gz", "archive.tar.gz", "gz"},
        {"/tmp/README", "", "README", ""},
        {"/tmp/.env", "", ".env", "env"},
        {"/tmp/dir.d/notes", "", "notes", ""},
        {"bare.Docx", "docx", "bare.Docx", "docx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pickedFileExtension(c.path), c.pickedExtension) << c.path;
        EXPECT_EQ(droppedFileName(c.path), c.droppedName) << c.path;
        // The dropped extension is worked out from the name, not the path, so the folders are
        // already gone when the last dot is looked for.
        EXPECT_EQ(droppedFileExtension(droppedFileName(c.path)), c.droppedExtension) << c.path;
    }
}

// The comparison is on the dumped text, so the order of the keys counts as well as their values.
// The extension argument, not the name, is given in lower case.
TEST(TenderFilesRules, NewFileBodyMarksPhotosChecked) {
    EXPECT_EQ(newTenderFileBody("a.JPG", "jpg", "obj-1").dump(),
              R"({"name":"a.JPG","status":"QUEUED","isChecked":true,"file":{"id":"obj-1"}})");
    EXPECT_EQ(newTenderFileBody("plan.PDF", "pdf", "obj-2").dump(),
              R"({"name":"plan.PDF","status":"QUEUED","isChecked":false,"file":{"id":"obj-2"}})");
    for (const char* image : {"jpeg", "png", "webp", "gif", "bmp", "tiff"}) EXPECT_TRUE(isTenderImageExtension(image));
    // "JPG" is refused because the check is case-sensitive. Callers must lower-case the extension
    // first, as pickedFileExtension and droppedFileExtension do.
    for (const char* other : {"", "heic", "JPG", "pdf"}) EXPECT_FALSE(isTenderImageExtension(other)) << other;
}

// When the selected file is deleted, the first remaining file takes over, not the nearest one:
// deleting c from a, b, c selects a. Otherwise the selection stays as it was. Line items are
// cleared when no file is selected afterwards.
TEST(TenderFilesRules, DeleteKeepsOrderAndMovesTheSelectionOnlyWhenItWasDeleted) {
    const auto a = fileWithHash("a"), b = fileWithHash("b"), c = fileWithHash("c");
    struct Case {
        const char* what;
        std::vector<AssessmentFilePtr> files;
        AssessmentFilePtr selected;
        std::string deleted;
        std::vector<AssessmentFilePtr> remaining;
        AssessmentFilePtr expectedSelection;
        bool clearsLineItems;
    };
    // In the last row nothing was selected to begin with, so the result stays null although file a
    // remains; deleting must not open a file by itself.
    const std::vector<Case> cases{
        {"selected in the middle", {a, b, c}, b, "b", {a, c}, a, false},
        {"selected last", {a, b, c}, c, "c", {a, b}, a, false},
        {"unselected", {a, b, c}, c, "a", {b, c}, c, false},
        {"only file", {a}, a, "a", {}, nullptr, true},
        {"photo open, nothing selected", {a, b}, nullptr, "b", {a}, nullptr, true},
    };
    for (const auto& c : cases) {
        const auto out = tenderFileDeletion(c.files, c.selected, c.deleted);
        EXPECT_EQ(out.remaining, c.remaining) << c.what;
        EXPECT_EQ(out.selected, c.expectedSelection) << c.what;
        EXPECT_EQ(out.clearsLineItems, c.clearsLineItems) << c.what;
    }
}

TEST(TenderFilesRules, OnlyA200CountsAsDeleted) {
    vondi::HttpResponse ok;
    ok.statusCode = 200;
    EXPECT_NO_THROW(requireTenderFileDeleted(ok));
    vondi::HttpResponse noContent;
    noContent.statusCode = 204;
    noContent.body = "gone?";
    // The error is caught by hand because its fields are checked too. If the call returns
    // normally, FAIL ends the test.
    try {
        requireTenderFileDeleted(noContent);
        FAIL() << "a 204 must fail";
    } catch (const vondi::ApiError& error) {
        EXPECT_EQ(error.message(), "Failed to delete file: 204");
        EXPECT_EQ(error.code(), "DELETE_FAILED");
        // The response body travels as the cause, apart from the message, which holds only the
        // status.
        EXPECT_EQ(error.causeText(), "gone?");
    }
}

// The status is written into the shared record itself, so code that holds the same pointer sees
// the change without taking the returned list.
TEST(TenderFilesRules, StatusChangeReachesEveryHolderOfTheRecord) {
    const auto a = fileWithHash("a"), b = fileWithHash("b");
    const std::vector<AssessmentFilePtr> before{a, b};
    const auto after = withTenderFileStatus(before, "b", vondi::ProcessingStatus::queued);
    // This compares pointers in order, so it proves that no record was replaced by a copy.
    EXPECT_EQ(after, before);
    EXPECT_EQ(b->status, vondi::ProcessingStatus::queued);
    EXPECT_FALSE(a->status);
}

// Content is matched by hash, not by name, against attached files, attached photos and earlier
// candidates in the same batch. Stored hashes may be in upper case or padded with spaces and must
// still match.
TEST(TenderFilesRules, RepeatedContentIsUploadedOnce) {
    std::string upperHash = vondi::BaseUploadService::computeSha256Hex(bytesOf("attached"));
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    for (char& ch : upperHash) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    vondi::S3Object photoObject("o", "b", "k");
    photoObject.fileHash = " " + vondi::BaseUploadService::computeSha256Hex(bytesOf("photo")) + " ";
    const std::vector<vondi::AssessmentImagePtr> photos{std::make_shared<vondi::AssessmentImage>("img", photoObject)};

    AssessmentFilesData attached;
    // The second file has no hash, so it must neither match a candidate nor stop the filter.
    attached.files = {fileWithHash("f1", upperHash), fileWithHash("f2")};
    attached.images = photos;
    const auto filtered = filterAssessmentUploadCandidates(
        {
            {"plan.pdf", bytesOf("plan"), "pdf"},
            {"copy of plan.pdf", bytesOf("plan"), "pdf"},
            {"attached again.pdf", bytesOf("attached"), "pdf"},
            {"photo again.jpg", bytesOf("photo"), "jpg"},
            {"new.txt", bytesOf("new"), "txt"},
        },
        attached);
    std::vector<std::string> names;
    for (const auto& c : filtered.accepted) names.push_back(c.name);
    // Two of five remain, in input order. Of the two candidates with the bytes "plan", the first
    // is kept.
    EXPECT_EQ(names, (std::vector<std::string>{"plan.pdf", "new.txt"}));
}

TEST(TenderFilesRules, FailureTextNamesEachFailedFile) {
    // A tender batch reports only its failures.
    EXPECT_EQ(formatAssessmentUploadResult({.failed = {{"b.pdf"}}}), "failed 1: b.pdf");
    // The number counts the failed files and the names follow, joined by a comma and a space.
    // Groups left at their defaults add nothing to the text.
    EXPECT_EQ(formatAssessmentUploadResult({.failed = {{"b.pdf"}, {"c d.png"}}}), "failed 2: b.pdf, c d.png");
}

}  // namespace
}  // namespace quillory::tendernav_rules_tests
