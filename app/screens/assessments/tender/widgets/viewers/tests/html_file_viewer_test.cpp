// The HTML viewer: which view a text goes to, lenient decoding, switching
// entries during a download, and the policy the sanitiser is given.
#include "app/screens/assessments/tender/widgets/viewers/html_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "app/screens/assessments/tender/widgets/viewers/tests/viewer_test_support.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "plugins/web_view/client/web_view.h"
#include "testing/demo_session.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/html_sanitizer.h"

#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;

namespace {

using viewer_testing::RecordingLauncher;
using viewer_testing::RecordingWebView;

// Runs HtmlFileViewer on inline texts and on stored objects, with a recorder in place of the web
// view. An inline text is ready at once, while a stored one passes through loading() before its
// child widget can be looked up by name. For whole documents the recorder keeps the options and
// the page it was given. The navigation test then feeds events back through the recorder and reads
// the viewer's decisions. The standalone and sanitiser tests call the plain functions directly.
class HtmlViewer : public viewer_testing::StoredFiles {
protected:
    HtmlFileViewer* viewer = nullptr;
    // Made anew for each test, so its lists of views, pages and decisions start empty.
    std::shared_ptr<RecordingWebView> webView = std::make_shared<RecordingWebView>();

    void SetUp() override {
        StoredFiles::SetUp();
        web_view::WebViewPlatform::setInstance(webView);
    }
    void TearDown() override {
        StoredFiles::TearDown();
        // Nothing after this test reaches its recorder.
        web_view::WebViewPlatform::setInstance(std::make_shared<RecordingWebView>());
    }

    HtmlFileViewer& open(FileViewerItem item, engine::Ref ref = engine::Ref()) {
        if (viewer) {
            root->remove(*viewer);
            delete viewer;
        }
        // Replaces the viewer of the previous call, so a loop over rows has just one in the
        // window, and viewer points to the latest.
        viewer = Gtk::manage(new HtmlFileViewer(std::move(ref), {.item = std::move(item)}));
        root->pack_start(*viewer, true, true);
        viewer->show();
        return *viewer;
    }
    FileViewerItem stored(const std::string& key) {
        // All ids derive from the key: stored("two") has file id "f-two", object id "s-two" and
        // name "two.html". The object id is how a log entry is traced back to its file.
        return FileViewerItem::fromAssessmentFile(std::make_shared<vondi::AssessmentFile>(
            "f-" + key, key + ".html", vondi::S3Object("s-" + key, "bucket", key)));
    }
};

TEST_F(HtmlViewer, EachTextGoesToItsView) {
    testing_support::DemoSession session(backend);
    // The length of 11 counts the single byte 0xFF, which cannot occur in valid UTF-8. The viewer
    // is expected to show U+FFFD in its place and not to fail.
    objects["invalid"] = std::string("<p>a\xFF b</p>", 11);
    objects["blank"] = "  \n ";
    // A byte order mark and a comment ahead of the doctype still make a whole document, while a
    // lone paragraph is a fragment. Text that does not start with "<" is taken as markdown, and
    // blanks count as empty. Content is compared only in the row that sets it.
    const struct {
        const char* what;
        FileViewerItem item;
        const char* shown;
        std::optional<std::string> content;
    } cases[] = {
        {"inline document", FileViewerItem::fromHtml("h1", "a.html", "\xEF\xBB\xBF<!-- c --><!DOCTYPE html><p>x</p>"),
         "html_viewer_document", std::nullopt},
        {"inline fragment", FileViewerItem::fromHtml("h2", "b.html", "<p>para</p>"), "html_viewer_fragment",
         std::nullopt},
        {"not starting with <", FileViewerItem::fromHtml("h3", "c.html", "# Heading"), "html_viewer_markdown",
         std::nullopt},
        {"blanks", FileViewerItem::fromHtml("h4", "d.html", "   "), "html_viewer_empty", std::nullopt},
        {"nothing at all", FileViewerItem{.id = "h5"}, "html_viewer_empty", std::nullopt},
        {"invalid byte", stored("invalid"), "html_viewer_fragment", std::string("<p>a\xEF\xBF\xBD b</p>")},
        {"stored blanks", stored("blank"), "html_viewer_empty", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken for each row, because rows with stored files add requests of their own.
        const std::size_t before = backend.requests().size();
        // An item with neither text nor object counts as inline too, since there is nothing to
        // download for it.
        const bool inlineText = c.item.htmlText || !c.item.s3Object;
        open(c.item, session.ref());
        if (inlineText) {
            // Checked before the loop runs again, so an inline text must be ready as soon as
            // open() returns, with no loading view in between.
            EXPECT_FALSE(viewer->loading());
            EXPECT_FALSE(findByName(*viewer, "html_viewer_loading"));
        }
        ASSERT_TRUE(pumpUntil([&] { return !viewer->loading(); }));
        EXPECT_FALSE(viewer->error());
        EXPECT_TRUE(findByName(*viewer, c.shown));
        if (c.content) EXPECT_EQ(viewer->content(), c.content);
        if (inlineText) EXPECT_EQ(backend.requests().size(), before);
        if (std::string(c.shown) == "html_viewer_document") {
            // The page can reach the web view after loading() has turned false, so it gets a wait
            // of its own.
            ASSERT_TRUE(pumpUntil([&] { return !webView->pages.empty(); }));
            const auto& options = webView->made.back();
            EXPECT_FALSE(options.javaScriptEnabled);
            EXPECT_FALSE(options.networkEnabled);
            // Forwarding must stay on, because without it the viewer would not be asked about
            // navigations and could not decide on them.
            EXPECT_TRUE(options.forwardNavigation);
        }
        if (std::string(c.shown) == "html_viewer_empty") {
            auto* label = dynamic_cast<Gtk::Label*>(findByName(*viewer, "html_viewer_empty"));
            EXPECT_EQ(label->get_text(), "No content available.");
        }
    }
}

TEST_F(HtmlViewer, StandaloneDocuments) {
    // A byte order mark, blanks, an XML declaration and closed comments are passed over before the
    // first tag, whose name may be in any case. An unclosed comment swallows the rest, so the
    // "<html>" inside it does not count. "<htmlx>" fails because the name goes on after "html".
    const struct {
        const char* text;
        bool standalone;
    } cases[] = {
        {"<!DOCTYPE html><p>x</p>", true},
        {"\xEF\xBB\xBF  <html lang=en>", true},
        {"<?xml version=\"1.0\"?>\n<!-- note -->\n<HTML>", true},
        {"<!-- never closed <html>", false},
        {"<htmlx>", false},
        {"<p>para</p>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isStandaloneHtmlDocument(c.text), c.standalone);
    }
}

TEST_F(HtmlViewer, TheSanitiserLeavesNothingThatActs) {
    // Two links disguise their scheme. "&#x53;" is the letter S written as a character reference,
    // after a leading blank and in mixed case, and the other has a tab inside the word, which
    // browsers drop.
    const std::string dirty =
        "<script>document.title='x'</script><body onload=\"go()\"><a href=\"javascript:alert(1)\">j</a>"
        "<iframe src=\"http://127.0.0.1/\"></iframe><meta http-equiv=\"refresh\" content=\"0;url=http://x\">"
        "<img src=\"http://127.0.0.1/p.png\"><a href=\"#part\">jump</a><a href=\"https://example.org/\">web</a>"
        "<form action=\"http://x/\"><input></form><p style=\"color:red\">kept</p>"
        "<a href=\" JaVa&#x53;cript:go()\">a</a><a href=\"java\tscript:go()\">b</a>"
        "<a href=\"data:text/html,<b>x</b>\">c</a><a href=\"vbscript:go\">d</a>"
        "<img srcset=\"http://127.0.0.1/s.png 2x\"><video poster=\"http://127.0.0.1/v.png\"></video>"
        "<table background=\"http://127.0.0.1/t.png\"></table>";
    const std::string clean = vondi::sanitizeHtml(dirty, htmlFileSanitizePolicy());
    for (const char* gone : {"<script", "onload", "javascript:", "<iframe", "<meta", "127.0.0.1", "<form", "action=",
                            "cript:", "data:text", "vbscript", "srcset", "poster", "background"}) {
        EXPECT_EQ(clean.find(gone), std::string::npos) << gone << " in " << clean;
    }
    // Guards against a policy that simply removes everything: jumps, web links and inline styles
    // have to survive.
    for (const char* kept : {"href=\"#part\"", "href=\"https://example.org/\"", "style=\"color:red\""}) {
        EXPECT_NE(clean.find(kept), std::string::npos) << kept << " not in " << clean;
    }
}

TEST_F(HtmlViewer, SwitchingMidDownloadShowsOnlyTheSecondEntry) {
    testing_support::DemoSession session(backend);
    objects["two"] = "<p>second</p>";
    // No object is stored under "broken", so its download fails, and the delay makes that happen
    // after the switch to the second entry.
    signingDelay["broken"] = std::chrono::milliseconds(300);
    auto& view = open(stored("broken"), session.ref());
    EXPECT_TRUE(view.loading());
    view.setInputs({.item = stored("two")});
    ASSERT_TRUE(pumpUntil([&] {
        // The clock moves on by 100 ms at each check, so the delay of 300 ms can run out while the
        // loop is pumped.
        clock->advance(std::chrono::milliseconds(100));
        // Waiting for the log entry as well makes sure the first download has failed before the
        // view is checked. Otherwise a late failure could still replace the second entry unseen.
        return !view.loading() && logged("Error loading HTML file: ");
    }));
    EXPECT_EQ(view.content(), "<p>second</p>");
    EXPECT_FALSE(view.error());
    const vondi::Json* record = logged("Error loading HTML file: ");
    ASSERT_TRUE(record);
    // The entry names the first object, so the failure is logged for the file it belongs to
    // although that file is no longer shown.
    EXPECT_NE(record->dump().find("s-broken"), std::string::npos) << record->dump();
}

TEST_F(HtmlViewer, OnlyJumpsStayAndOnlyAUsersWebLinkLeaves) {
    auto launcher = std::make_shared<RecordingLauncher>();
    url_launcher::UrlLauncherPlatform::setInstance(launcher);
    testing_support::DemoSession session(backend);
    open(FileViewerItem::fromHtml("d1", "d.html",
                                  "<!doctype html><script>document.title='x'</script><p onclick=\"x()\">p</p>"),
         session.ref());
    ASSERT_TRUE(pumpUntil([&] { return !webView->pages.empty(); }));
    // Looks at the page as the web view received it, so it covers the viewer's use of the
    // sanitiser and not just the function.
    EXPECT_EQ(webView->pages.back().find("<script"), std::string::npos);
    EXPECT_EQ(webView->pages.back().find("onclick"), std::string::npos);
    const struct {
        std::string url;
        bool userGesture, allowed, launched;
    } cases[] = {
        {"about:blank#part", false, true, false},
        {"https://example.org/a", true, false, true},
        {"https://example.org/b", false, false, false},
        {"http:///nohost", true, false, false},
        {"mailto:a@example.org", true, false, false},
        {"javascript:alert(1)", true, false, false},
        {"file:///etc/passwd", true, false, false},
    };
    int64_t request = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const std::size_t launchedBefore = launcher->launched.size();
        web_view::WebViewEvent event;
        event.type = web_view::WebViewEvent::Type::navigationRequest;
        // One view has been made, so its id is taken to be 1, the number of views made so far.
        event.viewId = static_cast<int64_t>(webView->made.size());
        // A new number for each row lets the wait below tell this row's decision from the one
        // before.
        event.requestId = ++request;
        event.url = c.url;
        event.userGesture = c.userGesture;
        webView->emit(event);
        ASSERT_TRUE(pumpUntil([&] { return !webView->decisions.empty() && webView->decisions.back().first == request; }));
        EXPECT_EQ(webView->decisions.back().second, c.allowed);
        // Read as soon as the decision is in, so a launch must have happened by then. Comparing
        // with the count from before the event also catches a double launch.
        EXPECT_EQ(launcher->launched.size(), launchedBefore + (c.launched ? 1 : 0));
    }
    // HtmlViewer::TearDown itself replaces only the web view, so the launcher is swapped here.
    url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<RecordingLauncher>());
}

}  // namespace
