/*
 * Pins down how files and photos are grouped into folder tiles, how a folder's contents are picked
 * out again, and how the tiles are sorted. Two small builders make model objects with just the
 * fields the grouping reads, and results are compared as lists of labels or ids, so a wrong order
 * fails as well as a wrong member. An assessment id that is missing or empty counts as unlinked
 * throughout, while path matching is case-sensitive.
 */
#include "vondi_common/widgets/files/user_files_folders.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

// The defaults describe an unlinked file with no time, so a test spells out only the fields it is
// about. A null path and an empty one stay distinct here, since both are inputs under test.
AssessmentFilePtr libraryFile(std::string id, std::optional<std::string> path,
                              std::optional<std::string> assessmentId = std::nullopt,
                              std::optional<std::string> assessmentName = std::nullopt,
                              std::optional<DateTime> createdAt = std::nullopt) {
    auto file = std::make_shared<AssessmentFile>(std::move(id));
    file->path = std::move(path);
    file->assessmentId = std::move(assessmentId);
    file->assessmentName = std::move(assessmentName);
    file->createdAt = createdAt;
    return file;
}

// The assessment object is made only when an id is given: nullopt leaves the pointer unset, while
// "" yields an assessment whose id is empty, the case i2 covers below.
AssessmentImagePtr photo(std::string id, std::optional<std::string> assessmentId, std::string assessmentName = "",
                         std::optional<DateTime> createdAt = std::nullopt) {
    auto image = std::make_shared<AssessmentImage>(std::move(id));
    if (assessmentId) {
        image->assessment = std::make_shared<Assessment>();
        image->assessment->id = *assessmentId;
        image->assessment->name = assessmentName;
    }
    image->createdAt = createdAt;
    return image;
}

std::vector<std::string> labels(const std::vector<FolderItem>& folders) {
    std::vector<std::string> out;
    for (const auto& folder : folders) out.push_back(folder.label);
    return out;
}

TEST(UserFilesFolders, PathFoldersThenTheContainerOnlyWhenSomethingIsLinked) {
    const DateTime early = DateTime::utc(2026, 3, 1);
    const DateTime late = DateTime::utc(2026, 3, 5);
    std::vector<AssessmentFilePtr> files = {
        libraryFile("f1", "Site/Roof", std::nullopt, std::nullopt, late),
        libraryFile("f2", "site/roof"),
        libraryFile("f3", "Site/Roof", std::nullopt, std::nullopt, early),
        libraryFile("f4", std::nullopt),
        libraryFile("f5", ""),
    };
    // f1 and f3 share a path, giving one folder of two that takes the earlier of their times. f2
    // differs in case and gets its own; f4 and f5 have no path to show, so they add none.
    auto unlinked = deriveUserFileFolders(files, "Assessments");
    EXPECT_EQ(labels(unlinked), (std::vector<std::string>{"Site/Roof", "site/roof"}));
    EXPECT_EQ(unlinked[0].itemCount, 2);
    EXPECT_EQ(unlinked[0].createdAt, early);
    EXPECT_EQ(unlinked[0].selectionKey(), "path:Site/Roof");
    EXPECT_TRUE(deriveUserFileFolders({libraryFile("f4", std::nullopt)}, "Assessments").empty());

    // A linked photo alone makes the container; a photo with an empty assessment id stays at the root.
    auto withPhoto = deriveUserFileFolders({}, "Assessments", {photo("i1", "as-1", "", late), photo("i2", "")});
    // Asserted rather than expected, because the lines below index element 0.
    ASSERT_EQ(withPhoto.size(), 1u);
    EXPECT_TRUE(withPhoto[0].isContainer);
    EXPECT_EQ(withPhoto[0].itemCount, 1);
    EXPECT_EQ(withPhoto[0].createdAt, late);
    EXPECT_EQ(withPhoto[0].selectionKey(), "container:");

    // The link outranks the path: f6 is counted in the container and no "Ignored" folder appears.
    files.push_back(libraryFile("f6", "Ignored", "as-1", "Barn", late));
    auto linked = deriveUserFileFolders(files, "Assessments");
    EXPECT_EQ(labels(linked), (std::vector<std::string>{"Site/Roof", "site/roof", "Assessments"}));
    EXPECT_EQ(linked.back().files.size(), 1u);
}

TEST(UserFilesFolders, OneFolderPerAssessmentNamedFromFilesThenPhotosThenId) {
    std::vector<AssessmentFilePtr> files = {
        libraryFile("f1", std::nullopt, "as-1", "  "),
        libraryFile("f2", std::nullopt, "as-2", " Barn "),
        libraryFile("f3", std::nullopt, "as-1", "Later name"),
        libraryFile("f4", std::nullopt, ""),
    };
    std::vector<AssessmentImagePtr> images = {photo("i1", "as-3", "Shed"), photo("i2", "as-2", "Other")};
    auto folders = deriveAssessmentFileSubFolders(files, images);
    // The first file of as-1 has a blank name, so the label falls back to the id and the later
    // name is not taken up. " Barn " keeps its spaces and wins over the photo's "Other"; as-3 has
    // no file, so its photo names it. f4's empty id makes no folder.
    EXPECT_EQ(labels(folders), (std::vector<std::string>{"as-1", " Barn ", "Shed"}));
    EXPECT_EQ(folders[0].itemCount, 2);
    // One file and one photo, f2 and i2, add up in the same folder.
    EXPECT_EQ(folders[1].itemCount, 2);
    EXPECT_EQ(folders[2].assessmentId, std::optional<std::string>("as-3"));
    EXPECT_EQ(folders[2].selectionKey(), "assessment:as-3");

    // An id that is set but empty still selects the assessment form of the key: presence decides,
    // not content.
    FolderItem emptyId;
    emptyId.assessmentId = "";
    EXPECT_EQ(emptyId.selectionKey(), "assessment:");
}

TEST(UserFilesFolders, FolderContentsKeepInputOrder) {
    std::vector<AssessmentFilePtr> files = {
        libraryFile("f1", "Plans", "as-1"), libraryFile("f2", "Plans"), libraryFile("f3", "Plans", ""),
        libraryFile("f4", std::nullopt, "as-1"), libraryFile("f5", "plans"),
    };
    auto ids = [](const std::vector<AssessmentFilePtr>& list) {
        std::vector<std::string> out;
        for (const auto& file : list) out.push_back(file->id);
        return out;
    };
    // Asking for "" gives nothing, although f3 carries that very id. The path filter drops f1 as
    // linked, keeps f3 as unlinked and leaves out f5 for its lower case.
    EXPECT_EQ(ids(filterAssessmentFileFolderFiles(files, "as-1")), (std::vector<std::string>{"f1", "f4"}));
    EXPECT_TRUE(filterAssessmentFileFolderFiles(files, "").empty());
    EXPECT_EQ(ids(filterUserFilePathFolderFiles(files, "Plans")), (std::vector<std::string>{"f2", "f3"}));
}

}  // namespace

namespace {

TEST(UserFilesFolders, SortsACopyByOneKeyEachWay) {
    const auto at = [](int day) { return DateTime::local(2024, 5, day); };
    const std::vector<FolderItem> folders = {
        {.label = "beta", .itemCount = 3, .createdAt = at(2)},
        {.label = "Alpha", .itemCount = 1},
        {.label = "Édition", .itemCount = 7, .createdAt = at(1)},
        {.label = "alpine", .itemCount = 2, .createdAt = at(3)},
    };
    // Each row is one field and direction with the full expected order. Sorting by type gives the
    // same order as by name, as folders have no type to tell them apart.
    const struct {
        FilesSortField field;
        SortDirection direction;
        std::vector<std::string> order;
    } cases[] = {
        // Lower-cased labels by character code: "é" sorts after every ASCII letter.
        {FilesSortField::name, SortDirection::ascending, {"Alpha", "alpine", "beta", "Édition"}},
        {FilesSortField::type, SortDirection::ascending, {"Alpha", "alpine", "beta", "Édition"}},
        {FilesSortField::name, SortDirection::descending, {"Édition", "beta", "alpine", "Alpha"}},
        // A folder without a time counts as 1970 and comes first.
        {FilesSortField::date, SortDirection::ascending, {"Alpha", "Édition", "beta", "alpine"}},
        {FilesSortField::date, SortDirection::descending, {"alpine", "beta", "Édition", "Alpha"}},
        {FilesSortField::size, SortDirection::ascending, {"Alpha", "alpine", "beta", "Édition"}},
        {FilesSortField::size, SortDirection::descending, {"Édition", "beta", "alpine", "Alpha"}},
    };
    for (const auto& c : cases) {
        // The streamed text names the failing row, which the shared line number could not.
        EXPECT_EQ(labels(sortFolderItems(folders, c.field, c.direction)), c.order)
            << toString(c.field) << " " << toString(c.direction);
    }
    EXPECT_EQ(labels(folders), (std::vector<std::string>{"beta", "Alpha", "Édition", "alpine"}));
}

}  // namespace
