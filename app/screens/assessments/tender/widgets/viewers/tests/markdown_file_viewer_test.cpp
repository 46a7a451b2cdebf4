// The read-only markdown viewer: loading with progress, strict decoding,
// its failures, the look of its body and raw HTML kept as text.
#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "testing/demo_session.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/asset_path.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;

namespace {

class MarkdownViewer : public viewer_testing::StoredFiles {
protected:
    MarkdownFileViewer* viewer = nullptr;

    void SetUp() override {
        // Ahead of the stored objects' route: a body in pieces with no length,
        // so the reports carry no total, and no end.
        backend.on("GET", "/blob/slow", [](const viewer_testing::LoggedRequest&) {
            return viewer_testing::Reply::eventStream({{engine::Duration{0}, "# Head"}}, false);
        });
        StoredFiles::SetUp();
    }

    MarkdownFileViewer& open(FileViewerItem item, engine::Ref ref = engine::Ref()) {
        if (viewer) {
            root->remove(*viewer);
            delete viewer;
        }
        viewer = Gtk::manage(new MarkdownFileViewer(std::move(ref), {.item = std::move(item)}));
        root->pack_start(*viewer, true, true);
        viewer->show();
        return *viewer;
    }
    FileViewerItem stored(const std::string& key, std::optional<std::int64_t> size = std::nullopt) {
        vondi::S3Object object("s-" + key, "bucket", key);
        object.size = size;
        return FileViewerItem::fromAssessmentFile(std::make_shared<vondi::AssessmentFile>("f-" + key, key + ".md", object));
    }
    bool settled() {
        return pumpUntil([&] { return !viewer->loading(); });
    }
    // Every label's text under the viewer's body, in order.
    std::string bodyText() {
        std::string out;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
            if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out += std::string(label->get_text()) + "\n";
            if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
                for (auto* child : container->get_children()) walk(*child);
            }
        };
        if (auto* body = findByName(*viewer, "markdown_file_body")) walk(*body);
        return out;
    }
};

TEST_F(MarkdownViewer, LoadsDecodesAndReportsFailures) {
    objects["empty"] = "";
    objects["bad"] = std::string("ok \xC3\x28 then", 10);
    objects["nul"] = std::string("a\0b", 3);
    objects["cut"] = "ok\xE2\x82";
    objects["html"] = "before <img src=x onerror=alert(1)> after\n\n<div onclick=\"x()\">block</div>\n";
    const struct {
        const char* what;
        FileViewerItem item;
        std::optional<std::string> content, error, bodyHas;
    } cases[] = {
        {"empty file", stored("empty"), std::string(), std::nullopt, std::nullopt},
        {"malformed UTF-8", stored("bad"), std::nullopt,
         std::string("Failed to load file: Invalid UTF-8 byte at offset 3"), std::nullopt},
        {"a NUL byte is valid text", stored("nul"), std::string("a\0b", 3), std::nullopt, std::nullopt},
        {"cut-off sequence at the end", stored("cut"), std::nullopt,
         std::string("Failed to load file: Invalid UTF-8 byte at offset 2"), std::nullopt},
        {"no stored object", FileViewerItem{.id = "m1"}, std::nullopt,
         std::string("Failed to load file: FileViewerItem \"m1\" carries no content to load."), std::nullopt},
        {"download fails", stored("missing"), std::nullopt, std::nullopt, std::nullopt},
        {"raw HTML as text", stored("html"), std::nullopt, std::nullopt,
         std::string("before <img src=x onerror=alert(1)> after\n<div onclick=\"x()\">block</div>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.item);
        ASSERT_TRUE(settled());
        if (c.content) {
            EXPECT_EQ(viewer->content(), c.content);
            EXPECT_FALSE(viewer->error());
            EXPECT_TRUE(findByName(*viewer, "markdown_viewer_scroller"));
        }
        if (c.error) {
            EXPECT_EQ(viewer->error(), c.error);
            auto* label = dynamic_cast<Gtk::Label*>(findByName(*viewer, "markdown_viewer_error"));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->get_text(), *c.error);
        }
        if (std::string(c.what) == "download fails") {
            ASSERT_TRUE(viewer->error());
            EXPECT_EQ(viewer->error()->rfind("Failed to load file: ", 0), 0u);
            EXPECT_FALSE(viewer->content());
        }
        if (c.bodyHas) {
            EXPECT_FALSE(viewer->error());
            EXPECT_NE(bodyText().find(*c.bodyHas), std::string::npos) << bodyText();
            EXPECT_FALSE(findByName(*viewer, "markdown_file_image"));
        }
    }
}

TEST_F(MarkdownViewer, ProgressWithoutATotalKeepsTheStoredSize) {
    auto& view = open(stored("slow", 4096));
    EXPECT_TRUE(view.loading());
    EXPECT_EQ(view.expectedBytes(), 4096);
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(std::chrono::milliseconds(10));
        return view.receivedBytes() > 0;
    }));
    EXPECT_EQ(view.receivedBytes(), 6);
    EXPECT_EQ(view.expectedBytes(), 4096);
    EXPECT_TRUE(view.loading());
    EXPECT_TRUE(findByName(view, "markdown_viewer_loading"));
}

// A long file shows its first screenful at once and the rest over the next
// frames, ending as the whole document rendered in one go; a new entry stops
// the slices of the old one.
TEST_F(MarkdownViewer, ALongFileIsBuiltInSlicesToTheWholeDocument) {
    std::string text;
    for (int i = 0; text.size() < 60 * 1024; ++i) {
        const std::string n = std::to_string(i);
        text += "## Section " + n + "\n\nThe **slope** of roof " + n + " has `moss`.\n\n- tile " + n +
                "\n- gutter\n\n| A | B |\n|---|---|\n| " + n + " | x |\n\n> rear " + n + "\n\n```\nridge " + n + "\n```\n\n";
    }
    const vondi::Bytes bytes(text.begin(), text.end());
    open(FileViewerItem::fromBytes("long", "long.md", bytes));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(viewer->fullyBuilt());
    EXPECT_EQ(bodyText().find("Section 0\n"), 0u);
    EXPECT_EQ(bodyText().find("ridge " + std::to_string(text.size() / 300)), std::string::npos);
    ASSERT_TRUE(pumpUntil([&] { return viewer->fullyBuilt(); }, std::chrono::seconds(60)));

    vondi::MarkdownViewOptions options;
    options.styleSheet = markdownFileStyleSheet(vondi::appThemeOf(*viewer));
    options.namePrefix = "whole";
    Gtk::Widget* whole = vondi::makeMarkdownView(text, options);
    std::string wholeText;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) wholeText += std::string(label->get_text()) + "\n";
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (auto* child : container->get_children()) walk(*child);
        }
    };
    walk(*whole);
    delete whole;
    EXPECT_EQ(bodyText(), wholeText);

    viewer->setInputs({.item = FileViewerItem::fromBytes("long2", "long.md", bytes)});
    ASSERT_TRUE(settled());
    EXPECT_FALSE(viewer->fullyBuilt());
    viewer->setInputs({.item = FileViewerItem::fromBytes("short", "short.md", vondi::Bytes{'o', 'k'})});
    ASSERT_TRUE(settled());
    EXPECT_TRUE(viewer->fullyBuilt());
    EXPECT_EQ(bodyText(), "ok\n");
}

// A theme change while the slices are built: the later slices look like the
// first ones, not text of one theme on fills of another; a viewer deleted with
// slices still to build builds none of them.
TEST_F(MarkdownViewer, SlicesBuiltAfterAThemeChangeMatchTheFirstOnes) {
    vondi::provideAppTheme(*root, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    std::string text;
    while (text.size() < 40 * 1024) text += "> same quote\n\nfiller text of the roof\n\n";
    const vondi::Bytes bytes(text.begin(), text.end());
    open(FileViewerItem::fromBytes("themed", "themed.md", bytes));
    ASSERT_TRUE(settled());
    ASSERT_FALSE(viewer->fullyBuilt());
    vondi::provideAppTheme(*root, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, true, 1));
    ASSERT_TRUE(pumpUntil([&] { return viewer->fullyBuilt(); }, std::chrono::seconds(60)));
    const auto quotes = testing_support::findAllByName(*viewer, "markdown_file_quote");
    ASSERT_GT(quotes.size(), 100u);
    const auto quoteMarkup = [](Gtk::Widget* quote) {
        auto* label = dynamic_cast<Gtk::Label*>(dynamic_cast<Gtk::Container*>(quote)->get_children().front());
        return label ? std::string(label->get_label()) : std::string();
    };
    EXPECT_EQ(quoteMarkup(quotes.back()), quoteMarkup(quotes.front()));

    open(FileViewerItem::fromBytes("gone", "themed.md", bytes));
    ASSERT_TRUE(settled());
    ASSERT_FALSE(viewer->fullyBuilt());
    root->remove(*viewer);
    delete viewer;
    viewer = nullptr;
    // Frames painted after the deletion run nothing of it.
    auto* probe = Gtk::manage(new Gtk::Label("after"));
    root->pack_start(*probe);
    probe->show();
    ASSERT_TRUE(pumpUntil([&] { return probe->get_mapped(); }));
    for (int i = 0; i < 3; ++i) {
        bool painted = false;
        GdkFrameClock* frameClock = gtk_widget_get_frame_clock(GTK_WIDGET(probe->gobj()));
        const gulong handler = g_signal_connect_swapped(frameClock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
        probe->queue_draw();
        ASSERT_TRUE(pumpUntil([&] { return painted; }));
        g_signal_handler_disconnect(frameClock, handler);
    }
}

TEST_F(MarkdownViewer, ANewEntryReloadsOnlyWhenItsIdDiffers) {
    objects["one"] = "first";
    objects["two"] = "second";
    auto& view = open(stored("one"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(view.content(), "first");
    view.setInputs({.item = stored("one")});
    EXPECT_FALSE(view.loading());
    EXPECT_EQ(blobGets("one"), 1u);
    view.setInputs({.item = stored("two")});
    EXPECT_TRUE(view.loading());
    EXPECT_FALSE(view.content());
    ASSERT_TRUE(settled());
    EXPECT_EQ(view.content(), "second");
}

TEST_F(MarkdownViewer, TheBodyTakesTheFileLook) {
    vondi::AppThemeData theme;
    theme.textTheme.headlineSmall.fontSize = 24;
    theme.textTheme.titleLarge.fontSize = 22;
    theme.textTheme.titleMedium.fontSize = 16;
    theme.textTheme.bodySmall.fontSize = 12;
    theme.colorScheme.surfaceContainerHighest = 0xFF112233;
    const vondi::MarkdownStyleSheet sheet = markdownFileStyleSheet(theme);
    ASSERT_EQ(sheet.headings.size(), 3u);
    const double sizes[] = {24, 22, 16};
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(sheet.headings[level].fontSize, sizes[level]);
        EXPECT_EQ(sheet.headings[level].fontWeight, 700);
    }
    EXPECT_EQ(sheet.p.fontSize, 14);
    EXPECT_EQ(sheet.code.fontFamily, "monospace");
    EXPECT_EQ(sheet.code.fontSize, 12);
    EXPECT_EQ(sheet.codeBackground, 0xFF112233u);

    // Quotes, code blocks and the table extension in the viewer itself.
    objects["look"] = "> quoted\n\n```\nfenced\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n~~gone~~\n";
    open(stored("look"));
    ASSERT_TRUE(settled());
    auto* quote = findByName(*viewer, "markdown_file_quote");
    ASSERT_TRUE(quote);
    auto* quoted = dynamic_cast<Gtk::Label*>(findByName(*quote, "markdown_file_text"));
    ASSERT_TRUE(quoted);
    EXPECT_NE(std::string(quoted->get_label()).find("italic"), std::string::npos);
    bool codeFilled = false;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        if (widget.get_style_context()->has_class("markdown-code-block")) codeFilled = true;
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (auto* child : container->get_children()) walk(*child);
        }
    };
    walk(*viewer);
    EXPECT_TRUE(codeFilled);
    EXPECT_TRUE(findByName(*viewer, "markdown_file_table"));
    EXPECT_NE(bodyText().find("fenced"), std::string::npos);
}

constexpr const char* kDotPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

TEST_F(MarkdownViewer, ImageReferencesToRequestsAndBoxes) {
    testing_support::DemoSession session(backend);
    gsize length = 0;
    guchar* png = g_base64_decode(kDotPng, &length);
    objects["photo"] = std::string(reinterpret_cast<const char*>(png), length);
    g_free(png);
    backend.on("GET", "/go-api/assessment-images/*", [](const viewer_testing::LoggedRequest& request) {
        const std::string uid = request.path.substr(std::string("/go-api/assessment-images/").size());
        if (uid == "bad") return viewer_testing::Reply::json(500, vondi::Json::object({{"message", "lookup broke"}}));
        vondi::Json record = vondi::Json::object({{"id", uid}});
        if (uid != "noimage") record["image"] = vondi::Json::object({{"id", "o1"}, {"bucket", "b"}, {"key", "photo"}});
        return viewer_testing::Reply::json(200, record);
    });
    backend.on("GET", "/images/*", viewer_testing::Reply::text(200, "nothing"));
    const std::string tracker = backend.baseUrl() + "/images/p.png";
    const struct {
        std::string reference, alt;
        // Empty: the picture shows.
        std::string message, caption;
        std::optional<std::string> lookup;
    } cases[] = {
        {"assessment-image:abc123", "roof", "", "", "/go-api/assessment-images/abc123"},
        {"assessment-image:abc?v=2", "roof", "", "", "/go-api/assessment-images/abc%3Fv%3D2"},
        {"assessment-image:", "gutter", "Missing image reference", "gutter", std::nullopt},
        {"assessment-image:noimage", "eaves", "Image not found", "eaves", "/go-api/assessment-images/noimage"},
        {"assessment-image:bad", "x", "Unable to load image", "x", "/go-api/assessment-images/bad"},
        {tracker, "tracked", "Unable to display image", "tracked", std::nullopt},
        {"images/plan.png", "plan", "Unable to display image", "plan", std::nullopt},
        {std::string("data:image/png;base64,") + kDotPng, "dot", "", "", std::nullopt},
        {"data:text/plain;base64,aGk=", "text", "Unable to display image", "text", std::nullopt},
        {"resource:../../etc/passwd", "escape", "Unable to display image", "escape", std::nullopt},
        {"resource:/etc/passwd", "  ", "Unable to display image", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const std::size_t before = backend.requests().size();
        const std::size_t logsBefore = logs->bufferedRecords().size();
        objects["doc"] = "Intro\n\n![" + c.alt + "](" + c.reference + ")\n";
        open(stored("doc"), session.ref());
        ASSERT_TRUE(settled());
        // Failed lookups are retried after a pause on the virtual clock.
        ASSERT_TRUE(pumpUntil([&] {
            clock->advance(std::chrono::milliseconds(200));
            return !findByName(*viewer, "markdown_image_loading");
        }));
        if (c.message.empty()) {
            ASSERT_TRUE(pumpUntil([&] {
                auto* drawn = dynamic_cast<vondi::CachedS3Image*>(findByName(*viewer, "markdown_image_stored"));
                return (drawn && drawn->pictureShown()) || findByName(*viewer, "markdown_image_picture");
            }));
            EXPECT_FALSE(findByName(*viewer, "markdown_image_message"));
        } else {
            auto* message = dynamic_cast<Gtk::Label*>(findByName(*viewer, "markdown_image_message"));
            ASSERT_TRUE(message);
            EXPECT_EQ(message->get_text(), c.message);
            auto* caption = dynamic_cast<Gtk::Label*>(findByName(*viewer, "markdown_image_caption"));
            EXPECT_EQ(caption ? std::string(caption->get_text()) : "", c.caption);
        }
        // The rest of the text still shows.
        EXPECT_NE(bodyText().find("Intro"), std::string::npos);
        std::vector<std::string> asked;
        for (std::size_t i = before; i < backend.requests().size(); ++i) {
            const auto& r = backend.requests()[i];
            if (r.path.rfind("/blob/", 0) == 0 || r.path == "/go-api/s3-objects/download-url") continue;
            asked.push_back(r.path);
        }
        if (c.message == "Unable to load image") {
            for (const auto& path : asked) EXPECT_EQ(path, *c.lookup);
            asked.resize(1);
            EXPECT_TRUE(logged("Failed to load assessment image bad: ", logsBefore));
        }
        EXPECT_EQ(asked, c.lookup ? std::vector<std::string>{*c.lookup} : std::vector<std::string>{});
    }
}


// A theme change while a photo is looked up: its box takes the theme then shown.
TEST_F(MarkdownViewer, APhotoBoxOutlivesAThemeChange) {
    testing_support::DemoSession session(backend);
    backend.on("GET", "/go-api/assessment-images/*", [](const viewer_testing::LoggedRequest&) {
        auto reply = viewer_testing::Reply::json(200, vondi::Json::object({{"id", "n"}}));
        reply.after(std::chrono::milliseconds(300));
        return reply;
    });
    vondi::provideAppTheme(*root, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    objects["doc"] = "![eaves](assessment-image:n)\n";
    open(stored("doc"), session.ref());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(findByName(*viewer, "markdown_image_loading"));
    const auto dark = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, true, 1);
    vondi::provideAppTheme(*root, dark);
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(std::chrono::milliseconds(100));
        return !findByName(*viewer, "markdown_image_loading");
    }));
    auto* message = dynamic_cast<Gtk::Label*>(findByName(*viewer, "markdown_image_message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->get_text(), "Image not found");
    PangoAttrIterator* at = pango_attr_list_get_iterator(gtk_label_get_attributes(message->gobj()));
    const auto* colour = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(at, PANGO_ATTR_FOREGROUND));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->color.red / 257, static_cast<int>(vondi::redOf(dark.colorScheme.onSurfaceVariant)));
    EXPECT_EQ(colour->color.blue / 257, static_cast<int>(vondi::blueOf(dark.colorScheme.onSurfaceVariant)));
    pango_attr_iterator_destroy(at);
}

TEST_F(MarkdownViewer, ImagesTakeTheBoundedWidthOrNineHundredAndAreLookedUpOnce) {
    testing_support::DemoSession session(backend);
    gsize length = 0;
    guchar* png = g_base64_decode(kDotPng, &length);
    objects["photo"] = std::string(reinterpret_cast<const char*>(png), length);
    g_free(png);
    backend.on("GET", "/go-api/assessment-images/*", [](const viewer_testing::LoggedRequest&) {
        return viewer_testing::Reply::json(
            200, vondi::Json::object({{"id", "p1"}, {"image", vondi::Json::object({{"id", "o1"}, {"bucket", "b"}, {"key", "photo"}})}}));
    });
    objects["doc"] = std::string("![photo](assessment-image:p1)\n\n![dot](data:image/png;base64,") + kDotPng +
                     ")\n\n![remote](https://tracker.example/p.png)\n";
    open(stored("doc"), session.ref());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pumpUntil([&] { return !findByName(*viewer, "markdown_image_loading"); }));
    auto frames = [&] {
        std::vector<Gtk::Widget*> out;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
            if (widget.get_name() == "markdown_image_frame") out.push_back(&widget);
            if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
                for (auto* child : container->get_children()) walk(*child);
            }
        };
        walk(*viewer);
        return out;
    };
    ASSERT_EQ(frames().size(), 3u);
    const struct {
        int windowWidth;
        bool bounded;
    } cases[] = {{1400, false}, {600, true}, {1400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowWidth);
        window->resize(c.windowWidth, 700);
        EXPECT_TRUE(pumpUntil([&] {
            if (window->get_allocated_width() != c.windowWidth) return false;
            for (auto* frame : frames()) {
                const int expected = c.bounded ? frame->get_parent()->get_allocated_width() : 900;
                if (frame->get_allocated_width() != expected) return false;
            }
            return true;
        }));
        if (c.bounded) EXPECT_LT(frames().front()->get_allocated_width(), 600);
    }
    std::size_t lookups = 0;
    for (const auto& request : backend.requests()) lookups += request.path == "/go-api/assessment-images/p1";
    EXPECT_EQ(lookups, 1u);
}

}  // namespace

// A link inside the assets that points out of them gives no file.
TEST(MarkdownResourcePath, StaysInsideTheAssets) {
    gchar* root = g_dir_make_tmp("md-assets-XXXXXX", nullptr);
    ASSERT_TRUE(root);
    const std::string base(root);
    g_free(root);
    const std::string previous = vondi::assetRoot();
    vondi::setAssetRoot(base + "/data");
    ASSERT_EQ(g_mkdir_with_parents((base + "/data/assets/img").c_str(), 0700), 0);
    ASSERT_TRUE(g_file_set_contents((base + "/data/assets/img/in.png").c_str(), "x", 1, nullptr));
    ASSERT_TRUE(g_file_set_contents((base + "/secret.png").c_str(), "x", 1, nullptr));
    ASSERT_EQ(symlink((base + "/secret.png").c_str(), (base + "/data/assets/img/out.png").c_str()), 0);
    ASSERT_EQ(symlink(base.c_str(), (base + "/data/assets/up").c_str()), 0);
    EXPECT_TRUE(markdownResourcePath("img/in.png"));
    EXPECT_FALSE(markdownResourcePath("img/out.png"));
    EXPECT_FALSE(markdownResourcePath("up/secret.png"));
    EXPECT_FALSE(markdownResourcePath("img/missing.png"));
    vondi::setAssetRoot(previous);
    for (const char* file : {"/data/assets/img/in.png", "/data/assets/img/out.png", "/data/assets/up",
                             "/secret.png", "/data/assets/img", "/data/assets", "/data", ""}) {
        g_remove((base + file).c_str());
    }
}
