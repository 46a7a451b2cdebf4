// The viewer entry: what each maker fills and the failures viewers see.
#include "app/screens/files/file_viewer_item.h"

#include "testing/loop.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"

#include <gtest/gtest.h>

using quillory::FileViewerItem;
using quillory::FileViewerItemError;
using quillory::FileViewerItemSource;
using testing_support::runUntilComplete;

namespace {

vondi::Bytes bytesOf(std::string_view text) { return vondi::Bytes(text.begin(), text.end()); }

TEST(FileViewerItem, FromFileAndPhotoCarryTheirRecordAndObject) {
    auto file = std::make_shared<vondi::AssessmentFile>("f1", "plan.pdf", vondi::S3Object("s1", "b", "k/plan.pdf"));
    auto fromFile = FileViewerItem::fromAssessmentFile(file);
    EXPECT_EQ(fromFile.id, "f1");
    EXPECT_EQ(fromFile.name, "plan.pdf");
    EXPECT_EQ(fromFile.source, FileViewerItemSource::assessmentFile);
    ASSERT_TRUE(fromFile.s3Object);
    EXPECT_EQ(fromFile.s3Object->key, "k/plan.pdf");
    EXPECT_EQ(&fromFile.requireAssessmentFile(), file.get());

    auto image = std::make_shared<vondi::AssessmentImage>("i1", vondi::S3Object("s2", "b", "k/roof.jpg"));
    image->name = "roof.jpg";
    image->description = "north face";
    auto fromImage = FileViewerItem::fromAssessmentImage(image);
    EXPECT_EQ(fromImage.source, FileViewerItemSource::assessmentImage);
    EXPECT_EQ(fromImage.description, "north face");
    EXPECT_EQ(fromImage.assessmentImage, image);
    try {
        fromImage.requireAssessmentFile();
        ADD_FAILURE() << "a photo entry has no assessment file";
    } catch (const FileViewerItemError& error) {
        EXPECT_STREQ(error.what(), "This viewer requires an AssessmentFile source.");
    }
}

TEST(FileViewerItem, InMemoryBytesLoadAtOnceAndHtmlIsDecodedLeniently) {
    const struct {
        const char* name;
        std::optional<std::string> contentType;
        bool html;
    } cases[] = {
        {"page.HTM", std::nullopt, true},
        {"note.txt", std::string("Text/HTML; charset=utf-8"), true},
        {"note.txt", std::string("text/plain"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = FileViewerItem::fromBytes("m1", std::string(c.name), bytesOf("<p>a\xff</p>"), c.contentType);
        EXPECT_EQ(item.source, FileViewerItemSource::inlineBytes);
        EXPECT_TRUE(item.assessmentFile);
        EXPECT_EQ(item.htmlText.has_value(), c.html);
        if (c.html) EXPECT_EQ(*item.htmlText, "<p>a\xef\xbf\xbd</p>");
        EXPECT_EQ(runUntilComplete(item.loadBytes()), bytesOf("<p>a\xff</p>"));
    }
    // Held bytes are the content even when there are none: nothing is fetched for them.
    auto empty = FileViewerItem::fromBytes("m2", std::string("voice"), vondi::Bytes{});
    EXPECT_TRUE(runUntilComplete(empty.loadBytes()).empty());
}

TEST(FileViewerItem, LoadingAnEntryWithoutContentNamesIt) {
    auto item = FileViewerItem::fromHtml("a1", std::nullopt, "<p>x</p>");
    try {
        runUntilComplete(item.loadBytes());
        ADD_FAILURE() << "nothing to load";
    } catch (const FileViewerItemError& error) {
        EXPECT_STREQ(error.what(), "FileViewerItem \"a1\" carries no content to load.");
    }
}

}  // namespace
