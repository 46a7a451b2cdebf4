// The built-in spreadsheet and DOCX viewers over a loopback store, and the
// hosted office viewers' list with its fallbacks.
#include "app/screens/assessments/tender/widgets/viewers/docx_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/office_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/spreadsheet_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/viewer_test_support.h"

#include "testing/demo_session.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "engine/ui/data_grid/data_grid.h"
#include "vondi_common/widgets/files/office/office_document_view.h"
#include "vondi_common/widgets/files/office/office_readers.h"
#include "vondi_common/widgets/files/office/spreadsheet_preview.h"
#include "vondi_common/widgets/files/office/tests/office_fixtures.h"

#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;

namespace {

class OfficeViewers : public viewer_testing::StoredFiles {
protected:
    Gtk::Widget* shown = nullptr;

    template <typename W>
    W& place(W* widget) {
        if (shown) {
            root->remove(*shown);
            delete shown;
        }
        shown = Gtk::manage(widget);
        root->pack_start(*shown, true, true);
        shown->show();
        return *widget;
    }
    static std::shared_ptr<vondi::AssessmentFile> stored(std::string id, std::string name, std::string key,
                                                         std::optional<std::int64_t> size = std::nullopt) {
        vondi::S3Object object("s-" + id, "bucket", std::move(key));
        object.size = size;
        return std::make_shared<vondi::AssessmentFile>(std::move(id), std::move(name), object);
    }
    std::string label(const char* name) {
        auto* widget = dynamic_cast<Gtk::Label*>(findByName(*shown, name));
        return widget ? std::string(widget->get_text()) : "<none>";
    }
    bool wait(const std::function<bool()>& done) {
        return pumpUntil([&] {
            clock->advance(std::chrono::milliseconds(50));
            return done();
        });
    }
};

TEST_F(OfficeViewers, SpreadsheetLoadsReportsSheetsAndFailures) {
    testing_support::DemoSession session(backend);
    using office_testing::sheetXml;
    objects["k/book.xlsx"] = office_testing::xlsxOf({{"One", sheetXml("<row><c t=\"s\"><v>0</v></c></row>")},
                                                     {"Two", sheetXml("")},
                                                     {"Three", sheetXml("<row><c><v>3</v></c></row>")}},
                                                    {"Wall"});
    objects["k/quoted.csv"] = "\xEF\xBB\xBFname,note\n\"Smith, J\",\"two\nlines\"\n";
    objects["k/broken.xlsx"] = "not a zip";
    std::vector<int> totals, pages;
    std::vector<std::vector<std::string>> names;
    const auto inputs = [&](std::shared_ptr<vondi::AssessmentFile> file, int page) {
        return SpreadsheetViewerInputs{.file = std::move(file),
                                       .currentPage = page,
                                       .onPageChanged = [&](int p) { pages.push_back(p); },
                                       .onTotalPagesChanged = [&](int n) { totals.push_back(n); },
                                       .onSheetNamesChanged = [&](const auto& n) { names.push_back(n); }};
    };

    auto noObject = std::make_shared<vondi::AssessmentFile>("f0", "x.xlsx", std::nullopt);
    place(new SpreadsheetViewer(session.ref(), inputs(noObject, 0)));
    EXPECT_EQ(label("spreadsheet_no_file"), "No file attached");

    auto& book = place(new SpreadsheetViewer(session.ref(), inputs(stored("f1", "book.xlsx", "k/book.xlsx"), 7)));
    ASSERT_TRUE(wait([&] { return book.preview() && !book.preview()->loading(); }));
    EXPECT_EQ(totals, std::vector<int>{3});
    EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"One", "Two", "Three"}}));
    EXPECT_EQ(pages, std::vector<int>{2}) << "the sheet to open is clamped";
    ASSERT_TRUE(book.preview()->grid());
    book.preview()->selectSheet(1);
    EXPECT_EQ(label("spreadsheet_empty"), "This sheet is empty");
    // Only a change of name, id or type loads again.
    book.setInputs(inputs(stored("f1", "book.xlsx", "k/book.xlsx"), 0));
    EXPECT_EQ(book.preview()->loadCount(), 1);

    auto& csv = place(new SpreadsheetViewer(session.ref(), inputs(stored("f2", "q.csv", "k/quoted.csv"), 0)));
    ASSERT_TRUE(wait([&] { return csv.preview() && !csv.preview()->loading(); }));
    const auto& sheet = csv.preview()->workbook()->sheets.at(0);
    EXPECT_EQ(sheet.cell(0, 0), "name");
    EXPECT_EQ(sheet.cell(1, 0), "Smith, J");
    EXPECT_EQ(sheet.cell(1, 1), "two\nlines");
    EXPECT_EQ(csv.preview()->grid()->paintedText(1, "0"), "Smith, J");

    auto& broken = place(new SpreadsheetViewer(session.ref(), inputs(stored("f3", "broken.xlsx", "k/broken.xlsx"), 0)));
    ASSERT_TRUE(wait([&] { return broken.preview() && !broken.preview()->loading(); }));
    EXPECT_EQ(label("spreadsheet_error").rfind("Failed to load spreadsheet: Not a zip archive", 0), 0u)
        << label("spreadsheet_error");
    EXPECT_TRUE(findByName(*shown, "spreadsheet_retry"));
}

TEST_F(OfficeViewers, SpreadsheetProgressTakesTheStoredSizeForAMissingTotal) {
    testing_support::DemoSession session(backend);
    objects["k/slow.csv"] = "a,b\n";
    signingDelay["k/slow.csv"] = std::chrono::seconds(5);
    auto& view = place(new SpreadsheetViewer(session.ref(), {.file = stored("f1", "slow.csv", "k/slow.csv", 200)}));
    EXPECT_EQ(label("spreadsheet_loading_text"), "Loading spreadsheet: 0 / 200 bytes");
    ASSERT_TRUE(wait([&] { return !view.preview()->loading(); }));
}

TEST_F(OfficeViewers, DocxLoadsRendersAndDropsAnEarlierFile) {
    testing_support::DemoSession session(backend);
    objects["k/ok.docx"] = office_testing::docxOf("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>");
    objects["k/old.doc"] = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0');
    signingDelay["k/late.docx"] = std::chrono::seconds(3);

    auto noObject = std::make_shared<vondi::AssessmentFile>("f0", "x.docx", std::nullopt);
    auto& none = place(new DocxFileViewer(session.ref(), {.file = noObject}));
    EXPECT_EQ(label("docx_viewer_error"), "No document file attached");
    dynamic_cast<Gtk::Button*>(findByName(none, "docx_viewer_retry"))->clicked();
    EXPECT_EQ(label("docx_viewer_error"), "No document file attached");

    auto& doc = place(new DocxFileViewer(session.ref(), {.file = stored("f1", "old.doc", "k/old.doc")}));
    ASSERT_TRUE(wait([&] { return findByName(doc, "docx_document_failed") != nullptr; }));
    EXPECT_EQ(label("docx_document_failed"), "This document could not be rendered.");
    EXPECT_TRUE(logged("DOCX downloaded successfully"));

    // The first file is still downloading (and fails later) when the second is shown.
    auto& switching = place(new DocxFileViewer(session.ref(), {.file = stored("f2", "late.docx", "k/late.docx", 400)}));
    EXPECT_EQ(switching.totalBytes(), 400);
    switching.setInputs({.file = stored("f3", "ok.docx", "k/ok.docx")});
    ASSERT_TRUE(wait([&] { return findByName(switching, "docx_document_view") && logged("Error loading DOCX: "); }));
    EXPECT_FALSE(switching.error());
    const vondi::Json* failure = logged("Error loading DOCX: ");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->value("fileId", ""), "s-f2") << failure->dump();
    EXPECT_FALSE(failure->value("stackTrace", "").empty());
    EXPECT_TRUE(logsHoldNoAddress());
}

TEST_F(OfficeViewers, HostedViewersOrTheBuiltInOne) {
    testing_support::DemoSession session(backend);
    // Pages load; the first viewer's reports the viewer's "file not found" page.
    struct Pages : viewer_testing::RecordingWebView {
        engine::Future<void> loadUrl(int64_t, std::string) override { return engine::makeReadyFuture(); }
    };
    auto web = std::make_shared<Pages>();
    web_view::WebViewPlatform::setInstance(web);
    int status = 200;
    vondi::Json viewers = vondi::Json::array();
    std::vector<std::string> filenames;
    vondi::Json sent;
    backend.on("POST", "/go-api/s3-objects/office-viewer-urls", [&](const viewer_testing::LoggedRequest& request) {
        sent = vondi::Json::parse(request.body);
        filenames.push_back(sent.value("filename", ""));
        if (status != 200) return viewer_testing::Reply::json(status, vondi::Json::object({{"message", "nope"}}));
        return viewer_testing::Reply::json(200, vondi::Json::object({{"viewers", viewers}}));
    });
    const auto open = [&](std::string name, vondi::SupportedFileType type) -> OfficeFileViewer& {
        auto file = stored("f1", name, "k/doc");
        auto item = FileViewerItem::fromAssessmentFile(file);
        return place(new OfficeFileViewer(session.ref(), {.item = item,
                                                          .fileType = type,
                                                          .resolveViewers = item.officeViewerResolver,
                                                          .fallbackBuilder = [] {
                                                              auto* l = Gtk::manage(new Gtk::Label("built-in"));
                                                              l->set_name("builtin_marker");
                                                              return l;
                                                          }}));
    };
    const auto settle = [&](OfficeFileViewer& v) { return wait([&] { return !v.documentView()->loading(); }); };

    // Names asked under, and no viewers: the built-in viewer alone.
    for (const auto& [name, sent] : std::vector<std::pair<std::string, std::string>>{
             {"plan", "plan.xlsx"}, {"PLAN.XLSX", "PLAN.XLSX"}, {"", "f1.xlsx"}}) {
        auto& v = open(name, vondi::SupportedFileType::xlsx);
        ASSERT_TRUE(settle(v));
        EXPECT_EQ(filenames.back(), sent);
        EXPECT_TRUE(findByName(*shown, "builtin_marker"));
        EXPECT_FALSE(findByName(*shown, "office_viewer_switcher"));
    }
    status = 413;
    ASSERT_TRUE(settle(open("a.docx", vondi::SupportedFileType::docx)));
    EXPECT_FALSE(findByName(*shown, "office_viewer_switcher"));
    status = 500;
    ASSERT_TRUE(settle(open("a.docx", vondi::SupportedFileType::docx)));
    EXPECT_FALSE(findByName(*shown, "office_viewer_switcher"));
    EXPECT_TRUE(logged("Hosted Office viewers unavailable, using the built-in renderer: "));

    status = 200;
    // A numeric address fails the whole list: the built-in renderer alone.
    viewers = vondi::Json::array({vondi::Json::object({{"provider", "m365"}, {"url", 7}})});
    ASSERT_TRUE(settle(open("a.docx", vondi::SupportedFileType::docx)));
    EXPECT_FALSE(findByName(*shown, "office_viewer_switcher"));
    EXPECT_TRUE(findByName(*shown, "builtin_marker"));

    viewers = vondi::Json::array({vondi::Json::object({{"provider", "m365"}, {"url", "http://view.example.com/x"}}),
                                  vondi::Json::object({{"provider", "microsoft"}, {"url", "https://x.example.com/"}}),
                                  vondi::Json::object({{"provider", "m365"}, {"url", backend.baseUrl() + "/ms?sig=1"}}),
                                  vondi::Json::object({{"provider", "google"}, {"url", backend.baseUrl() + "/g?sig=2"}})});
    auto& hosted = open("old.doc", vondi::SupportedFileType::doc);
    ASSERT_TRUE(settle(hosted));
    EXPECT_EQ(sent, vondi::Json::object({{"bucket", "bucket"}, {"key", "k/doc"}, {"filename", "old.doc"},
                                         {"assessmentFileId", "f1"}}))
        << "the request carries the object and only the scope ids it knows";
    auto* office = hosted.documentView();
    ASSERT_EQ(office->viewers().size(), 2u) << "plain http off loopback and providers other than m365 and google are skipped";
    ASSERT_TRUE(wait([&] { return !web->made.empty(); }));
    web->emit({.type = web_view::WebViewEvent::Type::loadFinished, .viewId = static_cast<int64_t>(web->made.size()),
               .url = backend.baseUrl() + "/op/FileNotFound.aspx"});
    ASSERT_TRUE(wait([&] { return office->failed(0); }));
    EXPECT_EQ(office->selected(), std::optional<std::size_t>(1)) << "the failed page gives way to the next";
    EXPECT_FALSE(findByName(*shown, "office_viewer_segment_microsoft")->get_sensitive());
    auto* toolbar = findByName(*shown, "file_viewer_toolbar");
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(testing_support::findLabelByText(*toolbar, "DOC"));
    EXPECT_TRUE(findByName(*toolbar, "office_viewer_switcher"));
    // "Built-in" puts the switcher row alone above the built-in viewer.
    office->select(std::nullopt);
    EXPECT_TRUE(findByName(*shown, "office_viewer_builtin_header"));
    EXPECT_TRUE(findByName(*shown, "builtin_marker"));
    EXPECT_FALSE(findByName(*shown, "office_viewer_reload"));
    // "Reload viewer" asks for the list again.
    office->select(1);
    const std::size_t asked = filenames.size();
    dynamic_cast<Gtk::Button*>(findByName(*shown, "office_viewer_reload"))->clicked();
    ASSERT_TRUE(settle(hosted));
    EXPECT_EQ(filenames.size(), asked + 1);
    ASSERT_FALSE(web->made.empty());
    EXPECT_TRUE(web->made.back().forwardNavigation) << "the page can neither leave its origin nor open windows";
    EXPECT_TRUE(logsHoldNoAddress());
}

TEST_F(OfficeViewers, OnlyAFileWithAStoredObjectCarriesAResolver) {
    EXPECT_TRUE(FileViewerItem::fromAssessmentFile(stored("f1", "a.docx", "k/a.docx")).officeViewerResolver);
    EXPECT_FALSE(FileViewerItem::fromAssessmentFile(std::make_shared<vondi::AssessmentFile>("f2", "a.docx", std::nullopt))
                     .officeViewerResolver);
}

}  // namespace
