// The viewers' shared toolbar, transfer progress and unsupported view.
#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/unsupported_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/viewer_test_support.h"

#include "engine/ui/toast_layer.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

using namespace quillory;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::findLabelByText;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace {

// Builds real GTK windows and checks the shared viewer parts by widget name, label text and
// allocated position. SetUp nests a box inside a toast layer inside a window. show() then packs
// one widget into the box and runs the loop until the window has the asked width, so sizes and
// positions can be read afterwards. Tests that walk a table of widgets call SetUp and TearDown
// themselves for each row, on top of the calls the test framework makes. The transfer progress
// test uses no window and reads its values straight from the object.
class ViewerCommon : public ::testing::Test {
protected:
    // Declared before the window, so it is destroyed after it and outlasts the widgets that may
    // copy to it.
    viewer_testing::RecordingClipboard::Installed clipboard;
    std::unique_ptr<Gtk::Window> window;
    // This pointer and root are not owned here: Gtk::manage hands both widgets to their
    // containers. They dangle once TearDown has reset the window, until the next SetUp assigns
    // them again.
    engine::ui::ToastLayer* layer = nullptr;
    Gtk::Box* root = nullptr;

    void SetUp() override {
        // Calling SetUp a second time is allowed: the assignment destroys the window of the
        // earlier call together with its children.
        window = std::make_unique<Gtk::Window>();
        layer = Gtk::manage(new engine::ui::ToastLayer());
        root = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        layer->setContent(*root);
        window->add(*layer);
    }
    void TearDown() override {
        // Resetting an empty pointer does nothing, so the framework's own TearDown may follow one
        // made by a test.
        window.reset();
        pumpUntilIdle();
    }
    template <typename W>
    W& show(W* widget, int width, int height = 300) {
        // Expand and fill give the widget the whole box, so the width asked for the window is also
        // the width the widget is laid out for.
        root->pack_start(*widget, true, true);
        window->set_default_size(width, height);
        window->resize(width, height);
        window->show_all();
        // resize() only requests a size and the allocation follows from the loop. Width limits and
        // x positions mean nothing before that.
        pumpUntil([&] { return window->get_allocated_width() == width; });
        pumpUntilIdle();
        return *widget;
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        // Searches the layer and not root, because toasts belong to the layer around the content.
        // The static cast relies on this name being given to labels only.
        for (auto* w : findAllByName(*layer, "toast-text")) out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return out;
    }
    static std::string labelText(Gtk::Widget& root, std::string_view name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(root, name));
        return label ? std::string(label->get_text()) : std::string("<none>");
    }
};

Gtk::Widget* action(const char* name) {
    auto* button = Gtk::manage(new Gtk::Button(name));
    // The one string serves as caption and widget name, so findByName can find the button inside
    // the toolbar.
    button->set_name(name);
    return button;
}

TEST_F(ViewerCommon, ToolbarShowsTheTitleFrom640AndKeepsAnEmptyName) {
    // 639 and 640 sit on either side of the width at which the title appears. The first row still
    // expects "plan.pdf" as the label text, so a hidden title keeps its widget and text. A missing
    // name takes the fallback "Document", while an empty name stays empty.
    const struct {
        int width;
        std::optional<std::string> name;
        bool titleShown;
        std::string title;
    } cases[] = {
        {639, std::string("plan.pdf"), false, "plan.pdf"},
        {640, std::string("plan.pdf"), true, "plan.pdf"},
        {900, std::nullopt, true, "Document"},
        {900, std::string(""), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.name.value_or("<none>"));
        // Each row gets a fresh window, so no bar from an earlier row shares the box and the width
        // is requested anew.
        SetUp();
        auto& bar = show(new FileViewerToolbar({.fileUid = "f1",
                                                .fileName = c.name,
                                                .fallbackTitle = "Document",
                                                .fileType = vondi::SupportedFileType::pdf,
                                                .badge = std::string("dwg"),
                                                .actions = std::vector<Gtk::Widget*>{action("zoom")}}),
                         c.width);
        EXPECT_EQ(bar.titleShown(), c.titleShown);
        EXPECT_EQ(labelText(bar, "file_viewer_toolbar_title"), c.title);
        EXPECT_EQ(labelText(bar, "file_viewer_toolbar_badge"), "DWG");
        auto* glyph = findByName(bar, "file_viewer_toolbar_glyph");
        auto* zoom = findByName(bar, "zoom");
        // Both pointers are needed from here on, so a missing widget ends the test instead of
        // being dereferenced.
        ASSERT_TRUE(glyph && zoom);
        EXPECT_TRUE(zoom->is_visible());
        if (!c.titleShown) {
            // Glyph, gap, badge: the badge follows the glyph directly.
            auto* badge = findByName(bar, "file_viewer_toolbar_badge");
            // Both values are left edges, so the glyph's own width counts within the 60.
            EXPECT_LT(badge->get_allocation().get_x(), glyph->get_allocation().get_x() + 60);
            // Then the actions, straight after the badge.
            const auto badgeEnd = badge->get_allocation().get_x() + badge->get_allocation().get_width();
            // Measured from the badge's right edge, its x plus its width, so a longer badge text
            // does not upset the bound.
            EXPECT_LT(findByName(bar, "file_viewer_toolbar_actions")->get_allocation().get_x(), badgeEnd + 30);
        }
        TearDown();
    }
}

// A bar made before it is placed (as a built-in view made when the hosted
// list arrives) takes the theme where it lands, and later changes of it.
TEST_F(ViewerCommon, ToolbarTakesTheThemeWhereItIsPlaced) {
    const auto theme = [](vondi::Brightness brightness) {
        return vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::cupertino, 1);
    };
    // Reads the colour GTK has resolved for the widget's current state, not the one that was set.
    // The call allocates the value, so it is freed here, and without a value the result stays
    // fully transparent black.
    const auto fill = [](Gtk::Widget& widget) {
        GdkRGBA rgba{};
        GdkRGBA* value = nullptr;
        auto* context = widget.get_style_context()->gobj();
        gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color", &value, nullptr);
        if (value) {
            rgba = *value;
            gdk_rgba_free(value);
        }
        // Adding 0.5 rounds to the nearest step. A channel of 28 comes back as 28/255, and if the
        // product lands just under 28, plain truncation would give 27.
        return vondi::argbOf(static_cast<int>(rgba.alpha * 255 + 0.5), static_cast<int>(rgba.red * 255 + 0.5),
                           static_cast<int>(rgba.green * 255 + 0.5), static_cast<int>(rgba.blue * 255 + 0.5));
    };
    const auto dark = theme(vondi::Brightness::dark), light = theme(vondi::Brightness::light);
    // If both themes had the same surface, the last check would pass even when the bar ignored the
    // change.
    ASSERT_NE(dark.colorScheme.surface, light.colorScheme.surface);
    vondi::provideAppTheme(*root, dark);
    // The bar has no parent yet, so it cannot find the dark theme on root until show() packs it.
    auto* bar = Gtk::manage(new FileViewerToolbar({.fileUid = "f1", .fallbackTitle = "Spreadsheet",
                                                   .fileType = vondi::SupportedFileType::xlsx,
                                                   .badge = std::string("xlsx")}));
    show(bar, 900);
    EXPECT_EQ(fill(*bar), dark.colorScheme.surface);
    EXPECT_EQ(fill(*findByName(*bar, "file_viewer_toolbar_badge")), dark.colorScheme.surfaceContainerHighest);
    // Replaces the theme on the same ancestor and leaves the bar in place, so the new colour has
    // to reach an existing widget.
    vondi::provideAppTheme(*root, light);
    pumpUntilIdle();
    EXPECT_EQ(fill(*bar), light.colorScheme.surface);
}

TEST_F(ViewerCommon, TappingTheGlyphCopiesTheIdThenToasts) {
    auto& bar = show(new FileViewerToolbar({.fileUid = "f1", .fallbackTitle = "Image",
                                            .fileType = vondi::SupportedFileType::image}),
                     800);
    testing_support::tap(*findByName(bar, "file_viewer_toolbar_glyph"));
    // Only the toast is waited for. The clipboard is read straight after, so the copy must be
    // recorded by the time the toast shows.
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(clipboard.platform->copied, std::vector<std::string>{"f1"});
    EXPECT_EQ(toasts(), std::vector<std::string>{"Copied file UID: f1"});
    // No badge, no actions: neither is built.
    EXPECT_FALSE(findByName(bar, "file_viewer_toolbar_badge"));
    EXPECT_FALSE(findByName(bar, "file_viewer_toolbar_actions"));
}

TEST_F(ViewerCommon, AnEmptyIdIgnoresTheTap) {
    auto& bar = show(new FileViewerToolbar({.fileUid = "", .fallbackTitle = "Image"}), 800);
    testing_support::tap(*findByName(bar, "file_viewer_toolbar_glyph"));
    // There is no event to wait for when nothing should happen, so the loop is drained first to
    // give a late toast the chance to appear.
    pumpUntilIdle();
    EXPECT_TRUE(clipboard.platform->copied.empty());
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ViewerCommon, ActionsScrollWhenTheyDoNotFit) {
    std::vector<Gtk::Widget*> many;
    // The temporary string lives until the end of the statement, and GTK copies the text for
    // caption and name before that.
    for (int i = 0; i < 12; ++i) many.push_back(action(("action-number-" + std::to_string(i)).c_str()));
    auto& bar = show(new FileViewerToolbar({.fileUid = "f1", .fallbackTitle = "Drawing", .actions = many}), 400);
    auto* row = dynamic_cast<Gtk::ScrolledWindow*>(findByName(bar, "file_viewer_toolbar_actions"));
    ASSERT_TRUE(row);
    auto adjustment = row->get_hadjustment();
    // An upper bound beyond the page size means the row's content is wider than its visible part.
    // The next check shows that the bar did not grow to hold it.
    EXPECT_GT(adjustment->get_upper(), adjustment->get_page_size());
    EXPECT_LE(bar.get_allocated_width(), 400);
}

TEST_F(ViewerCommon, TransferProgressWritesPlainNumbers) {
    // A total that is missing or 0 gives no fraction and leaves the total out of the text. 300 of
    // 200 would be 1.5 and is capped at 1.0, yet the text keeps the real numbers. 1234567 /
    // 2469134 is exactly 0.5, and its digits are written without grouping. 0 of 10 is a known
    // fraction of 0.0, not a missing one.
    const struct {
        std::int64_t received;
        std::optional<std::int64_t> total;
        std::optional<double> fraction;
        std::string text;
    } cases[] = {
        {300, std::nullopt, std::nullopt, "Loading document: 300 bytes"},
        {300, 0, std::nullopt, "Loading document: 300 bytes"},
        {300, 200, 1.0, "Loading document: 300 / 200 bytes"},
        {1234567, 2469134, 0.5, "Loading document: 1234567 / 2469134 bytes"},
        {0, 10, 0.0, "Loading document: 0 / 10 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FileTransferLoading loading("Loading document:", c.received, c.total);
        EXPECT_EQ(loading.fraction(), c.fraction);
        EXPECT_EQ(loading.text(), c.text);
    }
}

TEST_F(ViewerCommon, UnsupportedViewNamesTheExtensionFromTheKeyFirst) {
    // Only the last extension counts: "u/1/BACKUP.TAR.GZ" gives "gz", in capitals on the badge. A
    // key without one, such as "sha256/abc123", gives "file" even though the name ends in .odt.
    // The name's extension is used when there is no key at all.
    const struct {
        std::optional<std::string> name;
        std::optional<std::string> key;
        bool download;
        std::string shownName, chip, badge;
    } cases[] = {
        {std::string("backup.tar.gz"), std::string("u/1/BACKUP.TAR.GZ"), true, "backup.tar.gz", "gz", "GZ"},
        {std::string("report.odt"), std::string("sha256/abc123"), false, "report.odt", "file", "FILE"},
        {std::nullopt, std::string("u/x.bin"), false, "Unknown file", "bin", "BIN"},
        {std::string("notes.xyz"), std::nullopt, false, "notes.xyz", "xyz", "XYZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownName + " " + c.chip);
        SetUp();
        FileViewerItem item{.id = "f9", .name = c.name};
        if (c.key) item.s3Object = vondi::S3Object("s9", "bucket", *c.key);
        int downloads = 0;
        // An empty function stands for no download, and then no button is expected.
        auto& view = show(new UnsupportedFileViewer(item, c.download ? std::function<void()>([&] { ++downloads; })
                                                                     : std::function<void()>()),
                          900, 600);
        EXPECT_EQ(labelText(view, "unsupported_file_name"), c.shownName);
        EXPECT_EQ(labelText(view, "unsupported_file_extension"), c.chip);
        EXPECT_EQ(labelText(view, "file_viewer_toolbar_badge"), c.badge);
        // The two fallbacks differ: for a missing name the toolbar says "File" while the body says
        // "Unknown file".
        EXPECT_EQ(labelText(view, "file_viewer_toolbar_title"), c.name.value_or("File"));
        EXPECT_TRUE(findLabelByText(view, "Preview not available for this file type"));
        EXPECT_TRUE(findLabelByText(view, "Download the file to view it in an external application"));
        auto* button = findByName(view, "unsupported_file_download");
        EXPECT_EQ(button != nullptr, c.download);
        if (button) {
            testing_support::tap(*button);
            EXPECT_EQ(downloads, 1);
        }
        // The view goes before the end of the iteration, because its callback holds a reference to
        // this row's counter.
        TearDown();
    }
}

}  // namespace
