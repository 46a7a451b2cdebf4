// Grouping by location, the rapid-assessment limit, the authenticity colours
// and badge, stored location values and which group takes a dragged photo.
#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"

#include "app/services/providers/assessment_detail_provider.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace quillory {
namespace {

// Checks the panel's rules as plain functions, with no window: records and strings go in, and
// groups, limits, labels or a yes or no come out. Most tests walk a table of rows and trace the
// row's name, so a failure says which rule broke. The photo helper leaves everything but id and
// location at its default, and a test sets the further fields it needs.
vondi::AssessmentImagePtr photo(const std::string& id, std::optional<std::string> location) {
    auto image = std::make_shared<vondi::AssessmentImage>(id);
    image->location = std::move(location);
    return image;
}

using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Reduces the groups to names and ids, so that one comparison covers both the order of the groups
// and the order of the photos inside them.
Groups grouped(const std::vector<vondi::AssessmentImagePtr>& images) {
    Groups out;
    for (const auto& group : groupImagesByLocation(images)) {
        std::vector<std::string> ids;
        for (const auto& image : group.images) ids.push_back(image->id);
        out.emplace_back(group.name, ids);
    }
    return out;
}

TEST(ImageGrouping, LocationsToGroupsInOrder) {
    using L = std::optional<std::string>;
    // The last place of No Location is a rule and not a result of sorting: by bytes it would come
    // before zebra, as N is lower than z. The byte order shows in the row where Zone precedes
    // attic.
    const struct {
        const char* why;
        std::vector<L> locations;  // photo i gets id "p<i>"
        Groups groups;
    } cases[] = {
        {"letter case joins, the first spelling names", {L("KITCHEN"), L("kitchen")}, {{"KITCHEN", {"p0", "p1"}}}},
        {"a leading space is kept", {L(" Kitchen"), L("Kitchen")}, {{" Kitchen", {"p0"}}, {"Kitchen", {"p1"}}}},
        {"blank, spaces, missing and \"no location\" are one group, last",
         {L(""), L("zebra"), L("   "), std::nullopt, L("no location")},
         {{"zebra", {"p1"}}, {"No Location", {"p0", "p2", "p3", "p4"}}}},
        {"upper case sorts first", {L("attic"), L("Zone")}, {{"Zone", {"p1"}}, {"attic", {"p0"}}}},
        {"photos keep their order inside a group", {L("Hall"), L("Attic"), L("hall"), L("HALL")},
         {{"Attic", {"p1"}}, {"Hall", {"p0", "p2", "p3"}}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<vondi::AssessmentImagePtr> images;
        for (std::size_t i = 0; i < c.locations.size(); ++i)
            images.push_back(photo("p" + std::to_string(i), c.locations[i]));
        EXPECT_EQ(grouped(images), c.groups);
    }
}

TEST(ImageGrouping, EqualRecordsShowTheSameAndAnyShownFieldDiffers) {
    // A new object is made on each call, so the records can only match by their fields, not by
    // being the same pointer.
    auto base = [] {
        auto image = photo("a", "Kitchen");
        image->image = vondi::S3Object("o1", "bucket", "a.jpg");
        return image;
    };
    EXPECT_TRUE(sameShownImages({base(), photo("b", "Hall")}, {base(), photo("b", "Hall")}));
    EXPECT_TRUE(sameShownImages({}, {}));
    EXPECT_FALSE(sameShownImages({base()}, {base(), photo("b", "Hall")}));
    // The same two photos in another order count as a change.
    EXPECT_FALSE(sameShownImages({base(), photo("b", "Hall")}, {photo("b", "Hall"), base()}));
    // Each entry changes one field of a fresh record. The stored-object entry writes through the
    // optional image, so base has to fill it first.
    const std::vector<std::pair<const char*, std::function<void(vondi::AssessmentImage&)>>> changes{
        {"location", [](auto& i) { i.location = "Hall"; }},
        {"name", [](auto& i) { i.name = "Other"; }},
        {"description", [](auto& i) { i.description = "Cracked"; }},
        {"checked", [](auto& i) { i.isChecked = true; }},
        {"authenticity", [](auto& i) { i.authenticity = 88.0; }},
        {"analysis", [](auto& i) { i.metadataAnalysisStatus = "QUEUED"; }},
        {"stored object", [](auto& i) { i.image->key = "b.jpg"; }},
        {"no stored object", [](auto& i) { i.image.reset(); }},
    };
    for (const auto& [field, change] : changes) {
        auto changed = base();
        change(*changed);
        EXPECT_FALSE(sameShownImages({base()}, {changed})) << field;
    }
}

TEST(ImageLimit, RapidAssessmentsStopAtFivePhotos) {
    vondi::Assessment rapid("a1");
    rapid.category = "BASICASSESSMENT";
    vondi::Assessment damage("a2");
    damage.category = "DAMAGE";
    // The limit is reached at five and stays reached above it; another category is not held back
    // even at 50.
    EXPECT_FALSE(basicAssessmentImageLimitReached(rapid, 4));
    EXPECT_TRUE(basicAssessmentImageLimitReached(rapid, 5));
    EXPECT_TRUE(basicAssessmentImageLimitReached(rapid, 6));
    EXPECT_FALSE(basicAssessmentImageLimitReached(damage, 50));
}

TEST(ImageUploadMetadata, AddImagesTakesTheGroupsFirstNameAndDescription) {
    auto a = photo("a", "Kitchen");
    auto b = photo("b", "kitchen");
    b->name = "Sink";
    a->description = "";
    b->description = "Under the sink";
    auto c = photo("c", "Kitchen");
    c->name = "Tap";
    // Name and description are searched separately, and an empty text is passed over: the first
    // photo has no name and a blank description, so both come from the second, and Tap of the
    // third is not used.
    const auto metadata = locationUploadMetadata({"Kitchen", {a, b, c}});
    EXPECT_EQ(metadata.location, "Kitchen");
    EXPECT_EQ(metadata.name, "Sink");
    EXPECT_EQ(metadata.description, "Under the sink");

    // The heading of the group without a location is not a place name, so it turns into an empty
    // location.
    const auto none = locationUploadMetadata({"No Location", {photo("d", std::nullopt)}});
    EXPECT_EQ(none.location, "");
    EXPECT_FALSE(none.name.has_value());
    EXPECT_FALSE(none.description.has_value());
}

TEST(Authenticity, ColourAndBadgeOfAScore) {
    // The level goes by the exact score and the badge by its whole part. So 90 and 90.4 both read
    // 90% yet differ in level, and 89.99 reads 89% instead of being rounded up. The bounds 70 and
    // 90 belong to the lower level.
    const struct {
        double score;
        AuthenticityLevel level;
        const char* badge;
    } cases[] = {
        {89.99, AuthenticityLevel::uncertain, "89%"}, {90, AuthenticityLevel::uncertain, "90%"},
        {90.4, AuthenticityLevel::high, "90%"},       {70, AuthenticityLevel::low, "70%"},
        {70.5, AuthenticityLevel::uncertain, "70%"},  {100, AuthenticityLevel::high, "100%"},
        {0, AuthenticityLevel::low, "0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(authenticityLevel(c.score), c.level);
        EXPECT_EQ(authenticityBadgeText(c.score), c.badge);
    }
}

TEST(ThumbnailFacts, AnalysisShortIdAndDragging) {
    // Letter case does not matter in a status, and a missing status counts as not running.
    EXPECT_TRUE(metadataAnalysisRunning(std::string("in_progress")));
    EXPECT_TRUE(metadataAnalysisRunning(std::string("Pending")));
    EXPECT_TRUE(metadataAnalysisRunning(std::string("QUEUED")));
    EXPECT_FALSE(metadataAnalysisRunning(std::string("COMPLETED")));
    EXPECT_FALSE(metadataAnalysisRunning(std::nullopt));

    EXPECT_EQ(shortUidText("ab12c"), "UID: ab12c");
    // A long id is cut to its first eight characters, while the five characters above are shown
    // whole.
    EXPECT_EQ(shortUidText("0123456789abcdef0123456789abcdef0123"), "UID: 01234567");

    // The three unfinished states hold a photo in place; a finished one, or one with no entry in
    // the map, can be dragged.
    const std::map<std::string, vondi::ProcessingStatus> processing = {
        {"q", vondi::ProcessingStatus::queued},
        {"r", vondi::ProcessingStatus::inProgress},
        {"s", vondi::ProcessingStatus::inPreProcessing},
        {"t", vondi::ProcessingStatus::succeeded},
    };
    EXPECT_FALSE(imageDraggable("q", processing));
    EXPECT_FALSE(imageDraggable("r", processing));
    EXPECT_FALSE(imageDraggable("s", processing));
    EXPECT_TRUE(imageDraggable("t", processing));
    EXPECT_TRUE(imageDraggable("absent", processing));
}

TEST(LocationValues, StoredValueAndDropAcceptance) {
    EXPECT_EQ(storedLocationValue("No Location"), std::nullopt);
    EXPECT_EQ(storedLocationValue("Kitchen"), "Kitchen");

    using L = std::optional<std::string>;
    // A group refuses a photo that it already holds. Letter case and a trailing space make no
    // difference to that, but a leading space does, as it does in the grouping.
    const struct {
        L location;
        const char* group;
        bool accepts;
    } cases[] = {
        {std::nullopt, "No Location", false}, {std::nullopt, "Kitchen", true}, {L("  "), "No Location", false},
        {L("Kitchen "), "Kitchen", false},    {L("KITCHEN"), "kitchen", false}, {L("Kitchen"), "No Location", true},
        {L("Hall"), "Kitchen", true},         {L(" Kitchen"), " Kitchen", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.location.value_or("<none>")) + " onto " + c.group);
        EXPECT_EQ(groupAcceptsImage(*photo("p", c.location), c.group), c.accepts);
    }

    EXPECT_EQ(imageCountText(1), "1 image");
    EXPECT_EQ(imageCountText(2), "2 images");
    EXPECT_EQ(imageCountText(0), "0 images");
}

TEST(DroppedFiles, TheNameIsTheLastSegmentAndTheExtensionDecides) {
    struct Row {
        const char* path;
        const char* name;
        bool accepted;
    };
    // The name is what follows the last slash, so a path ending in a slash has none, and a
    // backslash is an ordinary character. Only the part after the last dot decides: e.pdf.png
    // passes and d.jpeg.pdf does not. Bytes that are not valid UTF-8 do no harm before the dot,
    // but one after bmp makes it another extension.
    const std::vector<Row> rows = {
        {"/home/ann/IMG_1.JPG", "IMG_1.JPG", true},
        {"/home/ann/notes.pdf", "notes.pdf", false},
        {"/tmp/README", "README", false},
        {"/tmp/a.tar.gz", "a.tar.gz", false},
        {"/tmp/b.HEIC", "b.HEIC", true},
        {"/tmp/c.HeIf", "c.HeIf", true},
        {"/tmp/d.jpeg.pdf", "d.jpeg.pdf", false},
        {"/tmp/e.pdf.png", "e.pdf.png", true},
        {"/tmp/dir.png/", "", false},
        {"/tmp/.svg", ".svg", true},
        {"/tmp/f.", "f.", false},
        {"plain.tiff", "plain.tiff", true},
        {"/tmp/g.gif\\h", "g.gif\\h", false},
        {"/tmp/\xff\xfe.webp", "\xff\xfe.webp", true},
        {"/tmp/k.bmp\xc3", "k.bmp\xc3", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(droppedFileName(row.path), row.name);
        EXPECT_EQ(droppedImageAccepted(droppedFileName(row.path)), row.accepted);
    }
    EXPECT_EQ(droppedFileExtension("X.JPG"), "jpg");
    EXPECT_EQ(droppedFileExtension("README"), "");
    // No rejected file gives no text, a single one is named, and several are only counted.
    EXPECT_EQ(rejectedDropText({}), "");
    EXPECT_EQ(rejectedDropText({"notes.pdf"}), "notes.pdf is not an image. Use the Files tab to upload documents.");
    EXPECT_EQ(rejectedDropText({"a", "b", "c"}), "3 non-image files skipped. Use the Files tab to upload documents.");
}

}  // namespace
}  // namespace quillory
