// The workbench's tab identity, its state queries and the stored layout:
// its exact text, and how a stored layout is repaired or rejected.
#include "app/models/tests/takeoff_workbench_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <unordered_set>

using namespace workbench_testing;

namespace {

// The literal list pins two things at once: the order of allTakeoffWorkTabKinds and the key text
// of each kind. The stored layout writes tabs by these same keys, so a renamed key would no longer
// be recognised in a layout saved earlier, and its tab would be dropped on reading.
TEST(TakeoffWorkTabTest, KeysReadBackAndKindsKeepTheirOrder) {
    std::vector<std::string> keys;
    for (auto kind : allTakeoffWorkTabKinds) keys.push_back(TakeoffWorkTab(kind).key());
    EXPECT_EQ(keys, (std::vector<std::string>{"files", "lineItems", "materialList", "labour", "measurements", "model",
                                              "takeoffSchedule", "review", "details", "guided", "todos", "pool",
                                              "summary"}));
    for (auto kind : allTakeoffWorkTabKinds) EXPECT_EQ(TakeoffWorkTab::fromKey(TakeoffWorkTab(kind).key()), kind);

    struct Case {
        std::string key;
        std::optional<TakeoffDocumentTab> tab;
    };
    // A document key is split at its first colon and the rest is taken whole as the id. So
    // "file:a:b::c" has the id "a:b::c" and "file::" has the id ":". An empty id, an unknown
    // source, a missing colon or a different letter case gives no tab.
    const std::vector<Case> cases{
        {"file:f1", fileTab("f1")},
        {"image:i1", imageTab("i1")},
        {"file:a:b::c", fileTab("a:b::c")},
        {"file::", fileTab(":")},
        {"file:", std::nullopt},
        {":x", std::nullopt},
        {"x", std::nullopt},
        {"pdf:1", std::nullopt},
        {"", std::nullopt},
        {"File:f1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TakeoffDocumentTab::fromKey(c.key), c.tab) << c.key;
        // Accepted keys must also write back to the identical text, since tabs, pages and history
        // entries are all stored by key.
        if (c.tab) EXPECT_EQ(c.tab->key(), c.key);
    }
    EXPECT_EQ(TakeoffWorkTab::fromKey("files"), TakeoffWorkTab(files));
    // An id may be spelled like a tool's key: the "file:" prefix alone keeps the document "files"
    // apart from the tool tab.
    EXPECT_EQ(TakeoffWorkTab::fromKey("file:files"), TakeoffWorkTab(fileTab("files")));
    EXPECT_EQ(TakeoffWorkTab::fromKey("Files"), std::nullopt);
}

TEST(TakeoffWorkTabTest, EqualityHashAndOrderFollowTheContent) {
    const TakeoffWorkTab a = fileTab("x");
    // Built from a separate string, so that equality and hash have to come out the same for equal
    // text, whichever string the id was made from.
    const TakeoffWorkTab sameAsA = fileTab(std::string("x"));
    const TakeoffWorkTab image = imageTab("x");
    EXPECT_EQ(a, sameAsA);
    EXPECT_NE(a, image) << "the source is part of the identity";
    EXPECT_NE(TakeoffWorkTab(files), TakeoffWorkTab(fileTab("files")));
    EXPECT_EQ(std::hash<TakeoffWorkTab>{}(a), std::hash<TakeoffWorkTab>{}(sameAsA));
    std::unordered_set<TakeoffWorkTab> set{a, sameAsA, image, files, files};
    // Five values go in and three remain: a and sameAsA are one tab, files is given twice, and the
    // image with the same id "x" counts on its own.
    EXPECT_EQ(set.size(), 3u);
    // Tool tabs sort before documents, and documents by id. This is not the order of the key
    // texts: there "file:a" would come before "files", because a colon sorts below the letter s.
    std::set<TakeoffWorkTab> ordered{fileTab("b"), lineItems, fileTab("a"), files};
    EXPECT_EQ(std::vector<TakeoffWorkTab>(ordered.begin(), ordered.end()),
              (std::vector<TakeoffWorkTab>{files, lineItems, fileTab("a"), fileTab("b")}));
    EXPECT_EQ((TakeoffNavigationEntry{a, 2}), (TakeoffNavigationEntry{sameAsA, 2}));
    EXPECT_NE((TakeoffNavigationEntry{a, 2}), (TakeoffNavigationEntry{a, 3}));
    // Zero bytes are the empty id: what value-initialised ids, tabs and entries hold.
    EXPECT_EQ(TakeoffDocumentId{}, TakeoffDocumentId(""));
    EXPECT_TRUE(TakeoffDocumentId{}.empty());
    EXPECT_EQ(TakeoffDocumentId{}.str(), "");
    EXPECT_EQ(TakeoffDocumentTab{}, (TakeoffDocumentTab{TakeoffDocumentSource::file, ""}));
    // A value-initialised document tab does have a key, but fromKey refuses "file:", so this tab
    // cannot make the round trip through its text.
    EXPECT_EQ(TakeoffDocumentTab{}.key(), "file:");
    EXPECT_EQ((TakeoffNavigationEntry{.tab = a}), (TakeoffNavigationEntry{a, 0}));
}

TEST(TakeoffTabSetTest, HoldsEachTabOnceAcrossSizes) {
    // Kinds and documents of ids made in turn, inserted forwards and backwards
    // (a document's bit window grows at either end).
    for (int count : {0, 1, 8, 9, 33, 200}) {
        // The first 13 tabs are the tool kinds and documents only fill what is left. Counts up to
        // 9 therefore hold tool tabs alone, 33 adds the documents d0 to d19, and 200 adds d0 to
        // d186.
        std::vector<TakeoffWorkTab> tabs;
        for (auto kind : allTakeoffWorkTabKinds) {
            if (static_cast<int>(tabs.size()) < count) tabs.push_back(kind);
        }
        for (int i = 0; static_cast<int>(tabs.size()) < count; ++i) {
            // Each third id, starting with d0, is an image and the others are files, so both
            // sources are mixed within one run of ids.
            tabs.push_back(i % 3 == 0 ? TakeoffWorkTab(imageTab("d" + std::to_string(i)))
                                      : TakeoffWorkTab(fileTab("d" + std::to_string(i))));
        }
        TakeoffTabSet set;
        for (const auto& tab : tabs) EXPECT_TRUE(set.insert(tab)) << count;
        // A repeated insert reports false and must leave size and order untouched, which the next
        // two checks rely on.
        for (const auto& tab : tabs) EXPECT_FALSE(set.insert(tab)) << count;
        EXPECT_EQ(set.size(), tabs.size());
        EXPECT_EQ(std::vector<TakeoffWorkTab>(set.begin(), set.end()), tabs) << "insertion order";
        // The loop runs to count although fewer documents were inserted, so it asks for held and
        // absent ids alike. With 33 tabs, d0 to d19 are held and d20 to d32 are not; with 9 tabs
        // no document is held at all.
        for (int i = 0; i < count; ++i) {
            // The same id read from another text is the same tab; the other source is not.
            const std::string id = "d" + std::to_string(i);
            const bool image = i % 3 == 0;
            const TakeoffDocumentTab same = image ? imageTab(std::string(id)) : fileTab(std::string(id));
            const TakeoffDocumentTab other = image ? fileTab(id) : imageTab(id);
            const bool held = std::find(tabs.begin(), tabs.end(), TakeoffWorkTab(same)) != tabs.end();
            EXPECT_EQ(set.count(same), held ? 1u : 0u) << count << " " << id;
            EXPECT_FALSE(set.contains(other)) << count << " " << id;
        }
        EXPECT_FALSE(set.contains(fileTab("absent")));
        const TakeoffTabSet copied(tabs.begin(), tabs.end());
        for (const auto& tab : tabs) EXPECT_TRUE(copied.contains(tab));
        EXPECT_EQ(copied.size(), tabs.size());
        // Only membership and size are checked here, as the iteration order follows the insertion
        // and would be reversed.
        const TakeoffTabSet backwards(tabs.rbegin(), tabs.rend());
        for (const auto& tab : tabs) EXPECT_TRUE(backwards.contains(tab)) << count << " " << tab.key();
        EXPECT_FALSE(backwards.contains(fileTab("absent")));
        EXPECT_EQ(backwards.size(), tabs.size());
    }
}

TEST(TakeoffDocumentPagesTest, PagesFollowTheDocumentsWhateverTheirTexts) {
    // Of the five entries, "lineItems" is a tool tab and "file:" has an empty id, so three
    // documents remain. The file and the image with the id "a" keep separate pages.
    const TakeoffDocumentPages pages{{"file:a", 3}, {"image:a", 4}, {"file:b", 1}, {"lineItems", 2}, {"file:", 9}};
    EXPECT_EQ(pages.size(), 3u) << "keys of no document are left out";
    ASSERT_TRUE(pages.find(fileTab(std::string("a"))));
    EXPECT_EQ(*pages.find(fileTab(std::string("a"))), 3);
    EXPECT_EQ(*pages.find(imageTab("a")), 4);
    EXPECT_EQ(pages.find(fileTab("c")), nullptr);
    EXPECT_EQ(pages.byKey(), (TakeoffDocumentPages::Map{{"file:a", 3}, {"file:b", 1}, {"image:a", 4}}));
    std::vector<std::pair<std::string, int>> ordered;
    // The order is that of the key bytes: "file:A" comes before "file:a" because capitals sort
    // lower, "file:a" before "file:a:" because a prefix sorts first, and files before images.
    for (const auto& entry : pages.with(fileTab("a:"), 0).with(fileTab("A"), 5).inKeyOrder()) {
        ordered.emplace_back(entry.document.key(), entry.page);
    }
    EXPECT_EQ(ordered, (std::vector<std::pair<std::string, int>>{
                           {"file:A", 5}, {"file:a", 3}, {"file:a:", 0}, {"file:b", 1}, {"image:a", 4}}));

    // with() replaces the page of a document already held, here 3 by 7, and adds one that is not.
    // A page of 0 is stored as an entry of its own, not treated as absent.
    const auto moved = pages.with(fileTab("a"), 7).with(fileTab("c"), 0);
    EXPECT_EQ(moved.byKey(), (TakeoffDocumentPages::Map{{"file:a", 7}, {"file:b", 1}, {"file:c", 0}, {"image:a", 4}}));
    EXPECT_EQ(pages.byKey().at("file:a"), 3) << "the original is left as it was";
    // Equality ignores the order in which the entries were given.
    EXPECT_EQ(moved, (TakeoffDocumentPages{{"image:a", 4}, {"file:c", 0}, {"file:b", 1}, {"file:a", 7}}));

    // The source has to match as well: asking to remove the image "b" leaves the file "b" in
    // place, while the files "a" and "c" go.
    const auto fewer = moved.without({fileTab("a"), imageTab("b"), fileTab("c")});
    EXPECT_EQ(fewer.byKey(), (TakeoffDocumentPages::Map{{"file:b", 1}, {"image:a", 4}}));
    EXPECT_TRUE(fewer.without({fileTab("zz"), imageTab("b")}).sameAs(fewer)) << "nothing held: the same list";
    EXPECT_TRUE(fewer.without({fileTab("b"), imageTab("a")}).empty());
    EXPECT_EQ(moved.without({fileTab("c"), fileTab("c"), fileTab("b")}).byKey(),
              (TakeoffDocumentPages::Map{{"file:a", 7}, {"image:a", 4}}))
        << "a document named twice goes once, its neighbours stay";
}

TEST(TakeoffWorkPanelStateTest, CopyWithClearsOnlyWhatIsSetToNone) {
    const TakeoffWorkPanelState panel = P("p", {files, fileTab("a")}).active(fileTab("a")).preview(fileTab("a")).pins(1);
    // A member left out of the changes keeps its value. For activeTab and preview this needs two
    // levels of optional: an absent outer value means keep, and a present outer value holding an
    // empty one means clear, as in the next call.
    const auto same = panel.copyWith({.flex = 0.5});
    EXPECT_EQ(same.activeTab, TakeoffWorkTab(fileTab("a")));
    EXPECT_EQ(same.preview, fileTab("a"));
    EXPECT_EQ(same.flex, 0.5);
    const auto cleared =
        panel.copyWith({.activeTab = std::optional<TakeoffWorkTab>(), .preview = std::optional<TakeoffDocumentTab>()});
    EXPECT_EQ(cleared.activeTab, std::nullopt);
    EXPECT_EQ(cleared.preview, std::nullopt);
    EXPECT_EQ(cleared.id, "p");
    EXPECT_EQ(cleared.pinnedCount, 1);

    // A strip whose preview is a tool tab gives a panel without a preview.
    const auto fromStrip = panel.withStrip(TakeoffTabStrip(TakeoffTabList{files, lineItems}, lineItems, 2, files));
    EXPECT_EQ(fromStrip.tabs, (TakeoffTabList{files, lineItems}));
    EXPECT_EQ(fromStrip.activeTab, TakeoffWorkTab(lineItems));
    EXPECT_EQ(fromStrip.pinnedCount, 2);
    EXPECT_EQ(fromStrip.preview, std::nullopt);
    EXPECT_TRUE(panel.holdsDocument());
    EXPECT_FALSE(fromStrip.holdsDocument());
}

TEST(TakeoffWorkspaceStateTest, QueriesFindPanelsTabsAndTheCurrentDocument) {
    // The history runs from oldest to newest. The focused panel shows the tool tab model, so the
    // current document is looked up from the end of the history: model is passed over as no
    // document, and the image "b" is the first one that is open.
    const auto state = W({P("primary", {files, fileTab("a")}), P("panel_1", {imageTab("b"), model}).active(model)},
                         "panel_1", {fileTab("a"), imageTab("b"), model}, {{"file:a", 4}});
    EXPECT_EQ(state.focusedPanel()->id, "panel_1");
    EXPECT_EQ(state.panelFor(model)->id, "panel_1");
    EXPECT_EQ(state.panelFor(lineItems), nullptr);
    EXPECT_TRUE(state.contains(fileTab("a")));
    EXPECT_EQ(state.focusedActiveTab(), TakeoffWorkTab(model));
    EXPECT_EQ(state.currentDocument(), imageTab("b")) << "the most recently fronted open document";
    EXPECT_EQ(state.pageOf(fileTab("a")), 4);
    // A document without a stored page reads as page 0.
    EXPECT_EQ(state.pageOf(imageTab("b")), 0);

    const auto focusedDocument = state.copyWith({.focusedPanelId = "primary"});
    EXPECT_EQ(focusedDocument.focusedActiveTab(), TakeoffWorkTab(files));
    auto onDocument = focusedDocument;
    // The history still ends with the image "b" as its newest document, so this shows that an
    // active document in the focused panel outranks it.
    onDocument.panels[0].activeTab = fileTab("a");
    EXPECT_EQ(onDocument.currentDocument(), fileTab("a")) << "the focused panel's active document comes first";

    // A focused id that matches no panel is kept as it is, and the queries answer with nothing.
    // Falling back to the first panel happens only when a stored layout is read.
    const auto lost = state.copyWith({.focusedPanelId = "gone"});
    EXPECT_EQ(lost.focusedPanel(), nullptr);
    EXPECT_EQ(lost.focusedActiveTab(), std::nullopt);
    const auto noDocuments = W({P("primary", {files})}, "primary", {fileTab("closed")});
    EXPECT_EQ(noDocuments.currentDocument(), std::nullopt) << "a closed document in the history does not count";
}

TEST(TakeoffWorkspaceLayoutTest, TheDefaultLayoutIsWrittenExactly) {
    EXPECT_EQ(takeoffWorkspaceStorageKey("as-1"), "takeoff_workspace.v1.as-1");
    // Compared as text, so member order, the absence of spaces, the explicit null preview and the
    // form 1.0 for a whole flex are all fixed. The adjacent raw strings join into one line.
    EXPECT_EQ(encodeTakeoffWorkspaceLayout(TakeoffWorkspaceState::defaultLayout()),
              R"({"version":1,"focusedPanelId":"primary","filesVisible":true,"activationHistory":[],)"
              R"("documentPages":{},"panels":[)"
              R"({"id":"primary","tabs":["files"],"activeTab":"files","preview":null,"flex":1.0,"pinnedCount":0},)"
              R"({"id":"secondary","tabs":["lineItems"],"activeTab":"lineItems","preview":null,"flex":1.0,)"
              R"("pinnedCount":0}]})");
    // An id containing a quote has to be escaped in every place its key is written: as a list
    // entry, as a single value, and as a member name in documentPages.
    const auto state = W({P("primary", {files, fileTab("a\"b")}).active(fileTab("a\"b")).preview(fileTab("a\"b"))
                              .flex(0.6).pins(1)},
                         "primary", {fileTab("a\"b")}, {{"file:a\"b", 3}});
    EXPECT_EQ(encodeTakeoffWorkspaceLayout(state),
              R"({"version":1,"focusedPanelId":"primary","filesVisible":true,"activationHistory":["file:a\"b"],)"
              R"("documentPages":{"file:a\"b":3},"panels":[{"id":"primary","tabs":["files","file:a\"b"],)"
              R"("activeTab":"file:a\"b","preview":"file:a\"b","flex":0.6,"pinnedCount":1}]})");
}

TEST(TakeoffWorkspaceLayoutTest, AStoredLayoutReadsBackWithoutItsHistories) {
    auto state = W({P("primary", {files, fileTab("a"), imageTab("b")}).active(imageTab("b")).preview(imageTab("b"))
                        .flex(0.4).pins(1),
                    P("panel_3", {model, fileTab("c:d")}).flex(0.6), P("secondary", {lineItems})},
                   "panel_3", {fileTab("a"), model, imageTab("b")}, {{"file:a", 2}, {"image:b", 9}});
    // The second argument is the next panel number known so far. The highest number in use is that
    // of panel_3, so the reading raises it from 1 to 4.
    const auto read = readTakeoffWorkspaceLayout(encodeTakeoffWorkspaceLayout(state), 1);
    ASSERT_EQ(read.outcome, TakeoffWorkspaceLayoutReading::Outcome::restored) << read.problem;
    EXPECT_EQ(*read.state, state);
    EXPECT_EQ(read.nextPanelNumber, 4);

    // The navigation list is not part of the stored text, so a panel that had one comes back with
    // it empty, while the activation history checked above does survive.
    state.panels[0].back = TakeoffNavigationList({{files, 0}});
    EXPECT_EQ(readTakeoffWorkspaceLayout(encodeTakeoffWorkspaceLayout(state), 1).state->panels[0].back.size(), 0u);
}

// Whatever is passed as rest lands between two members, so it must begin with a comma. The focus
// is fixed to "primary"; cases about another focus or version spell out the whole text.
std::string layout(const std::string& panels, const std::string& rest = "") {
    return R"({"version":1,"focusedPanelId":"primary")" + rest + R"(,"panels":)" + panels + "}";
}

// Repair covers usable JSON with stale or excess content: unknown tabs, duplicates, values out of
// range. A member of the wrong type in a panel that has an id rejects the layout instead, as the
// last test shows.
TEST(TakeoffWorkspaceLayoutTest, StoredLayoutsAreRepaired) {
    struct Case {
        const char* name;
        std::string text;
        TakeoffWorkspaceState expected;
        // The default equals the number passed to the reader below, so a case that leaves it out
        // expects no change. With panel_7 present the result is 8; panel_2147483647 is ignored
        // because one more would not fit an int.
        int nextPanelNumber = 1;
    };
    // Traced examples: with two tabs, pinnedCount 5 becomes 2, -3 becomes 0 and 1.9 is cut to 1.
    // The history model, files, 4, file:x, model, lineItems becomes files, model, lineItems, since
    // the later model wins and the number and the tab that is not held fall out. Because a tab
    // belongs to one panel only, a tab already taken by an earlier panel is removed from the later
    // one.
    const std::vector<Case> cases{
        {"every panel unusable: one empty primary, not the default",
         layout(R"([{"tabs":["files"]},{"id":"","tabs":["lineItems"]},{"id":"secondary","tabs":[]},3,"x"])",
                R"(,"filesVisible":true)"),
         W({P("primary", {})}, "primary")},
        {"a panel without an id is passed over whatever else it holds",
         layout(R"([{"id":"primary","tabs":["files"]},{"tabs":5,"flex":"wide","pinnedCount":[]},)"
                R"({"id":"","tabs":{},"flex":true}])"),
         W({P("primary", {files})}, "primary")},
        {"a tab listed twice, or by an earlier panel, stays where it came first",
         layout(R"([{"id":"primary","tabs":["files","files","lineItems"]},)"
                R"({"id":"secondary","tabs":["lineItems","files","model",7,"nope","file:"]}])"),
         W({P("primary", {files, lineItems}), P("secondary", {model})}, "primary")},
        {"pins within the tabs, flex positive",
         layout(R"([{"id":"primary","tabs":["files","model"],"pinnedCount":5,"flex":0},)"
                R"({"id":"secondary","tabs":["lineItems"],"pinnedCount":-3,"flex":-1},)"
                R"({"id":"panel_2","tabs":["details"],"pinnedCount":1.9}])"),
         W({P("primary", {files, model}).pins(2), P("secondary", {lineItems}), P("panel_2", {details}).pins(1)},
           "primary"),
         3},
        {"an active tab of another panel, or a tool preview, gives the first tab and no preview",
         layout(R"([{"id":"primary","tabs":["files","file:a"],"activeTab":"lineItems","preview":"files"},)"
                R"({"id":"secondary","tabs":["lineItems","image:b"],"activeTab":"image:b","preview":"file:a"},)"
                R"({"id":"panel_1","tabs":["model","file:c"],"activeTab":7,"preview":"file:c"}])"),
         W({P("primary", {files, fileTab("a")}), P("secondary", {lineItems, imageTab("b")}).active(imageTab("b")),
            P("panel_1", {model, fileTab("c")}).preview(fileTab("c"))},
           "primary"),
         2},
        {"pages only of held documents, and only whole numbers",
         layout(R"([{"id":"primary","tabs":["files","file:a","file:b","image:c"]}])",
                R"(,"documentPages":{"file:a":3,"file:b":3.5,"file:gone":2,"image:c":"4","files":1,"file:a2":5})"),
         W({P("primary", {files, fileTab("a"), fileTab("b"), imageTab("c")})}, "primary", {}, {{"file:a", 3}})},
        {"the history keeps held tabs at their last place; focus falls back to the first panel",
         R"({"version":1,"focusedPanelId":"gone","activationHistory":["model","files",4,"file:x","model","lineItems"],)"
         R"("panels":[{"id":"secondary","tabs":["lineItems"]},{"id":"primary","tabs":["files","model"]}]})",
         W({P("secondary", {lineItems}), P("primary", {files, model})}, "secondary", {files, model, lineItems})},
        {"panel numbers: only whole decimal numbers that leave room for the next",
         layout(R"([{"id":"primary","tabs":["files"]},{"id":"panel_7","tabs":["model"]},)"
                R"({"id":"panel_x","tabs":["details"]},{"id":"panel_99999999999999999999","tabs":["lineItems"]},)"
                R"({"id":"panel_2147483647","tabs":["todos"]},{"id":"panel_-9","tabs":["pool"]}])"),
         W({P("primary", {files}), P("panel_7", {model}), P("panel_x", {details}),
            P("panel_99999999999999999999", {lineItems}), P("panel_2147483647", {TakeoffWorkTabKind::todos}),
            P("panel_-9", {TakeoffWorkTabKind::pool})},
           "primary"),
         8},
        {"a second panel of the same id is dropped with its tabs",
         layout(R"([{"id":"primary","tabs":["files"]},{"id":"primary","tabs":["model"]}])",
                R"(,"activationHistory":["model"])"),
         W({P("primary", {files})}, "primary")},
        {"version 1 written as 1.0",
         R"({"version":1.0,"panels":[{"id":"secondary","tabs":["model"]}]})",
         W({P("secondary", {model})}, "secondary")},
        {"null members count as absent",
         layout(R"([{"id":"primary","tabs":null,"flex":null,"pinnedCount":null},{"id":null,"tabs":["model"]}])",
                R"(,"activationHistory":null,"documentPages":null)"),
         W({P("primary", {})}, "primary")},
    };
    for (const auto& c : cases) {
        const auto read = readTakeoffWorkspaceLayout(c.text, 1);
        ASSERT_EQ(read.outcome, TakeoffWorkspaceLayoutReading::Outcome::restored) << c.name << ": " << read.problem;
        EXPECT_EQ(*read.state, c.expected) << c.name;
        EXPECT_EQ(read.nextPanelNumber, c.nextPanelNumber) << c.name;
    }
    // panel_3 alone would give 4, but the result is the larger of the two numbers, so ids handed
    // out since are not reused.
    EXPECT_EQ(readTakeoffWorkspaceLayout(layout(R"([{"id":"panel_3","tabs":["files"]}])"), 9).nextPanelNumber, 9)
        << "a stored number below the current one leaves it";
}

TEST(TakeoffWorkspaceLayoutTest, UnusableLayoutsAreRejectedAndOtherVersionsIgnored) {
    using Outcome = TakeoffWorkspaceLayoutReading::Outcome;
    // The version is judged before the rest: version 2 with unusable panels counts as another
    // version, not as damage. A missing version, the text "1", 1.5 and 1e300 are other versions
    // too. Within version 1, one wrongly typed member in a later panel rejects the whole layout,
    // even though the first panel could be read.
    const std::vector<std::pair<std::string, Outcome>> cases{
        {"not json", Outcome::rejected},
        {"", Outcome::rejected},
        {"[1]", Outcome::rejected},
        {R"("text")", Outcome::rejected},
        {layout(R"({"id":"primary"})"), Outcome::rejected},
        {layout(R"([{"id":"primary","tabs":"files"}])"), Outcome::rejected},
        {layout(R"([{"id":5,"tabs":["files"]}])"), Outcome::rejected},
        {layout(R"([{"id":"primary","flex":"wide"}])"), Outcome::rejected},
        {layout(R"([{"id":"primary","pinnedCount":"2"}])"), Outcome::rejected},
        {layout(R"([{"id":"primary"},{"id":"secondary","tabs":["lineItems"],"flex":true}])"), Outcome::rejected},
        {layout("[]", R"(,"activationHistory":{})"), Outcome::rejected},
        {R"({"version":1,"focusedPanelId":3,"panels":[]})", Outcome::rejected},
        {std::string(200, '[') + std::string(200, ']'), Outcome::rejected},
        {R"({"version":2,"panels":"anything"})", Outcome::otherVersion},
        {R"({"version":"1","panels":[]})", Outcome::otherVersion},
        {R"({"version":1.5,"panels":[]})", Outcome::otherVersion},
        {R"({"version":1e300,"panels":[]})", Outcome::otherVersion},
        {R"({"panels":[]})", Outcome::otherVersion},
    };
    for (const auto& [text, outcome] : cases) {
        const auto read = readTakeoffWorkspaceLayout(text, 5);
        EXPECT_EQ(read.outcome, outcome) << text;
        // Both outcomes leave the state empty and hand back the caller's panel number unchanged,
        // so the outcome has to be checked before the state is used.
        EXPECT_FALSE(read.state) << text;
        EXPECT_EQ(read.nextPanelNumber, 5) << text;
    }
}

}  // namespace
