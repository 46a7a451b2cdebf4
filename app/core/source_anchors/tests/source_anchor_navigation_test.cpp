/*
 * Runs one table of anchors through the shared navigator against a fixed list of files and checks
 * the status, file, page index and annotations of each result. Every row starts from the same
 * default anchor, which resolves to ready, and overrides just the fields its case is about. The
 * files differ mainly in their stored hash, so a row picks a hash situation by its file id. Two
 * checks after the table cover the single instance and an empty list.
 */
#include "app/core/source_anchors/source_anchor_navigation.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using Status = SourceAnchorNavigationStatus;
using vondi::AssessmentFile;
using vondi::AssessmentFilePtr;
using vondi::SourceAnchor;
using vondi::SourceAnchorKind;

// The id also forms the object id, key and file name, so files with different ids share none of
// these. A nullopt hash gives a file whose change cannot be told.
AssessmentFilePtr fileWithHash(const std::string& id, std::optional<std::string> hash) {
    vondi::S3Object object("o-" + id, "bucket", "key/" + id);
    object.fileHash = std::move(hash);
    return std::make_shared<AssessmentFile>(id, id + ".pdf", object);
}

// These defaults match file f1 on page 3, so an untouched anchor gives ready with index 2 and
// annotation a1. Changing a default changes the expected values of many rows. The rows use
// designated initializers, which must follow the order of the fields here.
struct AnchorFields {
    std::optional<SourceAnchorKind> kind = SourceAnchorKind::pdfAnnotation;
    std::optional<std::string> fileId = "f1";
    std::optional<std::string> hash = std::string(64, '1');
    std::optional<std::string> annotationId = "a1";
    std::optional<std::int64_t> pageNumber = 3;
    std::optional<std::int64_t> cadSheetNumber = std::nullopt;
};

// The anchor's own id can be the same in every row because resolve does not read it.
SourceAnchor anchorOf(const AnchorFields& fields) {
    SourceAnchor anchor("anchor-1");
    anchor.kind = fields.kind;
    anchor.fileId = fields.fileId;
    anchor.sourceContentHash = fields.hash;
    anchor.annotationId = fields.annotationId;
    anchor.pageNumber = fields.pageNumber;
    anchor.cadSheetNumber = fields.cadSheetNumber;
    return anchor;
}

TEST(SourceAnchorNavigator, ResolvesEachCase) {
    // A null entry first and a second file with the same id: the first real match wins.
    // Stored hashes are SHA-256 hex digests; the anchors quote std::string(64, '1') unless a case says.
    const std::string same(64, '1');
    // Holds the digest that the default anchor quotes, so rows that leave the hash alone compare
    // equal here and differ on f2.
    const AssessmentFilePtr unchanged = fileWithHash("f1", same);
    const AssessmentFilePtr changed = fileWithHash("f2", std::string(64, '2'));
    const AssessmentFilePtr unhashed = fileWithHash("f3", std::nullopt);
    const AssessmentFilePtr emptyHash = fileWithHash("f4", "");
    const AssessmentFilePtr malformed = fileWithHash("f5", "not a digest");
    // Serves two rows: against 64 lowercase a's it must count as the same digest despite the
    // capitals and blanks, and against the default digest of 1's it must count as changed.
    const AssessmentFilePtr shouted = fileWithHash("f6", " " + std::string(64, 'A') + "\n");
    // The last entry repeats f1 with a digest of 9's. If the search took it instead of the first
    // f1, the matching row would turn staleSource and the file check would fail as well.
    const std::vector<AssessmentFilePtr> files{nullptr,   unchanged, changed, unhashed,
                                               emptyHash, malformed, shouted, fileWithHash("f1", std::string(64, '9'))};
    using Set = std::set<std::string>;
    // The expected file is compared by pointer, so a row must name the very object placed in the
    // list; an equal copy would not pass. For a status without a file the row expects nullptr and
    // index 0.
    const struct {
        const char* name;
        AnchorFields anchor;
        Status status;
        AssessmentFilePtr file;
        std::int64_t pageIndex;
        Set annotations;
    } cases[] = {
        {"matching hash", {}, Status::ready, unchanged, 2, {"a1"}},
        {"stored hash differs", {.fileId = "f2"}, Status::staleSource, changed, 2, {"a1"}},
        {"file without hash", {.fileId = "f3"}, Status::ready, unhashed, 2, {"a1"}},
        {"anchor without hash", {.fileId = "f2", .hash = std::nullopt}, Status::ready, changed, 2, {"a1"}},
        {"file with an empty hash", {.fileId = "f4"}, Status::ready, emptyHash, 2, {"a1"}},
        {"file with a malformed hash", {.fileId = "f5"}, Status::ready, malformed, 2, {"a1"}},
        {"anchor with an empty hash", {.fileId = "f2", .hash = ""}, Status::ready, changed, 2, {"a1"}},
        {"anchor with a malformed hash", {.fileId = "f2", .hash = "1111"}, Status::ready, changed, 2, {"a1"}},
        {"the same digest in capitals with blanks", {.fileId = "f6", .hash = std::string(64, 'a')}, Status::ready,
         shouted, 2, {"a1"}},
        {"a valid digest against another", {.fileId = "f6"}, Status::staleSource, shouted, 2, {"a1"}},
        {"sheet 4, no page", {.pageNumber = std::nullopt, .cadSheetNumber = 4}, Status::ready, unchanged, 3, {"a1"}},
        {"page wins over sheet", {.pageNumber = 2, .cadSheetNumber = 9}, Status::ready, unchanged, 1, {"a1"}},
        {"neither page nor sheet", {.pageNumber = std::nullopt}, Status::ready, unchanged, 0, {"a1"}},
        {"page 0", {.pageNumber = 0}, Status::ready, unchanged, 0, {"a1"}},
        {"page -3", {.pageNumber = -3}, Status::ready, unchanged, 0, {"a1"}},
        {"lowest page number", {.pageNumber = std::numeric_limits<std::int64_t>::min()}, Status::ready, unchanged, 0, {"a1"}},
        {"lowest sheet number",
         {.pageNumber = std::nullopt, .cadSheetNumber = std::numeric_limits<std::int64_t>::min()},
         Status::ready, unchanged, 0, {"a1"}},
        {"empty annotation id", {.annotationId = ""}, Status::ready, unchanged, 2, {}},
        {"unknown file", {.fileId = "nope"}, Status::missingFile, nullptr, 0, {}},
        {"no file id on a page mark", {.fileId = std::nullopt}, Status::missingFile, nullptr, 0, {}},
        {"photo mark without file",
         {.kind = SourceAnchorKind::assessmentImageAnnotation, .fileId = std::nullopt},
         Status::unsupportedImage, nullptr, 0, {"a1"}},
        {"photo mark with a file",
         {.kind = SourceAnchorKind::assessmentImageAnnotation, .fileId = "f2"},
         Status::staleSource, changed, 2, {"a1"}},
        {"no kind", {.kind = std::nullopt}, Status::unsupportedKind, nullptr, 0, {}},
    };
    const SourceAnchorNavigator& navigator = SourceAnchorNavigator::instance();
    for (const auto& c : cases) {
        // Adds the row's name to a failure message. The checks below are EXPECT, not ASSERT, so
        // one failing row does not keep the later ones from running.
        SCOPED_TRACE(c.name);
        const SourceAnchorNavigation result = navigator.resolve(anchorOf(c.anchor), files);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.file, c.file);
        EXPECT_EQ(result.pageIndex, c.pageIndex);
        EXPECT_EQ(result.annotationIds, c.annotations);
    }
    // A second call must return the same object, not merely an equal one.
    EXPECT_EQ(&SourceAnchorNavigator::instance(), &navigator);
    // The default anchor has a kind and a file id, so it gets as far as the search, which finds
    // nothing in an empty list.
    EXPECT_EQ(navigator.resolve(anchorOf({}), {}).status, Status::missingFile);
}

}  // namespace
}  // namespace quillory
