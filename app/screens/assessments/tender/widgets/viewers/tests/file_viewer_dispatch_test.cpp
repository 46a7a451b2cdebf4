// The dispatch: which viewer each entry reaches, the stale-source banner,
// and a rebuild that keeps the viewer while the type stays.
#include "app/screens/assessments/tender/widgets/viewers/file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "testing/demo_session.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"

#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;

namespace {

// Opens a FileViewer on prepared items and recognises the viewer it chose by the inner widget's
// name. Content type, name, key, inline HTML, resolver and markdown mode are varied to show which
// of them decides. The table test opens a new FileViewer for each row, once with a fresh and once
// with a stale source. The rebuild test keeps one FileViewer and sends it new inputs through
// setInputs, to show when the inner viewer is kept and when it is replaced.
class Dispatch : public viewer_testing::StoredFiles {
protected:
    FileViewer* viewer = nullptr;

    FileViewer& open(engine::Ref ref, FileViewerInputs inputs) {
        // gtkmm keeps a managed widget alive when it is taken out of its container, so the old
        // viewer has to be deleted after the removal. References returned by earlier calls are
        // invalid from then on.
        if (viewer) {
            root->remove(*viewer);
            delete viewer;
        }
        viewer = Gtk::manage(new FileViewer(std::move(ref), std::move(inputs)));
        root->pack_start(*viewer, true, true);
        viewer->show();
        return *viewer;
    }
    static std::shared_ptr<vondi::AssessmentFile> file(std::string id, std::optional<std::string> name,
                                                       std::optional<std::string> contentType, std::string key) {
        // The object's id is built from id before id is moved away in the return statement, so
        // this order matters.
        vondi::S3Object object("s-" + id, "bucket", std::move(key));
        object.contentType = std::move(contentType);
        return std::make_shared<vondi::AssessmentFile>(std::move(id), std::move(name), object);
    }
    static FileViewerItem withoutResolver(FileViewerItem item) {
        // The items made from files here carry a resolver already: the row "xlsx with a resolver"
        // adds none and expects the office viewer. Clearing it makes the same kind of file fall
        // back to the built-in one.
        item.officeViewerResolver = nullptr;
        return item;
    }
};

TEST_F(Dispatch, EachEntryReachesTheViewerOfItsType) {
    testing_support::DemoSession session(backend);
    // Key and name both end in .pdf, yet the photo's row expects the unsupported viewer, so a
    // detected type alone does not open the document viewer for an image entry.
    auto photo = std::make_shared<vondi::AssessmentImage>("p1", vondi::S3Object("s-p1", "bucket", "photos/scan.pdf"));
    photo->name = "scan.pdf";
    // A specific content type beats the extension: works.docx sent as application/pdf opens as a
    // document. The general types text/plain and application/octet-stream give way to it, so
    // costs.csv opens as a spreadsheet. In that row the key "sha256/ab12" has no extension and the
    // name supplies it. With no extension on either side, text/plain goes to the markdown viewer.
    // Case, blanks and parameters in the content type do not matter.
    const struct {
        const char* what;
        FileViewerItem item;
        FileViewerMarkdownMode mode;
        const char* viewer;
    } cases[] = {
        {"inline HTML named .pdf", FileViewerItem::fromHtml("h1", "report.pdf", "<p>x</p>"),
         FileViewerMarkdownMode::preview, "html_file_viewer"},
        {"application/pdf", FileViewerItem::fromAssessmentFile(file("f1", "plan.pdf", "application/pdf", "k/plan.pdf")),
         FileViewerMarkdownMode::preview, "document_viewer"},
        {"text/plain with a content key and a .csv name",
         FileViewerItem::fromAssessmentFile(file("f2", "costs.csv", "text/plain", "sha256/ab12")),
         FileViewerMarkdownMode::preview, "spreadsheet_viewer"},
        {"the same without an extension", FileViewerItem::fromAssessmentFile(file("f3", "costs", "text/plain", "sha256/ab12")),
         FileViewerMarkdownMode::preview, "markdown_file_viewer"},
        {"octet-stream .dwg", FileViewerItem::fromAssessmentFile(file("f4", "site.dwg", "application/octet-stream", "sha/1")),
         FileViewerMarkdownMode::preview, "cad_drawing_viewer"},
        {"octet-stream .IFC", FileViewerItem::fromAssessmentFile(file("f5", "MODEL.IFC", "application/octet-stream", "sha/2")),
         FileViewerMarkdownMode::preview, "bim_file_viewer"},
        {"application/pdf wins over .docx", FileViewerItem::fromAssessmentFile(file("f6", "works.docx", "application/pdf", "k/works.docx")),
         FileViewerMarkdownMode::preview, "document_viewer"},
        {"a type with parameters in mixed case",
         FileViewerItem::fromAssessmentFile(file("f7", "x", " Application/PDF ; charset=binary", "sha/3")),
         FileViewerMarkdownMode::preview, "document_viewer"},
        {"xlsx without a resolver", withoutResolver(FileViewerItem::fromAssessmentFile(file("f8", "b.xlsx", std::nullopt, "k/b.xlsx"))),
         FileViewerMarkdownMode::preview, "spreadsheet_viewer"},
        {"xlsx with a resolver", FileViewerItem::fromAssessmentFile(file("f9", "b.xlsx", std::nullopt, "k/b.xlsx")),
         FileViewerMarkdownMode::preview, "office_file_viewer"},
        {"CSV never hosted", FileViewerItem::fromAssessmentFile(file("f10", "c.csv", "text/csv", "k/c.csv")),
         FileViewerMarkdownMode::preview, "spreadsheet_viewer"},
        {".doc without hosted viewers", withoutResolver(FileViewerItem::fromAssessmentFile(file("f11", "old.doc", std::nullopt, "k/old.doc"))),
         FileViewerMarkdownMode::preview, "docx_file_viewer"},
        {"markdown in preview", FileViewerItem::fromAssessmentFile(file("f12", "n.md", std::nullopt, "k/n.md")),
         FileViewerMarkdownMode::preview, "markdown_file_viewer"},
        {"markdown editable", FileViewerItem::fromAssessmentFile(file("f13", "n.md", std::nullopt, "k/n.md")),
         FileViewerMarkdownMode::editable, "editable_markdown_file_viewer"},
        {"a photo that detects as pdf", FileViewerItem::fromAssessmentImage(photo), FileViewerMarkdownMode::preview,
         "unsupported_file_viewer"},
        {"an unknown type", FileViewerItem::fromAssessmentFile(file("f14", "a.zip", std::nullopt, "k/a.zip")),
         FileViewerMarkdownMode::preview, "unsupported_file_viewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row runs with and without the banner, so a stale source must not change which
        // viewer is chosen.
        for (const bool stale : {false, true}) {
            auto& shown = open(session.ref(), {.item = c.item, .markdownMode = c.mode, .sourceIsStale = stale});
            ASSERT_TRUE(shown.viewer());
            EXPECT_EQ(std::string(shown.viewer()->get_name()), c.viewer);
            auto* banner = dynamic_cast<Gtk::Label*>(findByName(shown, "file_viewer_stale_text"));
            // Fails both when the banner is missing for a stale source and when it shows for a
            // fresh one.
            ASSERT_EQ(banner != nullptr, stale);
            if (banner) EXPECT_EQ(banner->get_text(), "This measurement refers to an earlier revision of the source.");
        }
    }
}

TEST_F(Dispatch, ARebuildKeepsTheViewerAndTheTypeOfTheSameId) {
    testing_support::DemoSession session(backend);
    auto& shown = open(session.ref(), {.item = FileViewerItem::fromAssessmentFile(file("f1", "c.csv", "text/csv", "k/c.csv"))});
    // Kept only to compare identity after the inputs change.
    Gtk::Widget* first = shown.viewer();
    EXPECT_TRUE(FileViewer::wantsKeepAlive(shown));
    // The same id renamed to another type keeps the type first detected and its viewer.
    shown.setInputs({.item = FileViewerItem::fromAssessmentFile(file("f1", "c.md", "text/markdown", "k/c.md")),
                     .currentPage = 2});
    // The new item would detect as markdown, as the second id does below, so csv here can only be
    // the type kept from the first inputs.
    EXPECT_EQ(shown.fileType(), vondi::SupportedFileType::csv);
    EXPECT_EQ(shown.viewer(), first);
    // The count backs up the pointer check, since a newly built widget could by chance get the
    // address of a freed one.
    EXPECT_EQ(shown.viewersBuilt(), 1);
    // Another id detects again and builds the viewer of the new type.
    shown.setInputs({.item = FileViewerItem::fromAssessmentFile(file("f2", "c.md", "text/markdown", "k/c.md"))});
    EXPECT_EQ(shown.fileType(), vondi::SupportedFileType::markdown);
    EXPECT_EQ(std::string(shown.viewer()->get_name()), "markdown_file_viewer");
    // The count runs on across ids: one for the csv viewer, none for the rename, one for the
    // markdown viewer.
    EXPECT_EQ(shown.viewersBuilt(), 2);
}

}  // namespace
