// The read-only markdown viewer: loading with progress, strict decoding,
// its failures, the look of its body and raw HTML kept as text.
#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"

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

    MarkdownFileViewer& open(FileViewerItem item) {
        viewer = Gtk::manage(new MarkdownFileViewer(engine::Ref(), {.item = std::move(item)}));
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
    objects["html"] = "before <img src=x onerror=alert(1)> after\n\n<div onclick=\"x()\">block</div>\n";
    const struct {
        const char* what;
        FileViewerItem item;
        std::optional<std::string> content, error, bodyHas;
    } cases[] = {
        {"empty file", stored("empty"), std::string(), std::nullopt, std::nullopt},
        {"malformed UTF-8", stored("bad"), std::nullopt,
         std::string("Failed to load file: Invalid UTF-8 byte at offset 3"), std::nullopt},
        {"no stored object", FileViewerItem{.id = "m1"}, std::nullopt,
         std::string("Failed to load file: FileViewerItem \"m1\" carries no content to load."), std::nullopt},
        {"download fails", stored("missing"), std::nullopt, std::nullopt, std::nullopt},
        {"raw HTML as text", stored("html"), std::nullopt, std::nullopt,
         std::string("before <img src=x onerror=alert(1)> after\n<div onclick=\"x()\">block</div>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (viewer) {
            root->remove(*viewer);
            delete viewer;
            viewer = nullptr;
        }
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

}  // namespace
