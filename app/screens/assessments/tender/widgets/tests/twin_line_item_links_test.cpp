// A model element's links to line items: the pending changes per mark, the
// mark chooser's rows, the staging of a request and the link editor.
#include "app/screens/assessments/tender/widgets/twin_line_item_links.h"

#include "app/models/pooled_overlay_change.h"
#include "app/screens/assessments/tender/widgets/tests/twin_review_fixture.h"

#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

using namespace quillory;
using namespace quillory::twin_review_testing;

namespace {

TwinElementMark mark(std::string id, std::optional<double> value, std::optional<std::string> unit,
                     std::vector<std::string> items = {}, std::optional<std::string> name = std::nullopt,
                     std::optional<std::string> kind = std::nullopt, std::optional<int64_t> page = std::nullopt) {
    TwinElementMark m;
    m.markId = std::move(id);
    m.value = value;
    m.unit = std::move(unit);
    m.lineItemIds = std::move(items);
    m.name = std::move(name);
    m.kind = std::move(kind);
    m.page = page;
    return m;
}

TwinElementSelection elementOf(std::vector<TwinElementMark> marks, std::vector<std::string> items = {}) {
    TwinElementSelection s;
    s.guid = "g1";
    s.name = "Wall 3";
    s.marks = std::move(marks);
    s.lineItemIds = std::move(items);
    return s;
}

PooledOverlayChange change(const std::string& mark, const std::string& field, const char* before, const char* after,
                           const std::string& state = "PROPOSED") {
    return *PooledOverlayChange::fromJson(proposalJson("p-" + mark, mark, field, before, after, state));
}

TEST(TwinPendingLinks, OnlyOpenLineItemChangesCountAndIdsComeOnceSorted) {
    struct Case {
        const char* what;
        std::vector<PooledOverlayChange> pool;
        std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> expected;
    };
    const std::vector<Case> cases = {
        {"b, a, b added over two changes",
         {change("m1", "lineItems", "[]", R"(["b","a"])"), change("m1", "lineItems", "[]", R"(["b"])")},
         {{"m1", {{"a", "b"}, {}}}}},
        {"a removal and an addition",
         {change("m1", "lineItems", R"(["x","y"])", R"(["y","z"])")},
         {{"m1", {{"z"}, {"x"}}}}},
        {"not proposed", {change("m1", "lineItems", "[]", R"(["a"])", "ACCEPTED")}, {}},
        {"another field", {change("m1", "label", "[]", R"(["a"])")}, {}},
        {"adds and removes nothing", {change("m1", "lineItems", R"(["a"])", R"(["a"])")}, {}},
        {"two marks", {change("m2", "lineItems", "[]", R"(["a"])"), change("m1", "lineItems", R"(["a"])", "[]")},
         {{"m1", {{}, {"a"}}}, {"m2", {{"a"}, {}}}}},
    };
    for (const auto& c : cases) {
        const auto pending = twinPendingLinks(c.pool);
        std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> got;
        for (const auto& [id, links] : pending) got[id] = {links.added(), links.removed()};
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(TwinMarkChooser, RowsPutTheUnitFirstAndSayWhatEachMarkIs) {
    const std::vector<TwinElementMark> marks = {
        mark("a", 4.0, "m", {}, std::nullopt, "wall", 2), mark("b", 3.5, "m²", {}, "Face", std::nullopt, 2),
        mark("c", std::nullopt, std::nullopt), mark("d", 12.25, "sqm")};
    std::vector<std::tuple<std::string, std::string, std::string>> got;
    for (const auto& row : twinMarkChoiceRows(marks, "m2")) got.emplace_back(row.key, row.title, row.subtitle);
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {"twin_mark_b", "Face", "3.50 m² · page 2 · same unit as the line item"},
        {"twin_mark_d", "Measurement", "12.25 sqm · same unit as the line item"},
        {"twin_mark_a", "wall", "4 m · page 2"},
        {"twin_mark_c", "Measurement", ""}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(twinMarkChooserMessage(marks, "m2", "Linings"),
              "More than one of this element's measurements is in the unit Linings is priced in. Choose the one it "
              "is priced off.");
    EXPECT_EQ(twinMarkChooserMessage(marks, std::nullopt, "this line item"),
              "None of this element's measurements is in the unit this line item is priced in. Choose the one it is "
              "priced off.");
    EXPECT_TRUE(twinMarksMatchingUnit(marks, " ").empty());
}

class TwinLinks : public TwinReviewTest {
protected:
    Gtk::Box* host = nullptr;

    void SetUp() override {
        TwinReviewTest::SetUp();
        if (IsSkipped()) return;
        tree = Json::array({itemJson("li-wall", "Wall lining", Json{{"unit", "m2"}}),
                            itemJson("li-group", "Walls group", Json{{"lineItemType", "GROUP"},
                                                                     {"childLineItems", Json::array({itemJson(
                                                                         "li-skirt", "Skirting walls", Json{{"unit", "m"}})})}}),
                            itemJson("li-bare", "Paint"), itemJson("li-nameless", "")});
        tree[3].erase("name");
    }
    void showHost() {
        host = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        host->set_size_request(480, 400);
        showInWindow(*host, 900, 700);
    }
    std::vector<std::string> dialogTexts() {
        std::vector<std::string> out;
        if (auto* dialog = find("twin_mark_chooser")) {
            for (auto* widget : testing_support::widgetTree(*dialog)) {
                if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out.push_back(label->get_text());
            }
        }
        return out;
    }
};

TEST_F(TwinLinks, EachRequestStagesItsMarksAsksWhenItMustAndToastsOnce) {
    const auto wall = mark("mA", 4.0, "m", {"li-wall"}, "Centre line");
    const auto face = mark("mB", 9.6, "m2", {"li-wall"}, "Face");
    const auto lone = mark("mC", 2.0, "ea", {}, "Count");
    struct Case {
        const char* what;
        std::vector<TwinElementMark> marks;
        bool link;
        std::string item;
        // Tapped in the chooser: a row key, "cancel", or "" when no chooser is expected.
        std::string choose;
        std::vector<std::string> staged;
        std::vector<std::string> toasts;
        bool refresh;
        std::string chooserMessageStart{};
        std::map<std::string, Reply> failures{};
    };
    const std::string linked = "Staged for review: this element will back that line item";
    const std::string unlinked = "Staged for review: this element will stop backing that line item";
    const std::vector<Case> cases = {
        {"one mark, another unit", {lone}, true, "li-wall", "", {"mC"}, {linked}, true},
        {"two marks, one in the unit", {wall, face}, true, "li-wall", "", {"mB"}, {linked}, true},
        {"no unit on the item", {wall, face}, true, "li-bare", "twin_mark_mA", {"mA"}, {linked}, true,
         "None of this element's measurements is in the unit Paint is priced in."},
        {"item not in the tree", {wall, face}, true, "li-gone", "twin_mark_mB", {"mB"}, {linked}, true,
         "None of this element's measurements is in the unit this line item is priced in."},
        {"unlink from both marks", {wall, face}, false, "li-wall", "", {"mA", "mB"}, {unlinked}, true},
        {"no marks", {}, true, "li-wall", "", {}, {"This element was not built from a mark, so there is nothing to link."},
         false},
        {"no backing mark", {lone}, false, "li-wall", "", {},
         {"This line item is filed on the component itself, not on one of its marks, so it cannot be unlinked here."},
         false},
        {"cancelled choice", {wall, face}, true, "li-bare", "cancel", {}, {}, false, "None of"},
        {"one of two fails", {wall, face}, false, "li-wall", "", {"mA", "mB"},
         {"Staging the link change failed: boom"}, true, "",
         {{"mA", Reply::json(500, Json{{"error", "boom"}})}}},
        {"every target fails", {face}, false, "li-wall", "", {"mB"},
         {"Staging the link change failed: boom"}, false, "",
         {{"mB", Reply::json(500, Json{{"error", "boom"}})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // What the marks back now: the unlinks' item, and nothing the links would add.
        markItems.clear();
        if (!c.link) markItems = {{"mA", {"li-wall"}}, {"mB", {"li-wall"}}};
        postFailures = c.failures;
        showHost();
        watchLists();
        const std::size_t posts = count("POST", "/go-api/assessments/a1/measurement-changes");
        const std::size_t trees = count("GET", "/go-api/assessments/a1/line-items-tree");
        const std::size_t pools = count("GET", "/go-api/pm/projects/a1/proposals");
        const std::size_t lists = count("GET", "/go-api/assessments/a1/objects/measurements");
        auto done = handleTwinLinkRequest(
            "a1", WidgetHandle::track(*host), scope->ref(),
            TwinLinkRequest{.selection = elementOf(c.marks), .marks = c.marks, .link = c.link, .lineItemId = c.item});
        advanceUntil([&] { return done.isDone() || find("twin_mark_chooser") != nullptr; });
        if (!c.choose.empty()) {
            ASSERT_NE(find("twin_mark_chooser"), nullptr);
            const auto texts = dialogTexts();
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts[0], "Which measurement?");
            EXPECT_EQ(texts[1].rfind(c.chooserMessageStart, 0), 0u) << texts[1];
            for (const auto& text : texts) EXPECT_EQ(text.find("same unit as the line item"), std::string::npos);
            testing_support::tap(*find(c.choose == "cancel" ? "twin_mark_chooser_cancel" : c.choose));
        } else {
            EXPECT_EQ(find("twin_mark_chooser"), nullptr);
        }
        ASSERT_TRUE(advanceUntil([&] { return done.isDone(); }));
        advanceUntil([] { return false; }, std::chrono::milliseconds(100), std::chrono::milliseconds(500));
        std::vector<std::string> staged = stagedMarks();
        staged.erase(staged.begin(), staged.begin() + static_cast<std::ptrdiff_t>(posts));
        EXPECT_EQ(staged, c.staged);
        EXPECT_EQ(toastTexts(), c.toasts);
        const std::size_t refreshes = c.refresh ? 1 : 0;
        EXPECT_EQ(count("GET", "/go-api/assessments/a1/line-items-tree") - trees, refreshes);
        EXPECT_EQ(count("GET", "/go-api/pm/projects/a1/proposals") - pools, refreshes);
        EXPECT_EQ(count("GET", "/go-api/assessments/a1/objects/measurements") - lists, refreshes);
        keep.clear();
        closeWindow();
    }
}

TEST_F(TwinLinks, TheEditorSearchesTrimmedInAnyCaseAndNeverListsGroups) {
    showHost();
    auto* editor = Gtk::manage(new TwinLineItemLinkEditor(scope->ref(), "a1", elementOf({}, {"li-wall"})));
    host->pack_start(*editor, true, true);
    editor->show_all();
    ASSERT_TRUE(advanceUntil([&] { return !editor->shownIds().empty(); }));
    EXPECT_EQ(editor->shownIds(), (std::vector<std::string>{"li-wall", "li-skirt", "li-bare", "li-nameless"}));
    auto* list = find("twin_link_list_scroll");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(advanceUntil([&] { return list->get_allocated_height() == TwinLineItemLinkEditor::listHeight; }))
        << list->get_allocated_height();

    testing_support::typeInto(*editor, "twin_link_search", "  WALL ");
    EXPECT_EQ(editor->query(), "wall");
    EXPECT_EQ(editor->shownIds(), (std::vector<std::string>{"li-wall", "li-skirt"}));
    advanceUntil([&] { return find("twin_link_item_li-skirt") != nullptr; });
    ASSERT_NE(find("twin_link_item_li-wall"), nullptr);
    EXPECT_EQ(find("twin_link_item_li-wall")->get_tooltip_text(), "Unlink");
    EXPECT_EQ(find("twin_link_item_li-skirt")->get_tooltip_text(), "Link");

    testing_support::typeInto(*editor, "twin_link_search", "zzz");
    EXPECT_TRUE(editor->shownIds().empty());
    EXPECT_TRUE(shows("twin_link_empty"));
    EXPECT_EQ(textOf("twin_link_empty"), "No matching line items");
    EXPECT_FALSE(shows("twin_link_list_scroll"));
}

TEST_F(TwinLinks, TheEditorShowsLoadingAndRetriesAFailedTree) {
    treeHangs = true;
    showHost();
    auto* editor = Gtk::manage(new TwinLineItemLinkEditor(scope->ref(), "a1", elementOf({})));
    host->pack_start(*editor, true, true);
    editor->show_all();
    advanceUntil([&] { return backend.pendingCount() > 0; });
    EXPECT_TRUE(shows("twin_link_loading"));
    EXPECT_FALSE(shows("twin_link_retry"));
    treeHangs = false;
    treeFails = true;
    backend.releasePending(Reply::json(500, Json{{"error", "tree down"}}));
    ASSERT_TRUE(advanceUntil([&] { return shows("twin_link_retry"); }));
    EXPECT_FALSE(shows("twin_link_loading"));
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(find("twin_link_retry"))->get_label(), "Could not load items. Retry");

    treeFails = false;
    const std::size_t before = count("GET", "/go-api/assessments/a1/line-items-tree");
    testing_support::tap(*find("twin_link_retry"));
    ASSERT_TRUE(advanceUntil([&] { return !editor->shownIds().empty(); }));
    EXPECT_EQ(count("GET", "/go-api/assessments/a1/line-items-tree"), before + 1);
    EXPECT_FALSE(shows("twin_link_retry"));
}

TEST_F(TwinLinks, EveryButtonWaitsWhileAChangeRuns) {
    markItems = {{"mA", {}}};
    showHost();
    watchLists();
    auto* editor = Gtk::manage(
        new TwinLineItemLinkEditor(scope->ref(), "a1", elementOf({mark("mA", 4.0, "m")})));
    host->pack_start(*editor, true, true);
    editor->show_all();
    ASSERT_TRUE(advanceUntil([&] { return find("twin_link_item_li-bare") != nullptr; }));
    postHangs = true;
    testing_support::tap(*find("twin_link_item_li-bare"));
    ASSERT_TRUE(advanceUntil([&] { return backend.pendingCount() > 0; }));
    EXPECT_EQ(editor->runningItem(), std::optional<std::string>("li-bare"));
    for (const char* name : {"twin_link_item_li-wall", "twin_link_item_li-skirt", "twin_link_item_li-bare"}) {
        EXPECT_FALSE(sensitive(name)) << name;
    }
    backend.releasePending(Reply::json(200, Json{{"proposalIds", Json::array({"p1"})}}));
    ASSERT_TRUE(advanceUntil([&] { return !editor->runningItem(); }));
    EXPECT_TRUE(sensitive("twin_link_item_li-bare"));
    EXPECT_EQ(stagedMarks(), std::vector<std::string>{"mA"});
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Staged for review: this element will back that line item"});
}

}  // namespace
