// The document view under Xvfb: loads that render or fail, the error view,
// data updates in place, the event filter, and what stays unchanged.

#include "remote_ui_test_library.h"
#include "testing/loop.h"
#include "testing/remote_ui_compiler.h"
#include "testing/widgets.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"
#include "vondi_common/remote_ui/remote_ui_limits.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vondi;
using testing_support::findByName;
using testing_support::pumpUntil;
using H = RemoteUiHostValue;

// Title, a scrolled list of rows, a folded list of items and an open button.
const char* const kPageDocument = R"({"imports": ["quillory"], "components": {
  "root": {"$": "widget", "name": "Column", "args": {"children": [
    {"$": "widget", "name": "Text", "args": {"name": "title", "text": {"$": "data", "path": ["page", "title"]}}},
    {"$": "widget", "name": "Text", "args": {"name": "note", "text": {"$": "data", "path": ["note"]}}},
    {"$": "widget", "name": "Scroll", "args": {"name": "scroll", "children": [{"$": "loop",
      "over": {"$": "data", "path": ["page", "rows"]},
      "body": {"$": "widget", "name": "Text", "args": {"text": {"$": "item"}}}}]}},
    {"$": "widget", "name": "Folded", "args": {"name": "folded", "items": [{"$": "loop",
      "over": {"$": "data", "path": ["page", "items"]},
      "body": {"$": "widget", "name": "Text", "args": {"text": {"$": "item"}}}}]}},
    {"$": "widget", "name": "Button", "args": {"name": "open", "itemId": {"$": "data", "path": ["page", "id"]},
      "onOpen": {"$": "event", "name": "openItem", "args": {"itemId": "declared", "from": "document"}}}},
    {"$": "widget", "name": "Button", "args": {"name": "other",
      "onOpen": {"$": "event", "name": "undeclared", "args": {}}}}]}}}})";

// Builds two top-level entries in a fixed order, "page" at index 0 and "note" at index 1. The
// update test takes index 0 to get a snapshot without the note, so the order matters. Each call
// returns a new pointer, even for equal arguments.
RemoteUiHostDataPtr pageData(const std::string& title, const std::string& id, int rows = 30) {
    H::List rowList;
    for (int i = 0; i < rows; ++i) rowList.push_back(H("row " + std::to_string(i)));
    return std::make_shared<const RemoteUiHostData>(RemoteUiHostData{
        {"page", H::Map{{std::string("title"), H(title)}, {std::string("id"), H(id)}, {std::string("rows"), rowList},
                        {std::string("items"), H::List{"i1", "i2", "i3", "i4"}}}},
        {"note", H("kept note")}});
}

std::string labelText(Gtk::Widget& root, const char* name) {
    auto* label = dynamic_cast<Gtk::Label*>(findByName(root, name));
    return label ? std::string(label->get_text()) : "<none>";
}

class RemoteUiDocumentViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static makes registration run once per process, however many tests use the fixture.
        static const bool fonts = registerIconFonts(REMOTE_UI_TEST_FONTS_DIR);
        (void)fonts;
        container_ = std::make_shared<engine::ProviderContainer>();
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(600, 500);
        window_->add(scroll_);
    }
    // The main loop is drained after the window is gone but before scope_ is reset, so queued work
    // still finds the scope whose ref the view was given.
    void TearDown() override {
        window_->hide();
        window_.reset();
        testing_support::pumpUntilIdle();
        scope_.reset();
    }

    // Null data becomes an empty snapshot, so the view gets a real pointer from here. Each such
    // call allocates a new one, which means two calls with null never share a data pointer.
    RemoteUiDocumentViewInputs inputs(RemoteUiDocument document, RemoteUiHostDataPtr data) {
        RemoteUiDocumentViewInputs in;
        in.document = std::move(document);
        in.data = data ? std::move(data) : std::make_shared<const RemoteUiHostData>();
        // The default callback only records. Tests that install their own callback check that
        // events_ stays empty to show that this one was not called.
        in.onEvent = [this](const std::string& name, const RemoteUiMap& args) { events_.emplace_back(name, args); };
        in.localLibrary = remote_ui_test::testLibrary;
        return in;
    }
    // Gtk::manage leaves ownership with the container, so removing the old view from scroll_
    // releases it. A reference returned by an earlier call must not be used after the next one.
    RemoteUiDocumentView& show(RemoteUiDocumentViewInputs in) {
        if (view_) scroll_.remove();
        view_ = Gtk::manage(new RemoteUiDocumentView(scope_->ref(), std::move(in)));
        scroll_.add(*view_);
        window_->show_all();
        // GTK gives a widget a width of 1 before its first layout, so a width above 1 means that a
        // real size has been allocated.
        pumpUntil([&] { return window_->get_mapped() && view_->get_allocated_width() > 1; });
        testing_support::pumpUntilIdle();
        return *view_;
    }
    // Run after view.update, so that rebuilt widgets and their sizes are in place before a test
    // looks at them.
    void settle() {
        window_->queue_resize();
        testing_support::pumpUntilIdle();
    }

    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    Gtk::ScrolledWindow scroll_;
    // Not owned here. Whoever deletes the view directly must set this to null, or the next show
    // would try to remove a child that no longer exists.
    RemoteUiDocumentView* view_ = nullptr;
    std::vector<std::pair<std::string, RemoteUiMap>> events_;
};

// Both arguments are spliced in as raw JSON. A non-empty more must start with a comma, because it
// lands right after the root component: , "x": {...} adds a component x beside root.
std::string okLibrary(const std::string& more = "", const std::string& imports = R"(["quillory"])") {
    return R"({"imports": )" + imports +
           R"(, "components": {"root": {"$": "widget", "name": "Text", "args": {"name": "ok", "text": "ok"}})" + more +
           "}}";
}

// Gives the bare bytes, so a case can damage them before they are wrapped in a document.
std::vector<std::uint8_t> compiled(const std::string& json) { return testing_support::compileRemoteUiLibrary(json); }

// Every case gets a new view and is checked three ways: the view's own flag, the presence of the
// "ok" text and the presence of the error widget. A flag that disagrees with the widget tree
// therefore fails too.
TEST_F(RemoteUiDocumentViewTest, LibrariesThatDecodeRenderAndEveryOtherShowsTheErrorView) {
    // Builds ["k","k",...] with 33 steps, the comma being left out only for i = 0. The path goes
    // into component x, which root does not use, so the rejection cannot depend on root reaching
    // it.
    std::string path33 = "[";
    for (int i = 0; i < 33; ++i) path33 += std::string(i ? "," : "") + "\"k\"";
    path33 += "]";
    // The body is repeated for each element of the host list "n", so a case picks the amount of
    // work through its listLength and not through the size of the library.
    const auto loopOver = [](const char* body) {
        return std::string(R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Column",
            "args": {"children": [{"$": "loop", "over": {"$": "data", "path": ["n"]}, "body": )") +
               body + "}]}}}}";
    };
    // Takes the bytes by value, as the two helpers below do, so each case alters its own copy.
    const auto withTrailing = [](std::vector<std::uint8_t> b) {
        b.push_back(0);
        return b;
    };
    const auto truncated = [](std::vector<std::uint8_t> b) {
        b.pop_back();
        return b;
    };
    // Offset 0 is the first magic byte and offset 4 the version byte that follows the four magic
    // bytes. The length stays the same, so nothing but the patched byte can cause the rejection.
    const auto patched = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t value) {
        b[at] = value;
        return b;
    };
    // The defaults describe a failing case with an empty list, so rows give the last two fields
    // only where they differ.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int listLength = 0;
        bool renders = false;
    };
    // The two loop cases aim at different limits: 20,001 elements with a Text body make that many
    // widgets, while the body 0 makes none and leaves only the 100,001 visited elements to count.
    // The recursive case has R hold itself as a child, so it has no natural end.
    const std::vector<Case> cases = {
        {"a valid library", compiled(okLibrary()), 0, true},
        {"a wrong magic", patched(compiled(okLibrary()), 0, 'X')},
        {"version byte 2", patched(compiled(okLibrary()), 4, 2)},
        {"a trailing byte", withTrailing(compiled(okLibrary()))},
        {"a truncated value", truncated(compiled(okLibrary()))},
        {"magic and version alone", {0x51, 0x52, 0x55, 0x49, 0x01}},
        {"a top level that is a list", compiled(R"([{"imports": [], "components": {}}])")},
        {"a top level with an extra key", compiled(R"({"imports": [], "components": {}, "more": 1})")},
        {"a component name with -", compiled(okLibrary(R"(, "bad-name": {"$": "widget", "name": "Text"})"))},
        {"a widget naming an unknown component", compiled(okLibrary(R"(, "x": {"$": "widget", "name": "Nowhere"})"))},
        {"an import that is not registered", compiled(okLibrary("", R"(["quillory", "other"])"))},
        {"a 33-step path", compiled(okLibrary(R"(, "x": {"$": "data", "path": )" + path33 + "}"))},
        {"recursion deeper than 64",
         compiled(R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "R"},
             "R": {"$": "widget", "name": "Column", "args": {"children": [{"$": "widget", "name": "R"}]}}}})")},
        {"20,001 instances", compiled(loopOver(R"({"$": "widget", "name": "Text", "args": {"text": "t"}})")), 20001},
        {"a loop over 100,001 elements", compiled(loopOver("0")), 100001},
        {"a 9 MiB blob", compiled(okLibrary(R"(, "big": ")" + std::string(9u << 20, 'a') + "\""))},
        {"a text that is not UTF-8", [] {
             // "ok" made a lead byte followed by an ASCII letter.
             std::vector<std::uint8_t> b = compiled(okLibrary());
             // "ok" occurs twice, as the widget's name and as its text; the search changes the
             // first one found.
             const std::string ok = "ok";
             // 0xC3 needs a continuation byte from 0x80 to 0xBF after it, and "k" is 0x6B. The
             // text keeps its two bytes, so its stored size still fits.
             b[std::search(b.begin(), b.end(), ok.begin(), ok.end()) - b.begin()] = 0xC3;
             return b;
         }()},
        {"a typed list in the value", [] {
             // An empty text (type 7, size 0) made an empty uint8 list (type 8).
             std::vector<std::uint8_t> b = compiled(R"({"imports": [], "components": {"root": ""}})");
             // The root text is the last value written and ends in a type byte and a size byte, so
             // size() - 2 is the type. With size 0 in both forms, no other byte has to change.
             b[b.size() - 2] = 8;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        // Parentheses select the constructor that makes listLength copies of 1. For length 0 the
        // key "n" is still there, holding an empty list.
        H::List list(static_cast<std::size_t>(c.listLength), H(1));
        auto data = std::make_shared<const RemoteUiHostData>(RemoteUiHostData{{"n", std::move(list)}});
        RemoteUiDocumentView& view = show(inputs(testing_support::remoteUiDocumentForBytes(c.bytes, c.what), data));
        EXPECT_EQ(!view.showingError(), c.renders) << c.what;
        EXPECT_EQ(findByName(view, "ok") != nullptr, c.renders) << c.what;
        EXPECT_EQ(findByName(view, "remote_ui_document_error") != nullptr, !c.renders) << c.what;
    }
}

TEST_F(RemoteUiDocumentViewTest, AMismatchedDigestShowsTheErrorViewUntilAnotherDigestArrives) {
    RemoteUiDocument bad = testing_support::compileRemoteUiDocument(okLibrary());
    // A digest of the right length and alphabet that does not belong to the bytes. The bytes
    // themselves are valid, so only the comparison can fail.
    bad.compiledSHA256 = std::string(64, 'a');
    RemoteUiDocumentView& view = show(inputs(bad, nullptr));
    ASSERT_TRUE(view.showingError());
    Gtk::Widget* error = findByName(view, "remote_ui_document_error");
    ASSERT_TRUE(error);
    EXPECT_TRUE(testing_support::findLabelByText(*error, "This assessment document could not be rendered."));
    EXPECT_EQ(error->get_margin_start(), 20);
    EXPECT_EQ(error->get_margin_end(), 20);
    EXPECT_EQ(error->get_margin_top(), 20);
    EXPECT_EQ(error->get_margin_bottom(), 20);
    Gtk::Widget* icon = nullptr;
    for (Gtk::Widget* widget : testing_support::widgetTree(*error)) {
        // The icon is looked up by code point anywhere below the error widget, so its place in the
        // layout may change without breaking the test.
        if (docIconCodePoint(*widget) == 0xE193) icon = widget;
    }
    ASSERT_TRUE(icon);
    const Gdk::RGBA ink = icon->get_style_context()->get_color(icon->get_style_context()->get_state());
    const Argb expected = appThemeOf(view).colorScheme.error;
    // GTK holds channels as 0 to 1 and Argb packs red, green and blue in bits 16, 8 and 0.
    // Rounding matters: 179 is stored as about 0.702, and cutting off after the multiplication
    // could give 178.
    EXPECT_EQ(std::lround(ink.get_red() * 255), (expected >> 16) & 0xFF);
    EXPECT_EQ(std::lround(ink.get_green() * 255), (expected >> 8) & 0xFF);
    EXPECT_EQ(std::lround(ink.get_blue() * 255), expected & 0xFF);

    // The library is the same JSON as before; the digest is what differs, and that is enough for
    // the same view to load again and drop its error.
    view.update(inputs(testing_support::compileRemoteUiDocument(okLibrary()), nullptr));
    settle();
    EXPECT_FALSE(view.showingError());
    EXPECT_TRUE(findByName(view, "ok"));
    EXPECT_FALSE(findByName(view, "remote_ui_document_error"));
}

TEST_F(RemoteUiDocumentViewTest, ADataUpdateChangesTextsInPlaceAndKeepsOpenStateScrollAndMissingKeys) {
    const RemoteUiDocument document = testing_support::compileRemoteUiDocument(kPageDocument);
    RemoteUiDocumentView& view = show(inputs(document, pageData("First", "li-1")));
    ASSERT_FALSE(view.showingError());
    EXPECT_EQ(labelText(view, "title"), "First");
    // Widget addresses are kept from here on and compared after the update, because a rebuilt tree
    // could show the right texts and still have lost the user's state.
    Gtk::Widget* title = findByName(view, "title");
    auto* folded = dynamic_cast<DocFoldedList*>(findByName(view, "folded"));
    ASSERT_TRUE(folded && folded->toggle());
    // Being open is state of the widget alone. Nothing in the host data could restore it after a
    // rebuild.
    testing_support::click(*folded->toggle());
    ASSERT_TRUE(folded->expanded());
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(findByName(view, "scroll"));
    ASSERT_TRUE(scroll);
    // An adjustment clamps its value to the upper bound minus the page size, so the rows must have
    // been laid out before 150 can be set.
    ASSERT_TRUE(pumpUntil([&] { return scroll->get_vadjustment()->get_upper() > 200; }));
    scroll->get_vadjustment()->set_value(150);

    // The new data has no "note": its old value stays.
    auto next = std::make_shared<const RemoteUiHostData>(RemoteUiHostData{(*pageData("Second", "li-2"))[0]});
    // The same document goes in again, so its digest is unchanged and the update is one of data
    // only, which the load count of 1 confirms below.
    auto in = inputs(document, next);
    view.update(std::move(in));
    settle();
    EXPECT_EQ(labelText(view, "title"), "Second");
    EXPECT_EQ(findByName(view, "title"), title);
    EXPECT_EQ(labelText(view, "note"), "kept note");
    EXPECT_EQ(findByName(view, "folded"), folded);
    EXPECT_TRUE(folded->expanded());
    EXPECT_EQ(findByName(view, "scroll"), scroll);
    EXPECT_EQ(scroll->get_vadjustment()->get_value(), 150);
    EXPECT_EQ(view.loadCount(), 1);
}

TEST_F(RemoteUiDocumentViewTest, TheSameDataAndDigestChangeNothing) {
    const RemoteUiDocument document = testing_support::compileRemoteUiDocument(kPageDocument);
    const RemoteUiHostDataPtr data = pageData("First", "li-1");
    RemoteUiDocumentView& view = show(inputs(document, data));
    Gtk::Widget* title = findByName(view, "title");
    ASSERT_EQ(view.loadCount(), 1);
    ASSERT_EQ(view.renderCount(), 1);
    // Another envelope object with the same digest, the same data pointer.
    RemoteUiDocument again = testing_support::compileRemoteUiDocument(kPageDocument, {.events = {"openItem"}});
    // The allowed events are not part of the digest. This is checked first, since a differing
    // digest would itself be a reason to load again and would make the counts below meaningless.
    ASSERT_EQ(again.compiledSHA256, document.compiledSHA256);
    view.update(inputs(again, data));
    settle();
    EXPECT_EQ(view.loadCount(), 1);
    // An unchanged digest with the same data pointer must not even cause a render, so the count
    // stays at the 1 from the first show.
    EXPECT_EQ(view.renderCount(), 1);
    EXPECT_EQ(findByName(view, "title"), title);
}

TEST_F(RemoteUiDocumentViewTest, HostDataReachesTheDocumentSanitised) {
    const char* const document = R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Column",
      "args": {"children": [
        {"$": "widget", "name": "Text", "args": {"name": "e3", "text": {"$": "data", "path": ["e", "3"]}}},
        {"$": "widget", "name": "Text", "args": {"name": "d1", "text": {"$": "data", "path": ["b", "d", 1]}}},
        {"$": "widget", "name": "Text", "args": {"name": "c", "text": {"$": "data", "path": ["b", "c"]}}},
        {"$": "loop", "over": {"$": "data", "path": ["s"]},
         "body": {"$": "widget", "name": "Text", "args": {"text": {"$": "item"}}}}]}}}})";
    auto data = std::make_shared<const RemoteUiHostData>(RemoteUiHostData{
        {"a", nullptr},
        {"b", H::Map{{std::string("c"), nullptr}, {std::string("d"), H::List{1, nullptr, 2}}}},
        {"e", H::Map{{std::int64_t{3}, "x"}}},
        {"s", H::Set{{H("zeta"), H("alpha")}}}});
    RemoteUiDocumentView& view = show(inputs(testing_support::compileRemoteUiDocument(document), data));
    ASSERT_FALSE(view.showingError());
    // The host key is the integer 3, but the path step is the text "3": integer keys reach the
    // document as text.
    EXPECT_EQ(labelText(view, "e3"), "x");
    // The host list is 1, null, 2. Index 1 finds the 2, so the null was dropped and later elements
    // moved up; the text "2.0" shows that the integer arrived as a floating-point number.
    EXPECT_EQ(labelText(view, "d1"), "2.0");
    EXPECT_EQ(labelText(view, "c"), "");
    // Only the two texts from the loop are found as "Text", as they have no name argument; the
    // three named ones are not counted.
    auto texts = testing_support::findAllByName(view, "Text");
    ASSERT_EQ(texts.size(), 2u);
    // The set keeps the order in which the host listed it. Sorting would put "alpha" first.
    EXPECT_EQ(static_cast<Gtk::Label*>(texts[0])->get_text(), "zeta");
    EXPECT_EQ(static_cast<Gtk::Label*>(texts[1])->get_text(), "alpha");
}

TEST_F(RemoteUiDocumentViewTest, OnlyDeclaredEventsReachTheCurrentCallbackAsFreshMaps) {
    const RemoteUiDocument document =
        testing_support::compileRemoteUiDocument(kPageDocument, {.events = {"openItem"}});
    RemoteUiDocumentView& view = show(inputs(document, pageData("First", "li-1")));
    // This button's event is missing from the document's declared events, so it stops before the
    // callback.
    testing_support::click(view, "other");
    EXPECT_TRUE(events_.empty());

    std::vector<RemoteUiMap> later;
    // Only the item id and the callback change, so the click below shows whether the button uses
    // the current values or those from its first build.
    auto in = inputs(document, pageData("First", "li-9"));
    in.onEvent = [&](const std::string& name, const RemoteUiMap& args) {
        EXPECT_EQ(name, "openItem");
        later.push_back(args);
    };
    view.update(std::move(in));
    settle();
    testing_support::click(view, "open");
    EXPECT_TRUE(events_.empty());
    ASSERT_EQ(later.size(), 1u);
    // The document declares itemId as "declared", but the button's own id from the data replaces
    // it, while "from" passes through untouched.
    EXPECT_EQ(RemoteUiValue(later[0]), RemoteUiValue(RemoteUiMap{{"itemId", "li-9"}, {"from", "document"}}));

    // Without the declaration the same button reaches nobody.
    show(inputs(testing_support::compileRemoteUiDocument(kPageDocument), pageData("First", "li-1")));
    // The second show has replaced the first view, so the local reference is stale and view_ must
    // be used.
    testing_support::click(*view_, "open");
    EXPECT_TRUE(events_.empty());
}

TEST_F(RemoteUiDocumentViewTest, AHostMayRebuildTheViewFromInsideItsEventCallback) {
    const RemoteUiDocument first = testing_support::compileRemoteUiDocument(kPageDocument, {.events = {"openItem"}});
    const RemoteUiDocument second =
        testing_support::compileRemoteUiDocument(okLibrary(), {.events = {"openItem"}});
    // The callback's own state must outlive its call even when the rebuild replaces it.
    struct Sentinel {
        // The destructor raises the flag, which makes the end of the callback's captured state
        // visible to the test.
        explicit Sentinel(bool* flag) : gone(flag) {}
        ~Sentinel() { *gone = true; }
        bool* gone;
    };
    bool gone = false;
    bool aliveAfterRebuild = false;
    std::string nameAfterRebuild;
    auto in = inputs(first, pageData("First", "li-1"));
    // The sentinel is shared because the callback may be copied on its way into the view; the flag
    // then rises only when the last copy is gone.
    in.onEvent = [&, sentinel = std::make_shared<Sentinel>(&gone)](const std::string& name,
                                                                              const RemoteUiMap&) {
        // The update replaces the running callback with the recording one from inputs. If the view
        // kept no hold on the old one during the call, the sentinel would die here.
        view_->update(inputs(second, pageData("Second", "li-2")));
        aliveAfterRebuild = !gone && sentinel->gone == &gone;
        // The name is a reference into the caller's storage, so reading it after the rebuild
        // checks that this text outlived the old widgets.
        nameAfterRebuild = name;
    };
    // Moving the inputs leaves the test without a copy of the callback that could keep the
    // sentinel alive by itself.
    RemoteUiDocumentView& view = show(std::move(in));
    testing_support::click(view, "open");
    settle();
    EXPECT_TRUE(aliveAfterRebuild);
    EXPECT_EQ(nameAfterRebuild, "openItem");
    EXPECT_EQ(labelText(view, "ok"), "ok");
    EXPECT_FALSE(findByName(view, "open"));
}

TEST_F(RemoteUiDocumentViewTest, AHandlerWhoseArgumentsFailShowsTheErrorViewAndTheViewCanThenBeDeleted) {
    // The arguments loop over more elements than an evaluation may visit.
    const RemoteUiDocument document = testing_support::compileRemoteUiDocument(
        R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Button", "args": {"name": "open",
          "onOpen": {"$": "event", "name": "openItem", "args": {"all": {"$": "loop",
            "over": {"$": "data", "path": ["n"]}, "body": 0}}}}}}})",
        {.events = {"openItem"}});
    // Sized from the limit itself, one element over it, so the case stays just past the edge if
    // the constant changes.
    const auto data = std::make_shared<const RemoteUiHostData>(
        RemoteUiHostData{{"n", H::List(static_cast<std::size_t>(remote_ui::kMaxLoopElements + 1), H(1))}});
    RemoteUiDocumentView& view = show(inputs(document, data));
    // The first render succeeds although the arguments cannot be evaluated, which shows that they
    // are worked out on the click and not while building.
    ASSERT_FALSE(view.showingError());
    testing_support::click(view, "open");
    // The error view may appear after the click has returned, so the loop is run until it does.
    EXPECT_TRUE(pumpUntil([&] { return view.showingError(); }));
    EXPECT_TRUE(events_.empty());

    // Deleted from code (as destroyOnIdle does) while the error view is in it.
    delete view_;
    // Cleared so that no later show tries to remove the deleted view from scroll_.
    view_ = nullptr;
    // Runs whatever the view had queued before its deletion, so that work reaching back into it
    // would surface in this test.
    testing_support::pumpUntilIdle();
}

TEST_F(RemoteUiDocumentViewTest, AFailedLoadKeepsTheErrorViewThroughDataChanges) {
    RemoteUiDocument bad = testing_support::compileRemoteUiDocument(kPageDocument);
    bad.compiledSHA256 = std::string(64, '0');
    RemoteUiDocumentView& view = show(inputs(bad, pageData("First", "li-1")));
    ASSERT_TRUE(view.showingError());
    // The digest is the same wrong one, so new data alone is no reason to try again. The load
    // count of 1 shows that the failed attempt was counted and not repeated.
    view.update(inputs(bad, pageData("Second", "li-2")));
    settle();
    EXPECT_TRUE(view.showingError());
    EXPECT_FALSE(findByName(view, "title"));
    EXPECT_EQ(view.loadCount(), 1);
}

}  // namespace
