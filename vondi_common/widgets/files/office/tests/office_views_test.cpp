// The office previews on a display: the hosted-or-built-in choice, the
// viewer frame over a scripted web view, DOCX with embedded fonts, and the
// spreadsheet table.
#include "engine/async/future.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/data_grid/data_grid.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "plugins/web_view/client/web_view.h"
#include "testing/log_capture.h"
#include "testing/media_samples.h"
#include "testing/office_samples.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/files/office/docx_document_view.h"
#include "vondi_common/widgets/files/office/docx_font_loader.h"
#include "vondi_common/widgets/files/office/office_document_view.h"
#include "vondi_common/widgets/files/office/office_readers.h"
#include "vondi_common/widgets/files/office/office_viewer_frame.h"
#include "vondi_common/widgets/files/office/office_viewers.h"
#include "vondi_common/widgets/files/office/paragraph_flow.h"
#include "vondi_common/widgets/files/office/spreadsheet_preview.h"
#include "vondi_common/widgets/files/office/tests/office_fixtures.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

namespace {

using namespace vondi;
using testing_support::findByName;
using testing_support::pumpUntil;
using Type = web_view::WebViewEvent::Type;

// Copies byte for byte, zero bytes included, so archives built as strings by the fixtures arrive
// whole.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A web view whose events the test writes; it records what the frame decides.
class ScriptedWebView : public web_view::WebViewPlatform {
public:
    // Holds the options of each view asked for, and its size also numbers the views, so it must
    // not be cleared while a frame is alive or an id would be given out twice.
    std::vector<web_view::WebViewCreateOptions> made;
    std::vector<std::string> loaded;
    // Pairs of request id and answer, in the order the answers came.
    std::vector<std::pair<int64_t, bool>> decisions;
    // The id is the count after the push, so the first view gets 1. The future is already
    // complete; a caller gets the id as soon as it handles the result.
    engine::Future<int64_t> create(web_view::WebViewCreateOptions options) override {
        made.push_back(std::move(options));
        return engine::makeReadyFuture<int64_t>(static_cast<int64_t>(made.size()));
    }
    engine::Future<void> loadHtml(int64_t, std::string, std::optional<std::string>) override {
        return engine::makeReadyFuture();
    }
    engine::Future<void> loadUrl(int64_t, std::string url) override {
        loaded.push_back(std::move(url));
        return engine::makeReadyFuture();
    }
    engine::Future<std::optional<std::string>> evaluateJavascript(int64_t, std::string) override {
        return engine::makeReadyFuture(std::optional<std::string>());
    }
    engine::Future<void> decideNavigation(int64_t, int64_t requestId, bool allow) override {
        decisions.emplace_back(requestId, allow);
        return engine::makeReadyFuture();
    }
    engine::Future<void> configure(int64_t, web_view::WebViewSettings) override { return engine::makeReadyFuture(); }
    engine::Future<void> dispose(int64_t) override { return engine::makeReadyFuture(); }
    engine::Stream<web_view::WebViewEvent> events() override { return controller_.stream(); }
    // There is no native widget behind a view, so a frame under test runs its whole logic without
    // a web engine.
    GtkWidget* widget(int64_t) override { return nullptr; }
    // Pumps the loop after adding the event, so whatever the frame does in reply, such as a
    // decision or a launch, has happened when this returns and can be checked on the next line.
    void emit(web_view::WebViewEvent event) {
        controller_.add(std::move(event));
        testing_support::pumpUntilIdle();
    }

private:
    engine::StreamController<web_view::WebViewEvent> controller_;
};

class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    // Notes the address and reports success; nothing is opened on the machine that runs the tests.
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        co_return true;
    }
    engine::Future<bool> canLaunch(std::string) override { co_return true; }
    std::vector<std::string> launched;
};

// Gives each test a window of 900 by 700 with one widget in it at a time, plus new fakes for the
// web view and the launcher. A test calls place(), pumps the loop until the widget has settled,
// then looks inside it by widget name. Several expected numbers below follow from the window's
// size.
class OfficeViews : public ::testing::Test {
protected:
    // Without a display this returns before anything is made, and the test body is not run.
    // TearDown still runs then, so it has to cope with null members.
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        // The container comes first because the scope is built on it and hands out the refs the
        // widgets use.
        container_ = std::make_shared<engine::ProviderContainer>();
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
        window_ = std::make_unique<Gtk::OffscreenWindow>();
        window_->set_size_request(900, 700);
        root_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        window_->add(*root_);
        window_->show_all();
        // Both fakes are installed before a test makes its widgets, and they are new for each
        // test, so their records start empty.
        web_ = std::make_shared<ScriptedWebView>();
        web_view::WebViewPlatform::setInstance(web_);
        launcher_ = std::make_shared<RecordingLauncher>();
        url_launcher::UrlLauncherPlatform::setInstance(launcher_);
    }
    // The order matters: the widget goes first, then the loop is pumped so that work it left
    // queued can finish while the window and the scope still exist, and only then are those two
    // released.
    void TearDown() override {
        if (shown_) {
            root_->remove(*shown_);
            delete shown_;
        }
        testing_support::pumpUntilIdle();
        window_.reset();
        scope_.reset();
    }
    // Replaces the widget on show. The former one is taken out of the box and deleted, so
    // references a test got from an earlier call are dead after the next, and find() cannot meet a
    // leftover of the same name. Showing does not finish the widget's loading; the caller pumps
    // for that.
    template <typename W>
    W& place(W* widget) {
        if (shown_) {
            root_->remove(*shown_);
            delete shown_;
        }
        shown_ = Gtk::manage(widget);
        root_->pack_start(*shown_, true, true);
        shown_->show();
        return *widget;
    }
    engine::Ref ref() { return scope_->ref(); }
    // Gives null when no widget under the root has the name, which is how the tests check that
    // something is absent.
    Gtk::Widget* find(const char* name) { return findByName(*root_, name); }
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }

    // Declared before the scope that refers to it, so it is destroyed after it.
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::OffscreenWindow> window_;
    Gtk::Box* root_ = nullptr;
    // Null until the first place(). It is the one record of what has to be deleted, so it must
    // follow whatever is in the box.
    Gtk::Widget* shown_ = nullptr;
    std::shared_ptr<ScriptedWebView> web_;
    std::shared_ptr<RecordingLauncher> launcher_;
    // Lives as long as the fixture, so the messages of several widgets placed in one test collect
    // here.
    testing_support::LogCapture log_;
};

// Frames that stand in for hosted pages: labels that fail on request.
struct Frames {
    // One entry for each frame made, in order, so its size tells whether a frame was rebuilt or
    // kept.
    std::vector<std::string> built;
    // Keyed by address: a second frame for the same address replaces the first one's callback.
    // Looking up an unknown address with brackets would insert an empty function, hence the
    // count() check in the test before a call.
    std::map<std::string, std::function<void()>> fail;
    // The frame builder keeps a pointer to this object, so a Frames has to be in place whenever
    // the view builds a frame. The loader is passed in because it is what differs between the
    // tests.
    OfficeDocumentViewInputs inputs(std::function<engine::Future<std::vector<OfficeViewer>>()> load) {
        OfficeDocumentViewInputs in;
        in.loadViewers = std::move(load);
        in.fallbackBuilder = [] {
            auto* l = Gtk::manage(new Gtk::Label("built-in"));
            l->set_name("builtin_marker");
            return l;
        };
        // The callback is only stored. A frame here never fails by itself; the test picks the
        // moment by calling fail[url]().
        in.frameBuilder = [this](const std::string& url, std::function<void()> onFailed) -> Gtk::Widget* {
            built.push_back(url);
            fail[url] = std::move(onFailed);
            auto* l = Gtk::manage(new Gtk::Label(url));
            l->set_name("frame_marker");
            return l;
        };
        return in;
    }
};

const OfficeViewer kMs{OfficeViewerProvider::microsoft, "https://view.officeapps.live.com/op?s=1"};
const OfficeViewer kGoogle{OfficeViewerProvider::google, "https://docs.google.com/gview?s=2"};

TEST_F(OfficeViews, ViewerChoiceFailuresAndReload) {
    // The loader reads this by reference at each load, so assigning to it later changes what the
    // next reload offers.
    std::vector<OfficeViewer> offered{kMs, kGoogle};
    int loads = 0;
    Frames frames;
    auto& view = place(new OfficeDocumentView(ref(), frames.inputs([&] {
        ++loads;
        return engine::makeReadyFuture(offered);
    })));
    ASSERT_TRUE(pumpUntil([&] { return !view.loading(); }));
    EXPECT_EQ(view.selected(), std::optional<std::size_t>(0)) << "the first viewer shows";
    EXPECT_EQ(text("frame_marker"), kMs.url);
    ASSERT_TRUE(find("office_viewer_reload"));
    EXPECT_EQ(find("office_viewer_reload")->get_tooltip_text(), "Reload viewer");
    auto* switcher = find("office_viewer_switcher");
    ASSERT_TRUE(switcher);
    std::vector<std::string> labels;
    // The casts are not checked: the switcher has to be a box whose children are all buttons.
    for (auto* child : dynamic_cast<Gtk::Box*>(switcher)->get_children()) {
        labels.push_back(dynamic_cast<Gtk::Button*>(child)->get_label());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Microsoft", "Google", "Built-in"}));
    // The default chrome puts the row at the right with 12 × 6 around it.
    auto* row = find("office_viewer_switcher_row");
    EXPECT_EQ(row->get_halign(), Gtk::ALIGN_END);
    EXPECT_EQ(row->get_margin_start(), 12);
    EXPECT_EQ(row->get_margin_top(), 6);

    // Microsoft fails: disabled, Google shows; a second report changes nothing.
    frames.fail[kMs.url]();
    frames.fail[kMs.url]();
    // Had the second report been charged to whichever viewer shows at that moment, Google would be
    // marked failed as well and the built-in renderer would stand here.
    ASSERT_TRUE(pumpUntil([&] { return text("frame_marker") == kGoogle.url; }));
    EXPECT_TRUE(view.failed(0));
    EXPECT_FALSE(find("office_viewer_segment_microsoft")->get_sensitive());
    EXPECT_TRUE(find("office_viewer_segment_google")->get_sensitive());
    // Google fails after it: the built-in renderer, never back to Microsoft.
    ASSERT_TRUE(frames.fail.count(kGoogle.url));
    frames.fail[kGoogle.url]();
    ASSERT_TRUE(pumpUntil([&] { return find("builtin_marker") != nullptr; }));
    // No selected index means the built-in renderer; it is not an entry of the viewer list.
    EXPECT_EQ(view.selected(), std::nullopt);
    EXPECT_FALSE(find("office_viewer_reload")) << "no reload while the built-in renderer is selected";
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(find("office_viewer_segment_builtin"))->get_active());
    EXPECT_TRUE(find("office_viewer_switcher")) << "the switcher stays while viewers were offered";

    // Reload with Google selected keeps Google when it is offered again, else the first.
    view.reload();
    ASSERT_TRUE(pumpUntil([&] { return !view.loading(); }));
    EXPECT_FALSE(view.failed(0)) << "a reload forgets the failures";
    // Selecting takes effect within the call: the new frame is read on the next line without
    // pumping the loop.
    view.select(1);
    EXPECT_EQ(text("frame_marker"), kGoogle.url);
    const std::size_t builtFrames = frames.built.size();
    view.select(1);
    EXPECT_EQ(frames.built.size(), builtFrames) << "the same address keeps its frame";
    dynamic_cast<Gtk::Button*>(find("office_viewer_reload"))->clicked();
    // The third load: the first showing, reload() and this button. The count is part of the
    // condition because loading() alone could still be false from before the click.
    ASSERT_TRUE(pumpUntil([&] { return loads == 3 && !view.loading(); }));
    EXPECT_EQ(view.selected(), std::optional<std::size_t>(1));
    // There are two entries again but no Google, so index 1 still exists. Ending on 0 shows that
    // the selection follows the viewer and not its position.
    offered = {kMs, kMs};
    view.reload();
    ASSERT_TRUE(pumpUntil([&] { return !view.loading(); }));
    EXPECT_EQ(view.selected(), std::optional<std::size_t>(0));
}

TEST_F(OfficeViews, AFailedOrEmptyListShowsTheBuiltInRendererAlone) {
    for (const bool fails : {false, true}) {
        Frames frames;
        // The co_return makes this lambda a coroutine, so the error reaches the view through the
        // future it waits for and not out of the call itself.
        auto& view = place(new OfficeDocumentView(ref(), frames.inputs([fails]() -> engine::Future<std::vector<OfficeViewer>> {
            if (fails) throw TypeError("Office viewer 'url' is not a string");
            co_return std::vector<OfficeViewer>{};
        })));
        ASSERT_TRUE(pumpUntil([&] { return !view.loading(); }));
        EXPECT_TRUE(find("builtin_marker"));
        // A list that never offered a viewer leaves no switcher, unlike viewers that were offered
        // and then failed, where it stays.
        EXPECT_FALSE(find("office_viewer_switcher"));
        EXPECT_FALSE(find("office_viewer_reload"));
    }
    // The error's own text follows the fixed part of the message, which ties the entry to the
    // failed load and not to the empty one.
    EXPECT_TRUE(log_.hasMessage("Hosted Office viewers unavailable, using the built-in renderer: "
                                "Office viewer 'url' is not a string"));
}

TEST_F(OfficeViews, TheFrameKeepsToTheViewersAndReportsOnce) {
    // Lets the loopback host count as a viewer's, so the rows below can tell a viewer page from an
    // outside one without a real service.
    setExtraOfficeViewerHostsForTesting({"127.0.0.1"});
    int failures = 0;
    const std::string page = "http://127.0.0.1:9/viewer?sig=secret";
    auto& frame = place(new OfficeViewerFrame(ref(), {.url = page, .onFailed = [&] { ++failures; }}));
    // The view is made first and its address loaded after, so both have to be waited for; the id
    // alone does not show that the load was asked for.
    ASSERT_TRUE(pumpUntil([&] { return frame.viewId().has_value() && !web_->loaded.empty(); }));
    EXPECT_EQ(web_->loaded.back(), page);
    const auto& options = web_->made.back();
    // Navigations have to be forwarded, or the frame would have no requests to answer below.
    EXPECT_TRUE(options.javaScriptEnabled && options.networkEnabled && options.forwardNavigation);
    EXPECT_TRUE(options.scriptMessageHandlers.empty()) << "no bridge to the app";
    EXPECT_TRUE(frame.loading());
    EXPECT_TRUE(find("office_viewer_frame_loading")->get_visible());
    const int64_t id = *frame.viewId();

    // A row gives the event and its two outcomes: the answer sent back to the web view, and
    // whether the address goes to the launcher. A pop-up is refused even when it leads to a
    // viewer's host and is opened outside instead. The ftp row has neither outcome: refused and
    // dropped.
    const struct {
        const char* what;
        Type type;
        const char* url;
        const char* navigationType;
        bool gesture;
        bool allowed;
        bool outside;
    } navigations[] = {
        {"a link to an outside site", Type::navigationRequest, "https://outside.example/", "link", false, false, true},
        {"the same address as a redirect", Type::navigationRequest, "https://outside.example/", "other", false, true, false},
        {"a mail link", Type::navigationRequest, "mailto:a@example.com", "link", true, false, true},
        {"a viewer page", Type::navigationRequest, "http://127.0.0.1:9/next", "link", true, true, false},
        {"a blank page", Type::navigationRequest, "about:blank", "link", true, true, false},
        {"a pop-up to a viewer", Type::newWindowRequest, "http://127.0.0.1:9/popup", "other", true, false, true},
        {"a pop-up of another scheme", Type::newWindowRequest, "ftp://x.example/", "other", true, false, false},
    };
    // Each request has a number of its own, so the last decision cannot match by chance one left
    // from the row before.
    int64_t request = 0;
    for (const auto& n : navigations) {
        SCOPED_TRACE(n.what);
        // Taken before the event so that the row can show exactly one launch, or none.
        const std::size_t opened = launcher_->launched.size();
        web_->emit({.type = n.type, .viewId = id, .url = n.url, .requestId = ++request,
                    .navigationType = n.navigationType, .userGesture = n.gesture});
        ASSERT_FALSE(web_->decisions.empty());
        EXPECT_EQ(web_->decisions.back(), std::make_pair(request, n.allowed));
        EXPECT_EQ(launcher_->launched.size(), opened + (n.outside ? 1 : 0));
        if (n.outside) EXPECT_EQ(launcher_->launched.back(), n.url);
    }
    EXPECT_EQ(web_->made.size(), 1u) << "no window is ever made";

    // A cancelled load (a newer one took its place) and another view's events are not failures.
    web_->emit({.type = Type::loadFailed, .viewId = id, .domain = "WebKitNetworkError", .code = 302});
    // The events of all views come through one stream, so the frame has to compare the view id; no
    // view with this id was ever made.
    web_->emit({.type = Type::loadFailed, .viewId = id + 100, .message = "elsewhere"});
    // A finish with status 0 carries no HTTP status and counts as success, so the loading cover
    // goes and nothing is reported.
    web_->emit({.type = Type::loadFinished, .viewId = id, .url = page, .httpStatus = 0});
    EXPECT_FALSE(frame.loading());
    EXPECT_FALSE(find("office_viewer_frame_loading")->get_visible());
    EXPECT_EQ(failures, 0);
    // This page finishes loading without an error status; its address is what shows that the
    // viewer found no document. The 404 after it is a second failure of the same frame and must
    // not be reported again.
    web_->emit({.type = Type::loadFinished, .viewId = id, .url = "http://127.0.0.1:9/op/FileNotFound.aspx"});
    web_->emit({.type = Type::loadFinished, .viewId = id, .url = page, .httpStatus = 404});
    EXPECT_EQ(failures, 1) << "a frame reports once";
    // The entry names the host alone, without the port, path or query.
    EXPECT_TRUE(log_.hasMessage("Office viewer 127.0.0.1 failed: the viewer could not open the document"));
    EXPECT_FALSE(log_.mentions("secret")) << "the signed address stays out of the log";
    setExtraOfficeViewerHostsForTesting({});
}

// The last row has the same error domain as the cancelled load in the test above but not its code,
// so it counts as a failure. A row that expects a status has no message of its own, and the reason
// is built from the number.
TEST_F(OfficeViews, FrameFailureReasons) {
    const struct {
        web_view::WebViewEvent event;
        const char* logged;
    } cases[] = {
        {{.type = Type::loadFinished, .url = "https://v.test/doc", .httpStatus = 404}, "Office viewer v.test failed: HTTP 404"},
        {{.type = Type::loadFinished, .url = "https://v.test/doc", .httpStatus = 500}, "Office viewer v.test failed: HTTP 500"},
        {{.type = Type::loadFailed, .url = "https://v.test/doc", .domain = "WebKitNetworkError", .message = "Could not connect"},
         "Office viewer v.test failed: Could not connect"},
    };
    for (const auto& c : cases) {
        int failures = 0;
        auto& frame = place(new OfficeViewerFrame(ref(), {.url = "https://v.test/doc?sig=1", .onFailed = [&] { ++failures; }}));
        ASSERT_TRUE(pumpUntil([&] { return frame.viewId().has_value(); }));
        // The table is constant and the view's id is known only once its frame exists, so the
        // event is copied and the id filled in.
        auto event = c.event;
        event.viewId = *frame.viewId();
        web_->emit(event);
        EXPECT_EQ(failures, 1) << c.logged;
        EXPECT_TRUE(log_.hasMessage(c.logged)) << c.logged;
    }
}

// A text block of the page, found by its text.
struct PageText {
    // Null means the text was not found. The flow is not owned and goes with its page's view, so a
    // PageText must not be kept past the next place().
    ParagraphFlow* flow = nullptr;
    std::size_t block = 0;
    explicit operator bool() const { return flow != nullptr; }
    // The flow keeps the layout, so callers here do not release it. Only call this on a PageText
    // that was found; with no flow it would follow a null pointer.
    PangoLayout* layout() const { return flow->blockLayout(block); }
};

// Lists the blocks in the order of the widget tree and, inside a flow, in the order of its blocks.
// A table's cells are blocks as well, so tests can pick them by index.
std::vector<PageText> pageTexts(Gtk::Widget& root) {
    std::vector<PageText> out;
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        if (auto* flow = dynamic_cast<ParagraphFlow*>(widget)) {
            for (std::size_t i = 0; i < flow->blockCount(); ++i) out.push_back({flow, i});
        }
    }
    return out;
}

// Compares the whole text of a block, a list item's marker included, and returns the first match
// when a text occurs more than once.
PageText findPageText(Gtk::Widget& root, const std::string& text) {
    for (const auto& each : pageTexts(root)) {
        if (each.flow->blockText(each.block) == text) return each;
    }
    return {};
}

// The family's first glyph run in a layout, as Pango resolved it.
std::string resolvedFamily(PangoLayout* layout) {
    // Asks the font of the shaped run and not the layout's description, which would only repeat
    // the family that was requested. If Pango had fallen back to another font, its name would come
    // out here.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    std::string family;
    do {
        // Pango gives a null run at the end of a line, so the loop goes on to the next one. A
        // layout without a single run yields an empty name.
        if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter)) {
            PangoFontDescription* description = pango_font_describe(run->item->analysis.font);
            // The name belongs to the description, so it is copied into the string before the
            // description is freed.
            family = pango_font_description_get_family(description);
            pango_font_description_free(description);
            break;
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return family;
}

// The look of a layout's text at a byte: its size, ink, and what a run adds.
std::string styleAt(PangoLayout* layout, std::size_t index) {
    // The list belongs to the layout and is not released here, unlike the iterator and the
    // description made from it.
    PangoAttrList* attributes = pango_layout_get_attributes(layout);
    if (!attributes) return "";
    PangoAttrIterator* iter = pango_attr_list_get_iterator(attributes);
    int start = 0, end = 0;
    // Ranges include their start and exclude their end. With "Partitions are " at bytes 0 to 15
    // and the bold piece at 15 to 31, index 15 steps past the first range, since 15 <= 15, and
    // stops in the bold one.
    do {
        pango_attr_iterator_range(iter, &start, &end);
    } while (static_cast<std::size_t>(end) <= index && pango_attr_iterator_next(iter));
    // Starts with nothing set, so it ends up holding just what the attributes at this byte say. A
    // size no attribute gives reads as 0, and weight and style read as normal.
    PangoFontDescription* font = pango_font_description_new();
    pango_attr_iterator_get_font(iter, font, nullptr, nullptr);
    // Pango counts sizes in units of 1/1024, so 20480 becomes "20pt"; the division drops any
    // fraction.
    std::string out = std::to_string(pango_font_description_get_size(font) / PANGO_SCALE) + "pt";
    if (auto* ink = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(iter, PANGO_ATTR_FOREGROUND))) {
        char hex[8];
        // Pango's channels are 16 bits wide. The high byte is kept, so 0x1f1f prints as 1f, and
        // the buffer's eight bytes are the mark, six digits and the closing zero.
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", ink->color.red >> 8, ink->color.green >> 8, ink->color.blue >> 8);
        out += std::string(" ") + hex;
    }
    // The words are added in a fixed order (bold, italic, underlined, struck), and the expected
    // texts have to follow it.
    if (pango_font_description_get_weight(font) >= PANGO_WEIGHT_BOLD) out += " bold";
    if (pango_font_description_get_style(font) == PANGO_STYLE_ITALIC) out += " italic";
    if (auto* line = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(iter, PANGO_ATTR_UNDERLINE))) {
        if (line->value != PANGO_UNDERLINE_NONE) out += " underlined";
    }
    if (auto* line = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(iter, PANGO_ATTR_STRIKETHROUGH))) {
        if (line->value) out += " struck";
    }
    pango_font_description_free(font);
    pango_attr_iterator_destroy(iter);
    return out;
}

// Text drawn in a family, as pixels.
std::vector<unsigned char> drawn(const std::string& family) {
    // Two families that resolve to the same outlines give equal arrays. That makes this a check on
    // the shapes drawn, which a comparison of names could not provide.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 400, 80);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string((family + " 40px").c_str());
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "Hamburg", -1);
    pango_cairo_show_layout(cr, layout);
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Whole rows are copied, the padding up to the stride included. A new image surface starts out
    // cleared, so the padding does not make equal drawings differ. The copy is taken before the
    // surface goes.
    std::vector<unsigned char> out(data, data + cairo_image_surface_get_stride(surface) * 80);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

TEST_F(OfficeViews, DocxRegistersItsEmbeddedFontBeforeShowing) {
    // The fixture gives a real font a family name of its own. An empty result means the font is
    // not installed on this machine, and the test is skipped.
    const std::string font = office_testing::renamedFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                                         "DejaVu Serif", "Qvillo Serif");
    if (font.empty()) GTEST_SKIP() << "needs DejaVu Serif";
    const std::string guid = "{6C3A1F0E-92B4-4D7A-8E15-3F0B2C9D7A41}";
    // Drawn before a document has registered the family, so Pango has to use its fallback. If the
    // fallback were DejaVu Serif itself, the comparison after registering would prove nothing,
    // which is why the next line asserts that they differ.
    const auto before = drawn("Qvillo Serif");
    ASSERT_NE(before, drawn("DejaVu Serif")) << "the family is unknown before the document";

    // A damaged font of another family is skipped without a word.
    std::string damaged = font.substr(0, 4096);
    // The 12-byte font header stays as it was, and the first 64 bytes of the table directory
    // behind it, four records of 16 bytes, are overwritten.
    damaged.replace(12, 64, std::string(64, '\xFF'));
    auto& broken = place(new DocxDocumentView(
        ref(), std::make_shared<const Bytes>(bytesOf(office_testing::docxWithFont(
                   "Broken Face", office_testing::obfuscatedFont(damaged, guid), guid)))));
    ASSERT_TRUE(pumpUntil([&] { return !broken.parsing(); }));
    // A font that cannot be used costs the document only that font: the view does not fail, and
    // the family stays unregistered.
    EXPECT_FALSE(broken.failed());
    EXPECT_FALSE(docxFontRegistered("Broken Face", "regular"));

    // Kept in a variable because the view compares the pointer further down, not the content.
    auto bytes = std::make_shared<const Bytes>(
        bytesOf(office_testing::docxWithFont("Qvillo Serif", office_testing::obfuscatedFont(font, guid), guid)));
    auto& view = place(new DocxDocumentView(ref(), bytes));
    EXPECT_TRUE(find("docx_document_parsing"));
    ASSERT_TRUE(pumpUntil([&] { return !view.parsing(); }));
    ASSERT_FALSE(view.failed());
    EXPECT_TRUE(docxFontRegistered("Qvillo Serif", "regular"));
    // Both names now lead to the same outlines, so the pixels have to be equal.
    EXPECT_EQ(drawn("Qvillo Serif"), drawn("DejaVu Serif")) << "the embedded face draws the text";
    auto shownText = findPageText(*root_, "Hamburgefonstiv");
    ASSERT_TRUE(shownText);
    EXPECT_EQ(resolvedFamily(shownText.layout()), "Qvillo Serif");
    const std::string style = styleAt(shownText.layout(), 0);
    EXPECT_NE(style.find("#1f1f1f"), std::string::npos) << "the light page's ink: " << style;

    // Equal content in a new array parses again; the same array does not.
    view.setBytes(bytes);
    // The count shows that passing the same pointer again started nothing; setBytes() compares
    // arrays by identity.
    EXPECT_EQ(view.parses(), 1);
    view.setBytes(std::make_shared<const Bytes>(*bytes));
    // A new parse starts within setBytes() itself, and the parsing placeholder is back before the
    // loop runs.
    EXPECT_TRUE(view.parsing());
    EXPECT_TRUE(find("docx_document_parsing"));
    ASSERT_TRUE(pumpUntil([&] { return !view.parsing(); }));
    EXPECT_EQ(view.parses(), 2);

    auto& bad = place(new DocxDocumentView(ref(), std::make_shared<const Bytes>(bytesOf("not a docx"))));
    ASSERT_TRUE(pumpUntil([&] { return !bad.parsing(); }));
    EXPECT_EQ(text("docx_document_failed"), "This document could not be rendered.");
    EXPECT_TRUE(log_.mentions("Failed to render DOCX document: "));
}

// Each run keeps its own look on the page, inside its block's: sizes and weights of headings and
// body text, the ink, the runs' bold, italic, underline and strike over exactly their own bytes, and
// a list item's marker before its text; on the dark page the dark ink.
TEST_F(OfficeViews, DocxRunsKeepTheirLookOnThePage) {
    const auto bytes = std::make_shared<const Bytes>(bytesOf(testing_support::sampleDocx(1)));
    auto& view = place(new DocxDocumentView(ref(), bytes));
    ASSERT_TRUE(pumpUntil([&] { return !view.parsing(); }));
    // Has to equal the sample's paragraph to the letter, because findPageText() compares whole
    // texts. The runs checked below are pieces of it.
    const std::string styled = "Partitions are 70 mm metal stud with 12.5 mm board; the old timber studs are removed.";
    const struct {
        const char* block;
        const char* piece;
        const char* look;
    } cases[] = {
        {"Schedule of works", "Schedule", "20pt #1f1f1f bold"},
        {"Materials", "Materials", "16pt #1f1f1f bold"},
        {styled.c_str(), "Partitions are ", "11pt #1f1f1f"},
        {styled.c_str(), "70 mm metal stud", "11pt #1f1f1f bold"},
        {styled.c_str(), " with ", "11pt #1f1f1f"},
        {styled.c_str(), "12.5 mm", "11pt #1f1f1f italic"},
        {styled.c_str(), "timber", "11pt #1f1f1f struck"},
        {styled.c_str(), " studs are ", "11pt #1f1f1f"},
        {styled.c_str(), "removed", "11pt #1f1f1f underlined"},
        {styled.c_str(), ".", "11pt #1f1f1f"},
        {"\u2022  Plasterboard", "Plasterboard", "11pt #1f1f1f"},
        {"Item", "Item", "11pt #1f1f1f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.block) + " / " + c.piece);
        auto shown = findPageText(*root_, c.block);
        ASSERT_TRUE(shown);
        const std::string text = shown.flow->blockText(shown.block);
        // Searches from the end because "." also occurs inside "12.5 mm", and the row for it means
        // the full stop that closes the sentence. The position is in bytes, as styleAt() expects:
        // the bullet takes three bytes, so "Plasterboard" after it and two spaces starts at byte
        // 5.
        const std::size_t at = text.rfind(c.piece);
        ASSERT_NE(at, std::string::npos);
        // The look holds from the piece's first byte to its last.
        EXPECT_EQ(styleAt(shown.layout(), at), c.look);
        // Checking both ends of neighbouring pieces pins the borders between them: a strike
        // running one byte past "timber" would show up at the start of " studs are ".
        EXPECT_EQ(styleAt(shown.layout(), at + std::strlen(c.piece) - 1), c.look);
    }

    // The theme is set on the root before the next view is placed there, so that view finds it
    // when it builds its page.
    vondi::provideAppTheme(*root_, vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::cupertino, 1));
    auto& dark = place(new DocxDocumentView(ref(), std::make_shared<const Bytes>(*bytes)));
    ASSERT_TRUE(pumpUntil([&] { return !dark.parsing(); }));
    // Searched from the view's own page, so the text found is the dark view's.
    auto shown = findPageText(*dark.pageFlow(0), "Schedule of works");
    ASSERT_TRUE(shown);
    EXPECT_EQ(styleAt(shown.layout(), 0), "20pt #e3e3e3 bold");
}

// Bytes released by the test, with progress reported on the way.
struct HeldBytes {
    // The test ends the load through the completer, and reports progress through the callback the
    // widget handed over with its request.
    engine::Completer<Bytes> completer;
    S3ProgressCallback progress;
};

TEST_F(OfficeViews, DocxTextWrapsWithinThePagesTextWidth) {
    std::string words;
    for (int i = 0; i < 60; ++i) words += "plasterboard ";
    // Builds one paragraph; props goes into its properties element, which is left out when there
    // are none. The list item below is the same paragraph with numbering added.
    auto paragraph = [](const std::string& text, const std::string& props = "") {
        return "<w:p>" + (props.empty() ? "" : "<w:pPr>" + props + "</w:pPr>") + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
    };
    const std::string body = paragraph("Short") + paragraph(words) +
                             paragraph(words, "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") +
                             "<w:tbl><w:tr><w:tc>" + paragraph("Cell") + "</w:tc><w:tc>" + paragraph(words) +
                             "</w:tc></w:tr></w:tbl>";
    auto& view = place(new DocxDocumentView(ref(), std::make_shared<const Bytes>(bytesOf(office_testing::docxOf(body)))));
    ASSERT_TRUE(pumpUntil([&] { return !view.parsing(); }));
    testing_support::pumpUntilIdle();
    auto shortText = findPageText(*root_, "Short");
    ASSERT_TRUE(shortText);
    // GTK gives a widget a size of 1 by 1 until it is laid out, so a greater width shows that the
    // layout has run.
    ASSERT_TRUE(pumpUntil([&] { return shortText.flow->get_allocated_width() > 1; }));
    testing_support::pumpUntilIdle();
    // "Short" fits on one line, so its height serves as the measure for how many lines the long
    // blocks take.
    const int lineHeight = shortText.flow->blockArea(shortText.block).get_height();
    const auto texts = pageTexts(*root_);
    ASSERT_EQ(texts.size(), 5u) << "the paragraphs, the list item and the table's two cells, in one page's flow";
    const PageText wrapped = texts[1];
    const PageText list = texts[2];
    const PageText shortCell = texts[3];
    const PageText wrappedCell = texts[4];
    EXPECT_EQ(wrapped.flow->blockKind(wrapped.block), "docx_paragraph");
    EXPECT_EQ(list.flow->blockKind(list.block), "docx_list_item");
    EXPECT_EQ(shortCell.flow->blockText(shortCell.block), "Cell");
    for (const auto& each : texts) EXPECT_EQ(each.flow, shortText.flow) << "the whole page is one widget";
    // The page's text is its width less 72 of margin each side; a list item is indented 24.
    Gtk::Widget* page = wrapped.flow->get_parent();
    ASSERT_EQ(page->get_name(), "docx_page");
    EXPECT_EQ(page->get_allocated_width(), 816);
    // 816 - 144 = 672 pixels for the text. The layout's width is in Pango units, 1024 to the
    // pixel, and the list item gets 672 - 24 = 648 pixels.
    const int pageText = page->get_allocated_width() - 2 * 72;
    EXPECT_EQ(shortText.flow->get_allocated_width(), pageText);
    EXPECT_EQ(pango_layout_get_width(shortText.layout()), pageText * PANGO_SCALE);
    EXPECT_EQ(pango_layout_get_width(wrapped.layout()), pageText * PANGO_SCALE);
    EXPECT_EQ(pango_layout_get_width(list.layout()), (pageText - 24) * PANGO_SCALE);
    EXPECT_EQ(list.flow->blockArea(list.block).get_x(), 24);
    for (const auto& each : {wrapped, list}) {
        // Taller than three lines, so the text did wrap; the width check after it shows that no
        // line sticks out past the page's text.
        EXPECT_GT(each.flow->blockArea(each.block).get_height(), 3 * lineHeight);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(each.layout(), nullptr, &logical);
        EXPECT_LE(logical.width, pageText);
    }
    // The blocks stand one under another, 8 apart, the table 6 further down, and the flow is as tall
    // as they are: the table's tallest cell, its padding and line, and the table's 6 below.
    const auto first = shortText.flow->blockArea(0), second = shortText.flow->blockArea(1);
    EXPECT_EQ(second.get_y(), first.get_y() + first.get_height() + ParagraphFlow::kBlockGap);
    const auto last = list.flow->blockArea(list.block);
    const auto cellArea = wrappedCell.flow->blockArea(wrappedCell.block);
    const auto shortCellArea = shortCell.flow->blockArea(shortCell.block);
    // From the list item's bottom down to the cell's text: the gap between blocks, the table's own
    // 6 above it, its 1-pixel line, and the padding inside the cell.
    EXPECT_EQ(shortCellArea.get_y(), last.get_y() + last.get_height() + ParagraphFlow::kBlockGap + 6 + 1 +
                                         ParagraphFlow::kCellPadY);
    EXPECT_EQ(cellArea.get_y(), shortCellArea.get_y()) << "a row's cells start level";
    EXPECT_EQ(list.flow->get_allocated_height(), cellArea.get_y() + cellArea.get_height() + ParagraphFlow::kCellPadY + 1 + 6);
    // Each block is shaped in one layout, whatever the page's measuring and painting asked.
    EXPECT_EQ(shortText.flow->layoutsMade(), 5);
    // In a table the short cell keeps the width its text needs and the long one wraps within the rest,
    // narrower than the page.
    PangoRectangle shortLogical;
    pango_layout_get_pixel_extents(shortCell.layout(), nullptr, &shortLogical);
    EXPECT_EQ(shortCellArea.get_width(), shortLogical.width);
    // Between the two texts lie the first cell's right padding, the 1-pixel line and the second
    // cell's left padding. The next check adds the second cell's right padding and the outer line
    // and has to arrive at exactly 672.
    EXPECT_EQ(cellArea.get_x(), shortCellArea.get_x() + shortCellArea.get_width() + 2 * ParagraphFlow::kCellPadX + 1);
    EXPECT_EQ(cellArea.get_x() + cellArea.get_width() + ParagraphFlow::kCellPadX + 1, pageText) << "the table spans the page";
    EXPECT_LT(cellArea.get_width(), pageText);
    EXPECT_GT(cellArea.get_height(), 3 * lineHeight);
    PangoRectangle cellLogical;
    pango_layout_get_pixel_extents(wrappedCell.layout(), nullptr, &cellLogical);
    EXPECT_LE(cellLogical.width, cellArea.get_width());
}

// A long document makes only the page in view before its first frame; a
// scroll makes the pages it reaches and the one after, and none far away.
TEST_F(OfficeViews, DocxMakesPagesAsTheyComeNear) {
    auto& view = place(new DocxDocumentView(
        ref(), std::make_shared<const Bytes>(bytesOf(testing_support::sampleDocx(100)))));
    ASSERT_TRUE(pumpUntil([&] { return !view.parsing(); }));
    auto* column = find("docx_page_column");
    ASSERT_TRUE(column);
    const auto scroll = view.verticalScroll();
    // The document is read in two steps, and with the first page alone the range is far shorter.
    // Passing ten page heights of 1056 shows that the others have been added.
    ASSERT_TRUE(pumpUntil([&] { return scroll->get_upper() > 10 * 1056; }));
    testing_support::pumpUntilIdle();
    ASSERT_EQ(view.pageCount(), 100u);
    EXPECT_EQ(view.builtPages(), 1u) << "the second page starts below the view";
    EXPECT_EQ(testing_support::findAllByName(*root_, "docx_page").size(), 1u) << "a page not made is no widget";
    const auto pageTop = [&](std::size_t page) { return view.pageTop(page); };
    // A page counts as built when its flow exists and holds text; a placeholder has neither.
    const auto built = [&](std::size_t page) {
        return view.pageBuilt(page) && view.pageFlow(page) && pageTexts(*view.pageFlow(page)).size() > 0;
    };
    // The page made stands where its placeholder stood, in the scroll's coordinates.
    int x = 0, y = 0;
    // The scroll is still at 0, so a place in the column and a place in the document are the same
    // number here.
    ASSERT_TRUE(view.pageFlow(0)->get_parent()->translate_coordinates(*column, 0, 0, x, y));
    EXPECT_EQ(y, pageTop(0));
    EXPECT_EQ(pageTop(1), pageTop(0) + view.pageFlow(0)->get_parent()->get_allocated_height() + 24);
    // A small scroll: the next page is made ahead of the reader.
    scroll->set_value(100);
    // With the scroll at 100 the view ends at 800, still above the second page. It is made all the
    // same because the page after the last one in view is prepared, while the fourth is left
    // alone.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(built(1));
    EXPECT_FALSE(built(3));
    // A jump to the middle makes what it lands on; the pages between stay unmade.
    scroll->set_value(pageTop(50));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(built(50));
    EXPECT_FALSE(built(20));
    EXPECT_FALSE(built(99));
    // A loose limit on purpose of the check: the pages made at the start and those around the
    // landing place, nowhere near the fifty passed over.
    EXPECT_LT(view.builtPages(), 10u);
    EXPECT_EQ(testing_support::findAllByName(*root_, "docx_page").size(), view.builtPages());
}

// The first frame shapes only the first page's text in view (the view is 700 high, the text starts
// 16 + 72 down); once painted, the rest of the page is shaped and laid out where it would have
// stood, and the page grows to hold it.
TEST_F(OfficeViews, DocxFirstFrameShapesOnlyTheTextInView) {
    const std::string bytes = testing_support::sampleDocx(3);
    auto& view = place(new DocxDocumentView(ref(), std::make_shared<const Bytes>(bytesOf(bytes))));
    ASSERT_TRUE(pumpUntil([&] { return !view.parsing(); }));
    ParagraphFlow* flow = view.pageFlow(0);
    ASSERT_TRUE(flow);
    // 700 - 16 - 72 = 612 pixels of the page's text can be seen before any scrolling.
    const int inView = 700 - 16 - 72;
    int minimum = 0, natural = 0;
    flow->get_preferred_height_for_width(816 - 2 * 72, minimum, natural);
    // Asking for the height at 672 pixels made the flow shape its blocks, but only down to the
    // line it was given; the rest is still owed.
    EXPECT_TRUE(flow->shapingDeferred());
    EXPECT_GE(natural, inView) << "the page reaches past the view meanwhile";
    // The number of blocks shaped so far. It serves as an index below, since blocks are shaped in
    // order: shaped - 1 is the last one done and shaped the first one left out.
    const int shaped = flow->layoutsMade();
    EXPECT_GT(shaped, 10);
    EXPECT_LT(static_cast<std::size_t>(shaped), flow->blockCount());

    ASSERT_TRUE(pumpUntil([&] { return !flow->shapingDeferred() && flow->layoutsMade() == static_cast<int>(flow->blockCount()); }));
    testing_support::pumpUntilIdle();
    // The second step goes on in the same flow. A rebuilt page would lose whatever the reader had
    // selected in it.
    EXPECT_EQ(view.pageFlow(0), flow);
    // Blocks are shaped in reading order: the last shaped for the first frame starts in view, the
    // first left out below it.
    EXPECT_LE(flow->blockArea(shaped - 1).get_y(), inView);
    EXPECT_GT(flow->blockArea(shaped).get_y(), inView);
    const auto last = flow->blockArea(flow->blockCount() - 1);
    // The page's last block ends the flow, so the flow's height is that block's bottom. Reaching
    // it means the height estimated for the first frame has been replaced by the real one.
    ASSERT_TRUE(pumpUntil([&] { return flow->get_allocated_height() == last.get_y() + last.get_height(); }))
        << flow->get_allocated_height();
    EXPECT_EQ(flow->get_parent()->get_allocated_height(), flow->get_allocated_height() + 2 * 72);
}

// A flow left unshaped below a line lays out, once shaped, exactly as one shaped whole: the text,
// a table left out whole and a picture after it; asking where a block lies shapes it first.
TEST_F(OfficeViews, AFlowShapedInTwoStepsLaysOutAsOneShapedWhole) {
    // Makes a varied flow: (i * 7) % 30 extra words give lengths from one line up to several, as 0
    // for item 0, 7 for item 1 and 28 for item 4. A table and a picture follow item 12, so there
    // are 26 blocks in all and both kinds of non-paragraph content come below the line at 150.
    const auto fill = [](ParagraphFlow& flow) {
        for (int i = 0; i < 24; ++i) {
            std::string text = "Item " + std::to_string(i);
            for (int w = 0; w < (i * 7) % 30; ++w) text += " partition";
            flow.addBlock(text, i % 3 == 0 ? 24 : 0, i % 5 == 0 ? 8 : 0, "docx_paragraph");
            if (i == 12) {
                flow.beginTable(6, 6);
                flow.beginRow();
                flow.beginCell();
                flow.addBlock("Cell", 0, 0, "docx_paragraph");
                flow.endCell();
                flow.beginCell();
                flow.addBlock("A longer cell of the same row", 0, 0, "docx_paragraph");
                flow.endCell();
                flow.endTable();
                flow.addPicture(240, 120);
            }
        }
    };
    const int width = 816 - 2 * 72;
    // The first is the reference, the second is finished by shapeAll(), and the third is never
    // told to finish, so that asking it for a block's place has to do it.
    ParagraphFlow whole(width, 0xFFB4D5FE, nullptr), stepped(width, 0xFFB4D5FE, nullptr), asked(width, 0xFFB4D5FE, nullptr);
    for (auto* flow : {&whole, &stepped, &asked}) {
        fill(*flow);
        flow->show();
    }
    int wholeHeight = 0, height = 0, ignored = 0;
    whole.get_preferred_height_for_width(width, ignored, wholeHeight);
    for (auto* flow : {&stepped, &asked}) {
        // Set before the first measuring; that measuring is what shapes, and it stops a little
        // below 150. The height given meanwhile lies between 150 and the full one.
        flow->shapeOnlyAbove(150);
        flow->get_preferred_height_for_width(width, ignored, height);
        EXPECT_TRUE(flow->shapingDeferred());
        EXPECT_LT(flow->layoutsMade(), whole.layoutsMade());
        EXPECT_LT(height, wholeHeight);
        EXPECT_GE(height, 150);
    }
    stepped.shapeAll();
    EXPECT_FALSE(stepped.shapingDeferred());
    // Measured again because the height from the first step counted only the part shaped by then.
    stepped.get_preferred_height_for_width(width, ignored, height);
    EXPECT_EQ(height, wholeHeight);
    for (auto* flow : {&stepped, &asked}) {
        for (std::size_t i = 0; i < whole.blockCount(); ++i) {
            const auto expected = whole.blockArea(i), got = flow->blockArea(i);
            // All four numbers are compared at once, so a failure names the block and shows how
            // its whole place differs.
            EXPECT_EQ(std::tuple(got.get_x(), got.get_y(), got.get_width(), got.get_height()),
                      std::tuple(expected.get_x(), expected.get_y(), expected.get_width(), expected.get_height()))
                << i;
        }
        EXPECT_EQ(flow->pictureArea(0).get_y(), whole.pictureArea(0).get_y());
        // Finishing adds the missing layouts and keeps those from the first step; shaping them
        // anew would raise the count above the reference's.
        EXPECT_EQ(flow->layoutsMade(), whole.layoutsMade()) << "each block still shaped once";
    }
}

// A long document's first page shows as soon as it is read; the pages after it come in below it
// once read, and the first page, its selection and the scroll stay as they were. Pages that fail
// to read after the first show the failure, not a document cut short.
TEST_F(OfficeViews, DocxFirstPageShowsWhileTheRestIsRead) {
    auto& view = place(new DocxDocumentView(
        ref(), std::make_shared<const Bytes>(bytesOf(testing_support::sampleDocx(100)))));
    ASSERT_TRUE(pumpUntil([&] { return !view.parsing(); }));
    // parsing() ends with the first page while readingRest() goes on, so a caller that needs the
    // whole document has to wait for both.
    ASSERT_TRUE(view.readingRest()) << "the first page came before the others were read";
    EXPECT_EQ(view.pageCount(), 1u);
    ParagraphFlow* first = view.pageFlow(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->blockText(0), "Section 1");
    const std::string accessible = first->get_accessible()->get_name();
    EXPECT_NE(accessible.find("Paragraph 12: the contractor"), std::string::npos) << accessible;
    // Selected now so that the comparison after the other pages arrive can show that the page was
    // left as it was.
    first->selectAll();
    const std::string selected = first->selectedText();
    EXPECT_NE(selected.find("Door set"), std::string::npos);
    const auto scroll = view.verticalScroll();
    ASSERT_TRUE(scroll);
    const int top = view.pageTop(0);
    // Scrolled a little into the one page while the rest is still being read, if it still is.
    double scrolled = -1;
    // The result is ignored because either outcome is fine: the rest may already be read, or the
    // one page has become long enough to scroll. Which comes first depends on timing.
    pumpUntil([&] { return !view.readingRest() || scroll->get_upper() > 900; });
    if (view.readingRest()) {
        scroll->set_value(60);
        // Read back and not assumed, since an adjustment limits the value to its range. While
        // scrolled stays -1, the comparison further down is skipped.
        scrolled = scroll->get_value();
    }

    ASSERT_TRUE(pumpUntil([&] { return !view.readingRest(); }));
    ASSERT_TRUE(pumpUntil([&] { return scroll->get_upper() > 10 * 1056; }));
    testing_support::pumpUntilIdle();
    ASSERT_FALSE(view.failed());
    EXPECT_EQ(view.pageCount(), 100u);
    // The pointer is the same, so the selection and the reader's place in the page survive the
    // arrival of the rest.
    EXPECT_EQ(view.pageFlow(0), first) << "the first page is not made again";
    EXPECT_EQ(view.pageTop(0), top);
    EXPECT_EQ(first->selectedText(), selected);
    EXPECT_EQ(view.pageTop(1), top + first->get_parent()->get_allocated_height() + 24);
    if (scrolled >= 0) EXPECT_EQ(scroll->get_value(), scrolled);
    // One page, or two if the small scroll took place and the next page was made ahead.
    EXPECT_LE(view.builtPages(), 2u);
    EXPECT_EQ(view.document()->pages().size(), 100u);
    scroll->set_value(view.pageTop(40));
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(view.pageFlow(40));
    EXPECT_EQ(view.pageFlow(40)->blockText(0), "Section 41");

    // A picture on the second page whose stored bytes are damaged: the archive's check fails there.
    std::string noise(4096, '\0');
    unsigned state = 7;
    // A fixed start makes the same noise in each run. Bytes this irregular do not shrink, so the
    // archive holds them as they are and they can be found in it again.
    for (auto& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + noise;
    std::string docx = office_testing::docxOf(
        "<w:p><w:r><w:t>First page</w:t></w:r></w:p><w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"
        "<w:p><w:r><w:drawing><a:blip r:embed=\"rIdA\"/></w:drawing></w:r></w:p>",
        {{"word/media/a.png", picture}}, "<Relationship Id=\"rIdA\" Target=\"media/a.png\" Type=\"image\"/>");
    // Takes 32 bytes from the middle of the picture to find where its data lies in the archive;
    // the byte changed next is therefore picture data and no part of the archive's own structure.
    const auto at = docx.find(noise.substr(2000, 32));
    ASSERT_NE(at, std::string::npos) << "the noise is stored as it is";
    docx[at + 8] = static_cast<char>(docx[at + 8] ^ 0x55);
    // These two checks set the scene: reading everything fails on the picture's checksum, while
    // reading the first page does not come across it. The view below can therefore fail only in
    // its second step.
    ASSERT_THROW(readDocx(docx), OfficeReadError);
    ASSERT_NO_THROW(DocxReader(docx).readFirstPage());
    auto& damaged = place(new DocxDocumentView(ref(), std::make_shared<const Bytes>(bytesOf(docx))));
    ASSERT_TRUE(pumpUntil([&] { return !damaged.parsing() && !damaged.readingRest(); }));
    EXPECT_TRUE(damaged.failed());
    EXPECT_EQ(text("docx_document_failed"), "This document could not be rendered.");
    // The first page had been read successfully, yet it is taken away again and the failure stands
    // in its place.
    EXPECT_FALSE(find("docx_page_column"));
    EXPECT_TRUE(log_.mentions("Failed to render DOCX document: "));
}

// Touchpad scrolling as the display reports it over widget: smooth deltas 10 ms apart, then the
// event that says the fingers lifted, which starts the glide.
void touchpadFling(Gtk::Widget& widget, double dy, int steps) {
    // GDK needs a window and a device on an event to route it, so both are taken from the widget's
    // own display.
    GdkWindow* window = gtk_widget_get_window(widget.gobj());
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
    const guint32 start = static_cast<guint32>(g_get_monotonic_time() / 1000);
    // Sends steps + 1 events, the last with no delta and marked as the stop. With 6 steps there
    // are deltas at 0 to 50 ms and the stop at 60 ms; the spacing is what gives the glide its
    // speed.
    for (int i = 0; i <= steps; ++i) {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        // The event owns a reference to its window and drops it when freed, so one is taken for it
        // here.
        event->scroll.window = GDK_WINDOW(g_object_ref(window));
        event->scroll.time = start + 10 * static_cast<guint32>(i);
        event->scroll.x = widget.get_allocated_width() / 2.0;
        event->scroll.y = widget.get_allocated_height() / 2.0;
        event->scroll.direction = GDK_SCROLL_SMOOTH;
        event->scroll.delta_y = i < steps ? dy : 0;
        event->scroll.is_stop = i == steps;
        gdk_event_set_device(event, pointer);
        gtk_main_do_event(event);
        gdk_event_free(event);
        testing_support::pumpUntilIdle();
    }
}

// The page column scrolls itself, with no scrolled window around it: the wheel, the touchpad and
// its glide once the fingers lift, the scroll bar and the keys all move the pages, and the pages
// they bring into view are made.
TEST_F(OfficeViews, DocxPagesScrollByWheelTouchpadScrollBarAndKeys) {
    auto& view = place(new DocxDocumentView(
        ref(), std::make_shared<const Bytes>(bytesOf(testing_support::sampleDocx(100)))));
    ASSERT_TRUE(pumpUntil([&] { return !view.parsing(); }));
    Gtk::Widget* column = find("docx_page_column");
    ASSERT_TRUE(column);
    // The column itself takes the input and holds the adjustments, so nothing around it helps with
    // the scrolling checked below.
    EXPECT_EQ(column->get_parent(), &view) << "no scrolled window or viewport around the pages";
    const auto vertical = view.verticalScroll();
    const auto horizontal = view.horizontalScroll();
    ASSERT_TRUE(pumpUntil([&] { return !view.readingRest() && vertical->get_upper() > 10 * 1056; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(vertical->get_page_size(), column->get_allocated_height());
    EXPECT_GE(vertical->get_upper(), view.pageTop(99) + 1056);
    // The page needs 816 + 32 = 848 pixels. A wider column sets the range to its own width, and
    // then there is nothing to scroll sideways.
    EXPECT_EQ(horizontal->get_upper(), std::max(816 + 2 * 16, column->get_allocated_width()));
    // Where a page shows in the scrolled window: its top in the column less the scroll.
    const auto shownTop = [&](std::size_t page) {
        int x = 0, y = 0;
        view.pageFlow(page)->get_parent()->translate_coordinates(*column, 0, 0, x, y);
        return y;
    };
    // The rule for each page that is made: it shows at its top in the document less the scroll,
    // cut to a whole pixel.
    const auto followsTheScroll = [&](std::size_t page) {
        return shownTop(page) == view.pageTop(page) - static_cast<int>(vertical->get_value());
    };
    EXPECT_TRUE(followsTheScroll(0));

    auto input = testing_support::InputDriver::of(*column);
    // The wheel or touchpad over a page.
    input.scroll(input.at(*column, 400, 300), 0, 3);
    const double wheeled = vertical->get_value();
    EXPECT_GT(wheeled, 0);
    EXPECT_TRUE(followsTheScroll(0)) << shownTop(0);

    // The scroll bar moves the same adjustment: a jump makes the pages it lands on.
    ASSERT_TRUE(pumpUntil([&] { return view.verticalBar() != nullptr; })) << "made after the first frame";
    auto* bar = view.verticalBar();
    EXPECT_TRUE(bar->get_child_visible());
    auto* across = find("docx_page_column_hbar");
    ASSERT_TRUE(across);
    EXPECT_FALSE(across->get_child_visible()) << "the page fits the width: nothing to scroll sideways";
    // The bar and the view share one adjustment object, so there is no second value to keep in
    // step.
    EXPECT_EQ(bar->get_adjustment(), vertical);
    bar->get_adjustment()->set_value(view.pageTop(30) + 10);
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(view.pageBuilt(30));
    // Made in this turn, it is placed by the frame's layout.
    EXPECT_TRUE(pumpUntil([&] { return followsTheScroll(30); }));
    // The jump went 10 pixels past the page's top, so that top lies at or above the view's edge
    // while its lower end is still inside.
    EXPECT_LE(shownTop(30), 0);
    EXPECT_GT(shownTop(30) + view.pageFlow(30)->get_parent()->get_allocated_height(), 0) << "page 31 is in view";

    // Keys, from the page that has the focus: a page down, then End to the last page.
    view.pageFlow(30)->grab_focus();
    const double before = vertical->get_value();
    input.key(GDK_KEY_Page_Down);
    // The view glides there.
    EXPECT_TRUE(pumpUntil([&] { return std::abs(vertical->get_value() - before - vertical->get_page_increment()) < 1; }));
    input.key(GDK_KEY_End);
    const double end = vertical->get_upper() - vertical->get_page_size();
    EXPECT_TRUE(pumpUntil([&] { return vertical->get_value() == end; }));
    ASSERT_TRUE(view.pageBuilt(99));
    EXPECT_TRUE(pumpUntil([&] { return followsTheScroll(99); }));

    // The touchpad's glide, back up from the end: the pages go on moving after the last delta,
    // and follow the scroll all the way.
    touchpadFling(*column, -4, 6);
    // Read right after the fingers lift. The deltas have already moved the view up from the end,
    // so movement from here on comes from the glide alone.
    const double lifted = vertical->get_value();
    EXPECT_LT(lifted, end);
    EXPECT_TRUE(pumpUntil([&] { return vertical->get_value() < lifted - 1; }, std::chrono::seconds(5)))
        << "no glide after " << lifted;
    EXPECT_TRUE(followsTheScroll(99));
}

// In a view narrower than the page the page is cut at the view's edge, also when the frame is drawn
// into a picture, where no window clips it: nothing of it lands on what stands beside the view.
TEST_F(OfficeViews, APageWiderThanTheViewIsCutAtItsEdge) {
    Gtk::OffscreenWindow window;
    window.set_default_size(400, 600);
    auto* view = Gtk::manage(new DocxDocumentView(
        ref(), std::make_shared<const Bytes>(bytesOf(testing_support::sampleDocx(1)))));
    window.add(*view);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return !view->parsing() && view->verticalBar() != nullptr; }));
    testing_support::pumpUntilIdle();
    auto* column = findByName(*view, "docx_page_column");
    ASSERT_TRUE(column);
    ASSERT_EQ(column->get_allocated_width(), 400);
    ASSERT_GT(view->horizontalScroll()->get_upper(), 800) << "the page is wider than the view";
    // The surface is 900 wide and the view 400, so anything drawn past the view's edge would land
    // on it and be seen.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 600);
    cairo_t* cr = cairo_create(surface);
    // The layout a frame runs before it draws.
    gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
    // Draws straight into the test's own surface, where no window sets a clip; the column has to
    // clip for itself.
    gtk_widget_draw(column->gobj(), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto alpha = [&](int x, int y) {
        // On a little-endian machine the fourth byte of an ARGB32 pixel is its alpha. The surface
        // starts out transparent, so 0 means nothing was painted there.
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return row[4 * x + 3];
    };
    EXPECT_EQ(alpha(100, 100), 255) << "the paper inside the view";
    // Without the cut this point would be paper, since the page runs from 16 to 832.
    EXPECT_EQ(alpha(600, 100), 0) << "nothing past the view's edge";
    cairo_surface_destroy(surface);
}

// The page's text is selected with the pointer across its paragraphs and
// copied with Ctrl+C; a selection in another run of text clears the first.
TEST_F(OfficeViews, DocxTextIsSelectedAndCopied) {
    auto paragraph = [](const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; };
    // Two paragraphs and a table on the first page, and a paragraph that starts a new one, so the
    // selection can be tried within a flow, into a cell and across pages.
    const std::string body = paragraph("Partitions in metal stud") + paragraph("Ceilings in plasterboard") +
                             "<w:tbl><w:tr><w:tc>" + paragraph("Cell") + "</w:tc></w:tr></w:tbl>" +
                             "<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>Skirtings in softwood</w:t></w:r></w:p>";
    Gtk::Window window;
    window.set_default_size(1000, 700);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window.add(*box);
    auto* view = Gtk::manage(new DocxDocumentView(ref(), std::make_shared<const Bytes>(bytesOf(office_testing::docxOf(body)))));
    box->pack_start(*view, true, true);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return !view->parsing(); }));
    // The short first page leaves the second in view, so it is made too.
    ASSERT_TRUE(pumpUntil([&] { return static_cast<bool>(findPageText(*box, "Skirtings in softwood")); }));
    auto first = findPageText(*box, "Partitions in metal stud");
    auto other = findPageText(*box, "Skirtings in softwood");
    ASSERT_TRUE(first && other);
    ASSERT_EQ(first.flow, findPageText(*box, "Cell").flow) << "a table's cells are in the page's flow";
    ASSERT_NE(first.flow, other.flow) << "the next page is a flow of its own";
    // A screen reader reads the page's text, its cells' among it, as it read the paragraphs' labels.
    EXPECT_EQ(first.flow->get_accessible()->get_name(), "Partitions in metal stud\nCeilings in plasterboard\nCell");
    // Pointer input needs a mapped widget with a real size, as the positions below are worked out
    // from it.
    ASSERT_TRUE(pumpUntil([&] { return first.flow->get_mapped() && first.flow->get_allocated_width() > 1; }));
    testing_support::pumpUntilIdle();
    auto input = testing_support::InputDriver::of(*first.flow);
    ParagraphFlow& flow = *first.flow;
    // Taken once, after the layout has settled; the drags aim at the middle of a block's height
    // and one pixel inside its edge.
    const auto a = flow.blockArea(0), b = flow.blockArea(1);

    // A drag from the first paragraph's start into the second's.
    input.drag(input.at(flow, a.get_x() + 1, a.get_y() + a.get_height() / 2.0),
               input.at(flow, b.get_x() + b.get_width() - 1, b.get_y() + b.get_height() / 2.0));
    EXPECT_EQ(flow.selectedText(), "Partitions in metal stud\nCeilings in plasterboard");
    // The drag also gives the flow the focus, and without that the key press below would go
    // elsewhere.
    EXPECT_TRUE(flow.has_focus());
    input.key(GDK_KEY_c, Gdk::CONTROL_MASK);
    EXPECT_TRUE(pumpUntil([&] {
        return Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->wait_for_text() ==
               "Partitions in metal stud\nCeilings in plasterboard";
    }));

    // A drag from the page's text into the table's cell takes them in reading order.
    const auto cell = flow.blockArea(2);
    input.drag(input.at(flow, a.get_x() + 1, a.get_y() + a.get_height() / 2.0),
               input.at(flow, cell.get_x() + cell.get_width() - 1, cell.get_y() + cell.get_height() / 2.0));
    EXPECT_EQ(flow.selectedText(), "Partitions in metal stud\nCeilings in plasterboard\nCell");

    // A click starts afresh: nothing selected.
    input.click(input.at(flow, a.get_x() + 1, a.get_y() + a.get_height() / 2.0));
    // A click leaves an empty selection, which hasSelection() does not count as one.
    EXPECT_FALSE(flow.hasSelection());

    // Ctrl+A takes the whole page; a selection on the next page clears this one.
    input.key(GDK_KEY_a, Gdk::CONTROL_MASK);
    EXPECT_EQ(flow.selectedText(), "Partitions in metal stud\nCeilings in plasterboard\nCell");
    const auto c = other.flow->blockArea(0);
    input.drag(input.at(*other.flow, c.get_x() + 1, c.get_y() + c.get_height() / 2.0),
               input.at(*other.flow, c.get_x() + c.get_width() - 1, c.get_y() + c.get_height() / 2.0));
    EXPECT_EQ(other.flow->selectedText(), "Skirtings in softwood");
    // The two pages are separate flows, so the second has to make the first give up its selection;
    // otherwise two would be lit and it would be unclear what a copy takes.
    EXPECT_FALSE(flow.hasSelection());
    // This view was not set up through place(), so the test removes and deletes it itself while
    // the window around it still exists, then lets queued work finish.
    box->remove(*view);
    delete view;
    testing_support::pumpUntilIdle();
}

// A page's pictures are decoded off the main loop into places kept from their headers' sizes, so
// nothing on the page moves when they arrive; one that does not decode gives its place back.
TEST_F(OfficeViews, DocxPicturesArriveInThePlacesKeptForThem) {
    auto paragraph = [](const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; };
    auto picture = [](const char* id) {
        return std::string("<w:p><w:r><w:drawing><a:blip r:embed=\"") + id + "\"/></w:drawing></w:r></w:p>";
    };
    auto relation = [](const char* id, const char* target) {
        return std::string("<Relationship Id=\"") + id + "\" Target=\"" + target + "\" Type=\"image\"/>";
    };
    // A PNG whose header says 50 x 40 and whose pixels are damaged.
    std::string broken = testing_support::solidPicture(50, 40, "png", 0x00ff00ff);
    // A PNG's signature and header chunk take its first 33 bytes, so the size can still be read
    // and everything from byte 40 on is ruined.
    for (std::size_t i = 40; i < broken.size(); ++i) broken[i] = '\x5a';
    const std::string body = paragraph("Above") + picture("rIdA") + paragraph("Between") + picture("rIdB") +
                             paragraph("Wide") + picture("rIdC") + paragraph("Below") +
                             "<w:tbl><w:tr><w:tc>" + picture("rIdD") + "</w:tc></w:tr></w:tbl>";
    const std::string docx = office_testing::docxOf(
        body,
        {{"word/media/a.png", testing_support::solidPicture(240, 120, "png", 0x4f7cacff)},
         {"word/media/b.png", broken},
         {"word/media/c.jpg", testing_support::solidPicture(1000, 200, "jpeg", 0xc04020ff)},
         {"word/media/d.png", testing_support::solidPicture(30, 20, "png", 0x208040ff)}},
        relation("rIdA", "media/a.png") + relation("rIdB", "media/b.png") + relation("rIdC", "media/c.jpg") +
            relation("rIdD", "media/d.png"));
    auto& view = place(new DocxDocumentView(ref(), std::make_shared<const Bytes>(bytesOf(docx))));
    ASSERT_TRUE(pumpUntil([&] { return !view.parsing() && view.pageFlow(0); }));
    ParagraphFlow& flow = *view.pageFlow(0);
    // Pictures are numbered in document order, the table's as well: 0 is sound, 1 damaged, 2 too
    // wide and 3 in the cell.
    ASSERT_EQ(flow.pictureCount(), 4u);
    const auto top = [&](const std::string& text) {
        auto found = findPageText(flow, text);
        return found ? flow.blockArea(found.block).get_y() : -1;
    };
    // While the pixels are still on their way, the places are kept from the headers alone: the wide
    // picture narrowed to the page's text.
    const struct {
        int width, height;
    } kept[] = {{240, 120}, {50, 40}, {672, 134}, {30, 20}};
    // Left at -1 when the decoding is over before it could be looked at; the comparisons of before
    // and after are then skipped.
    int between = -1, wide = -1;
    if (view.pictureDecodesRunning() > 0) {
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_FALSE(flow.pictureShown(i));
            EXPECT_EQ(flow.pictureArea(i).get_width(), kept[i].width) << i;
            EXPECT_EQ(flow.pictureArea(i).get_height(), kept[i].height) << i;
        }
        between = top("Between");
        wide = top("Wide");
    }

    ASSERT_TRUE(pumpUntil([&] { return view.pictureDecodesRunning() == 0; }));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(flow.pictureShown(0));
    EXPECT_TRUE(flow.pictureShown(2));
    EXPECT_TRUE(flow.pictureShown(3)) << "a picture in a table's cell";
    EXPECT_FALSE(flow.pictureShown(1));
    for (std::size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(flow.pictureArea(i).get_width(), kept[i].width) << i;
        EXPECT_EQ(flow.pictureArea(i).get_height(), kept[i].height) << i;
    }
    // The text under a shown picture stands where its kept place put it; the damaged picture's place
    // closes, so the text after it rises by the place and one gap.
    EXPECT_EQ(top("Between"), flow.pictureArea(0).get_y() + 120 + ParagraphFlow::kBlockGap);
    // A place that will not be filled shrinks to no height, and the gap that went with it goes
    // too.
    EXPECT_EQ(flow.pictureArea(1).get_height(), 0);
    EXPECT_EQ(top("Wide"), flow.pictureArea(1).get_y() + ParagraphFlow::kBlockGap)
        << "no gap is kept for a place that closed";
    if (between >= 0) {
        EXPECT_EQ(top("Between"), between) << "nothing above the damaged picture moved";
        // The text rises by the place's 40 and one gap of 8, 48 pixels in all.
        EXPECT_EQ(top("Wide"), wide - 40 - ParagraphFlow::kBlockGap);
    }

    // The picture's pixels are painted in its place.
    testing_support::letFramesPass(flow);
    const int width = flow.get_allocated_width(), height = flow.get_allocated_height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(flow.gobj()), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Takes the pixel in the middle of the place. An ARGB32 pixel is one number in the machine's
    // own byte order, so reading it whole and masking off the alpha gives the colour directly.
    const auto pixel = [&](const Gdk::Rectangle& area) {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int x = area.get_x() + area.get_width() / 2, y = area.get_y() + area.get_height() / 2;
        return *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4) &
               0xFFFFFF;
    };
    EXPECT_EQ(pixel(flow.pictureArea(0)), 0x4f7cacu);
    EXPECT_EQ(pixel(flow.pictureArea(3)), 0x208040u);
    cairo_surface_destroy(surface);
}

// A picture that arrives after its page was painted is painted whole in the next frames.
TEST_F(OfficeViews, APictureArrivingAfterThePagePaintedIsPaintedWhole) {
    Gtk::OffscreenWindow window;
    window.set_size_request(900, 700);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* flow = Gtk::manage(new ParagraphFlow(672, 0xFFB4D5FE, nullptr));
    flow->set_margin_start(72);
    flow->set_margin_top(72);
    // The text is Pango markup, with its colour given in it, so plain text with special characters
    // would have to be escaped first.
    flow->addBlock("<span foreground=\"#1f1f1f\">Above the picture</span>", 0, 0, "docx_paragraph");
    const std::size_t picture = flow->addPicture(240, 120);
    page->pack_start(*flow, false, false);
    scroller->add(*page);
    window.add(*scroller);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return flow->get_mapped() && flow->get_allocated_width() > 1; }));
    // Reads a point 4 pixels inside the picture's far corner, moved from the flow's coordinates to
    // the window's. A picture painted only in part from its top left would miss it.
    const auto at = [&](const std::vector<guint8>& pixels) {
        int x = 0, y = 0;
        const auto area = flow->pictureArea(picture);
        flow->translate_coordinates(window, area.get_x() + area.get_width() - 4, area.get_y() + area.get_height() - 4, x, y);
        const std::size_t width = window.get_allocated_width(), height = window.get_allocated_height();
        // The bytes per pixel are worked out from the array's size, so three and four both work;
        // the 1 guards the division when the window has no size yet.
        const std::size_t channels = pixels.size() / std::max<std::size_t>(1, width * height);
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * channels;
        // A place outside the pixels gives -1, which equals no colour.
        return pixels.size() > i + 2 ? (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2] : -1;
    };
    // The place is kept and already painted once, but it does not have the picture's colour yet.
    EXPECT_NE(at(testing_support::offscreenPixels(window)), 0x4f7cac);
    GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 240, 120);
    gdk_pixbuf_fill(pixels, 0x4f7cacff);
    flow->setPicture(picture, pixels);
    // The test gives up its reference at once, so from here the picture lives on what the flow
    // holds.
    g_object_unref(pixels);
    EXPECT_EQ(at(testing_support::offscreenPixels(window)), 0x4f7cac) << "the picture's far corner";
}

TEST_F(OfficeViews, SpreadsheetSheetsPickerAndSelection) {
    const std::string three = office_testing::xlsxOf({{"A", office_testing::sheetXml("<row><c t=\"inlineStr\"><is><t>a</t></is></c></row>")},
                                                      {"B", office_testing::sheetXml("<row><c><v>1</v></c></row>")},
                                                      {"C", office_testing::sheetXml("<row><c><v>2</v></c></row>")}});
    // The starting sheet is held to the range: 5 of three sheets gives index 2 and -1 gives 0. The
    // picker needs both the setting and more than one sheet, so a CSV never shows it.
    const struct {
        const char* what;
        std::string bytes;
        SupportedFileType type;
        bool picker;
        int initial;
        std::vector<std::string> names;
        int selected;
        bool pickerShown;
    } cases[] = {
        {"CSV", "a,b\n1,2\n", SupportedFileType::csv, true, 0, {"Sheet 1"}, 0, false},
        {"two sheets, picker on", office_testing::xlsxOf({{"One", office_testing::sheetXml("<row><c><v>1</v></c></row>")},
                                                          {"Two", office_testing::sheetXml("")}}),
         SupportedFileType::xlsx, true, 0, {"One", "Two"}, 0, true},
        {"two sheets, picker off", office_testing::xlsxOf({{"One", office_testing::sheetXml("<row><c><v>1</v></c></row>")},
                                                           {"Two", office_testing::sheetXml("")}}),
         SupportedFileType::xlsx, false, 0, {"One", "Two"}, 0, false},
        {"initial sheet past the last", three, SupportedFileType::xlsx, true, 5, {"A", "B", "C"}, 2, true},
        {"negative initial sheet", three, SupportedFileType::xlsx, true, -1, {"A", "B", "C"}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> events;
        SpreadsheetPreviewInputs in;
        in.loadBytes = [bytes = c.bytes] { return engine::makeReadyFuture(bytesOf(bytes)); };
        in.fileType = c.type;
        in.fileName = "book";
        in.initialSheet = c.initial;
        in.showSheetPicker = c.picker;
        // Both callbacks write to one list, so the comparison below also checks their order: the
        // names come before the first selection, and each is reported once.
        in.onSheetsLoaded = [&](const std::vector<std::string>& names) {
            std::string all = "names";
            for (const auto& n : names) all += " " + n;
            events.push_back(all);
        };
        in.onSheetChanged = [&](int index) { events.push_back("sheet " + std::to_string(index)); };
        auto& preview = place(new SpreadsheetPreview(ref(), in));
        ASSERT_TRUE(pumpUntil([&] { return !preview.loading(); }));
        std::string names = "names";
        for (const auto& n : c.names) names += " " + n;
        EXPECT_EQ(events, (std::vector<std::string>{names, "sheet " + std::to_string(c.selected)}));
        EXPECT_EQ(preview.selectedSheet(), c.selected);
        EXPECT_EQ(find("spreadsheet_sheet_picker") != nullptr, c.pickerShown);
        // Out of range and the current sheet are ignored.
        events.clear();
        // The number of sheets is one past the last index. These three calls must neither change
        // the sheet nor call back.
        preview.selectSheet(static_cast<int>(c.names.size()));
        preview.selectSheet(-1);
        preview.selectSheet(c.selected);
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(OfficeViews, SpreadsheetProgressFailureAndRetry) {
    // The total reported during the load wins over the expected size: 4000 over 2000000. With no
    // total, or an expected size of 0, the text has no second number and a spinner stands in for
    // the ring.
    const struct {
        std::optional<std::int64_t> expected;
        std::optional<std::int64_t> reported;
        const char* text;
        bool determinate;
    } cases[] = {
        {2'000'000, std::nullopt, "Loading spreadsheet: 1000 / 2000000 bytes", true},
        {2'000'000, 4000, "Loading spreadsheet: 1000 / 4000 bytes", true},
        {std::nullopt, std::nullopt, "Loading spreadsheet: 1000 bytes", false},
        {0, std::nullopt, "Loading spreadsheet: 1000 bytes", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Shared because the loader keeps it too; a retry after the loop can then still use it
        // when this variable is gone.
        auto held = std::make_shared<HeldBytes>();
        SpreadsheetPreviewInputs in;
        // Both loaders are given. The wait below succeeds only if the one with progress is used.
        in.loadBytes = [] { return engine::makeReadyFuture(Bytes()); };
        in.loadBytesWithProgress = [held](S3ProgressCallback progress) {
            held->progress = std::move(progress);
            // A completer finishes once, so each load gets a new one; the old one has already
            // ended in an error when "Retry" asks again.
            held->completer = engine::Completer<Bytes>();
            return held->completer.future();
        };
        in.expectedSize = c.expected;
        in.fileType = SupportedFileType::csv;
        auto& preview = place(new SpreadsheetPreview(ref(), in));
        ASSERT_TRUE(pumpUntil([&] { return static_cast<bool>(held->progress); }));
        held->progress(1000, c.reported);
        EXPECT_EQ(text("spreadsheet_loading_text"), c.text);
        EXPECT_EQ(preview.progressDeterminate(), c.determinate);
        EXPECT_EQ(find("spreadsheet_progress_ring") != nullptr, c.determinate);
        EXPECT_EQ(find("spreadsheet_progress_spinner") != nullptr, !c.determinate);
        // The loader's own text ends up behind the fixed part of the message shown to the user.
        held->completer.completeError(std::make_exception_ptr(std::runtime_error("storage down")));
        ASSERT_TRUE(pumpUntil([&] { return !preview.loading(); }));
        EXPECT_EQ(text("spreadsheet_error"), "Failed to load spreadsheet: storage down");
    }
    // "Retry" loads again and shows the sheet.
    auto* retry = dynamic_cast<Gtk::Button*>(find("spreadsheet_retry"));
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->get_style_context()->has_class("suggested-action"));
    // The last preview of the loop is still in the window, but its variable is gone, so it is
    // fetched from the fixture.
    auto& preview = *dynamic_cast<SpreadsheetPreview*>(shown_);
    const int loads = preview.loadCount();
    retry->clicked();
    // The load is counted within the click. Its completer is left open, so this checks that the
    // retry starts and not what it brings.
    EXPECT_EQ(preview.loadCount(), loads + 1);
}

TEST_F(OfficeViews, SpreadsheetTableRowsAndEmptySheets) {
    // Each call replaces the preview on show and returns once it has loaded, so a reference it
    // returned earlier ends with the next call.
    const auto load = [&](std::string bytes, SupportedFileType type) -> SpreadsheetPreview& {
        SpreadsheetPreviewInputs in;
        in.loadBytes = [bytes] { return engine::makeReadyFuture(bytesOf(bytes)); };
        in.fileType = type;
        auto& preview = place(new SpreadsheetPreview(ref(), in));
        EXPECT_TRUE(pumpUntil([&] { return !preview.loading(); }));
        return preview;
    };
    auto& padded = load("Name,Qty\r\na,b,c,d,\"a much longer cell that needs more room than the rest of them\"\r\n",
                        SupportedFileType::csv);
    ASSERT_TRUE(padded.grid());
    EXPECT_EQ(padded.grid()->stateManager().columns().size(), 5u) << "the longest row gives the columns";
    // Two rows in the file and two in the grid: the header is not taken out of the data.
    EXPECT_EQ(padded.grid()->stateManager().rows().size(), 2u) << "the first row is the header, in the table";
    const auto& widths = padded.tableLayout().columnWidths;
    ASSERT_EQ(widths.size(), 5u);
    // Widths follow the content between 80 and 300 pixels; past the upper limit a cell wraps, and
    // that sets the row height checked below.
    EXPECT_EQ(widths[2], 80) << "narrow cells take the least width";
    EXPECT_EQ(widths[4], 300) << "wide cells the most, wrapping";
    EXPECT_GT(padded.tableLayout().rowHeight, 16 + 20) << "rows high enough for a wrapped cell";

    // This deletes the padded preview, so neither it nor the widths taken from it may be used from
    // here on.
    load(office_testing::xlsxOf({{"Blank", office_testing::sheetXml("<row r=\"1\"/><row r=\"2\"/>")}}), SupportedFileType::xlsx);
    // The sheet has rows, so it is not empty, but with no columns there is no grid to make either.
    // The message belongs to a sheet without rows.
    EXPECT_FALSE(find("spreadsheet_grid"));
    EXPECT_FALSE(find("spreadsheet_empty")) << "rows without cells show nothing";
    load(office_testing::xlsxOf({{"None", office_testing::sheetXml("")}}), SupportedFileType::xlsx);
    EXPECT_EQ(text("spreadsheet_empty"), "This sheet is empty");
}

TEST_F(OfficeViews, SpreadsheetReloadsOnlyForAnotherFile) {
    // Holds the open loads by file name, so the test can finish them in the order it likes.
    std::map<std::string, std::shared_ptr<engine::Completer<Bytes>>> pending;
    const auto inputs = [&](std::string name, int initial) {
        SpreadsheetPreviewInputs in;
        // The map is taken by reference so the test sees the completer, and the name by value
        // because the loader is called after this function has returned.
        in.loadBytes = [&pending, name] {
            auto completer = std::make_shared<engine::Completer<Bytes>>();
            pending[name] = completer;
            return completer->future();
        };
        in.fileType = SupportedFileType::csv;
        in.fileName = name;
        in.recordId = "rec-" + name;
        in.initialSheet = initial;
        return in;
    };
    auto& preview = place(new SpreadsheetPreview(ref(), inputs("first", 0)));
    ASSERT_TRUE(pumpUntil([&] { return pending.count("first") != 0; }));
    // Another file while the first still loads: the first's bytes are never shown.
    preview.setInputs(inputs("second", 0));
    ASSERT_TRUE(pumpUntil([&] { return pending.count("second") != 0; }));
    // The old load finishes after the file was changed. Its result has to be recognised as out of
    // date, or it would end the loading and show the wrong file.
    pending["first"]->complete(bytesOf("from the first\n"));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(preview.loading());
    pending["second"]->complete(bytesOf("from the second\n"));
    ASSERT_TRUE(pumpUntil([&] { return !preview.loading(); }));
    ASSERT_TRUE(preview.workbook());
    EXPECT_EQ(preview.workbook()->sheets[0].cell(0, 0), "from the second");
    // A new initial sheet alone changes nothing.
    const int loads = preview.loadCount();
    // The loader is a new object here, yet the name, the record and the type are the same, and
    // those decide whether this is another file.
    preview.setInputs(inputs("second", 3));
    EXPECT_EQ(preview.loadCount(), loads);
    EXPECT_EQ(preview.selectedSheet(), 0);
}

}  // namespace
