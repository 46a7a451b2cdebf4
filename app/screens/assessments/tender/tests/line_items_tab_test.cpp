// The Line Items tab over the panel fixture's loopback estimate: search and
// its debounce, page scope, both layouts, details placement and dialog, saved
// edits, the scope toggle and the details pane.

#include "app/screens/assessments/tender/line_item_details_pane.h"
#include "app/screens/assessments/tender/line_items_tab.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls.h"
#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/line_items/tests/panel/panel_fixture.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/takeoff_detail_providers.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/utils/text.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <set>
#include <string>
#include <vector>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

// Flattens the tree with parents before their children, using a stack instead of recursion.
// Pushing in reverse makes the first sibling come off first, so walls with studs and nogs,
// followed by site, reads walls, studs, nogs, site. Dependencies are not followed.
std::vector<std::string> ids(const std::vector<vondi::LineItemPtr>& items) {
    std::vector<std::string> out;
    std::vector<const vondi::LineItem*> stack;
    for (auto it = items.rbegin(); it != items.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const auto* item = stack.back();
        stack.pop_back();
        out.push_back(item->id);
        for (auto it = item->childLineItems.rbegin(); it != item->childLineItems.rend(); ++it) stack.push_back(it->get());
    }
    return out;
}

// Compares flattened ids, so each case checks which items are kept and also their order.
TEST(LineItemSearch, MatchesNamesAndTagTextsAnyCase) {
    // The last two arguments are easy to mix up: children come first, then dependencies. The
    // search treats the two differently.
    auto item = [](const char* id, std::optional<std::string> name, std::optional<std::string> tags = std::nullopt,
                   std::vector<vondi::LineItemPtr> children = {}, std::vector<vondi::LineItemPtr> dependencies = {}) {
        auto out = std::make_shared<vondi::LineItem>(id);
        out->name = std::move(name);
        out->tags = std::move(tags);
        out->childLineItems = std::move(children);
        out->dependencyLineItems = std::move(dependencies);
        return out;
    };
    // "primer" hangs under "paint" as a dependency, not a child. "bad" carries bytes that are not
    // valid UTF-8 in both name and tags, and "nameless" has neither, so the filter has to get past
    // both without failing.
    const std::vector<vondi::LineItemPtr> tree = {
        item("walls", "Walls", std::nullopt, {item("studs", "STUDS"), item("nogs", "nogs", "framing, timber")}),
        item("site", "Site works", std::nullopt, {item("skip", "Skip hire")}),
        item("paint", "Paint", std::nullopt, {}, {item("primer", "Primer coat")}),
        item("bad", std::string("\xff\xfe stud\xc3"), std::string("\xc3\x28")),
        item("nameless", std::nullopt),
    };
    // The query is not trimmed: "site " matches "Site works", where a blank follows the word, but
    // "hire " finds nothing because "Skip hire" ends there. "stud" keeps walls as the parent of
    // STUDS and drops its sibling nogs, while a match on the parent "site" keeps the child skip,
    // which does not match itself.
    const struct {
        const char* what;
        std::string query;
        std::vector<std::string> shown;
    } cases[] = {
        {"nothing asked", "", {"walls", "studs", "nogs", "site", "skip", "paint", "bad", "nameless"}},
        {"lower case finds upper", "stud", {"walls", "studs", "bad"}},
        {"a child keeps its parent, alone", "nog", {"walls", "nogs"}},
        {"a matching parent keeps all", "site", {"site", "skip"}},
        {"tag texts match", "timber", {"walls", "nogs"}},
        {"a trailing blank must be there", "site ", {"site", "skip"}},
        {"a trailing blank that is not there", "hire ", {}},
        {"dependencies are not searched", "primer", {}},
    };
    // The filter is given a query that is already in lower case, so the caller does that step here
    // as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids(filterLineItemsBySearch(tree, vondi::lowerCaseForMatching(c.query))), c.shown);
    }
}

// `tab`, `overlay` and `toastLayer` are plain pointers to widgets owned by the window's tree. They
// are null until showTab() and point to new widgets after reshow(), so a test must not keep an old
// one across that call.
class TabTest : public PanelTest {
protected:
    testing_support::DisplayFocusChangesIgnored focusChanges;
    engine::ui::ToastLayer* toastLayer = nullptr;
    engine::ui::OverlayLayer* overlay = nullptr;
    LineItemsTab* tab = nullptr;
    int adds = 0;

    // A read-only tab gets no add or edit callback at all. Otherwise onAdd counts into `adds`,
    // which lets a test see that a button is wired through.
    LineItemsTabInputs inputs(bool readOnly = false) {
        LineItemsTabInputs in;
        in.assessmentId = kId;
        in.readOnly = readOnly;
        if (!readOnly) {
            in.onAdd = [this] { ++adds; };
            in.onEdit = [](const vondi::LineItemPtr&) {};
        }
        in.taxRate = 0.15;
        return in;
    }
    // The tab at a width, optionally inside a takeoff details host.
    LineItemsTab& showTab(LineItemsTabInputs in, int width, bool host = false) {
        // The default size counts for a window that has not been shown yet, and resize() for one
        // that is already on screen. Both are set because showTab() serves either case.
        window->set_default_size(width, 700);
        window->resize(width, 700);
        tab = Gtk::manage(new LineItemsTab(screenRef(), std::move(in)));
        Gtk::Widget* content = tab;
        if (host) content = Gtk::manage(new vondi::TakeoffDetailsHost(tab));
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        // The tab sits in the overlay layer and that in the toast layer, so searches for dialogs
        // start from the window and searches for toasts from toastLayer.
        overlay->setContent(*content);
        toastLayer->setContent(*overlay);
        show(toastLayer);
        // Width and layout settle some time after the resize, so both are awaited before a test
        // looks at them. 768 itself already counts as desktop: 600 must give false, 1000 true.
        pumpUntil([&] { return tab->get_allocated_width() == width && tab->desktop() == (width >= 768); });
        pumpUntilIdle();
        return *tab;
    }
    // Needs a tab that is already shown. The old content is taken out and its pending work run
    // before the new tab is made, so that names are not found in both.
    void reshow(LineItemsTabInputs in, int width, bool host = false) {
        window->remove();
        pumpUntilIdle();
        showTab(std::move(in), width, host);
    }
    HierarchicalLineItemsList& list() { return tab->panel()->list(); }
    // Being mapped also depends on the parents, so a widget inside a hidden container counts as
    // not shown, as does one that does not exist.
    bool shown(const char* name) {
        auto* widget = findByName(*window, name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*toastLayer, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
    // Reads the provider and not a widget, so it tells the selection even when no details are on
    // screen.
    std::optional<std::string> selected() { return container->read(selectedLineItemIdProvider(kId)); }
};

// The pause is 300 ms from the last key. After "Sk", 200 ms, "i" and another 200 ms, 400 ms have
// passed since the first key but just 200 since the last, so the query is still empty. The final
// 100 ms completes the wait.
TEST_F(TabTest, TypingFiltersOnceAfterThePause) {
    showTab(inputs(), 1000);
    auto& entry = *dynamic_cast<Gtk::Entry*>(findByName(*window, "line_items_search"));
    testing_support::typeInto(entry, "Sk");
    advance(std::chrono::milliseconds(200));
    EXPECT_EQ(tab->searchQuery(), "") << "not yet";
    testing_support::typeInto(entry, "i");
    advance(std::chrono::milliseconds(200));
    EXPECT_EQ(tab->searchQuery(), "") << "the third key started the wait again";
    advance(std::chrono::milliseconds(100));
    EXPECT_EQ(tab->searchQuery(), "ski") << "by all three, lower case";
    // "ski" is found in li-skip, and g-site is kept along with it. The count label includes both.
    EXPECT_EQ(ids(tab->shownItems()), (std::vector<std::string>{"g-site", "li-skip"}));
    EXPECT_EQ(text("line_items_tab_count"), "2 items");
    EXPECT_EQ(window->get_focus(), &entry) << "the field keeps the focus while the rows change";
    // The caret behind the third letter shows that filtering did not reset the field's text.
    EXPECT_EQ(entry.get_position(), 3);

    // Nothing found on a desktop width: the tab's own empty state under the header.
    testing_support::typeInto(entry, "zzz");
    advance(std::chrono::milliseconds(300));
    EXPECT_EQ(text("line_items_tab_count"), "0 items");
    EXPECT_TRUE(shown("line_items_tab_empty"));
    EXPECT_TRUE(shown("line_items_tab_add_manually"));
    EXPECT_TRUE(shown("line_items_search"));
    // The button in the empty state must reach the same onAdd callback that the inputs supplied,
    // which takes `adds` from 0 to 1.
    testing_support::tap(*findByName(*window, "line_items_tab_add_manually"));
    EXPECT_EQ(adds, 1);
}

// Below the break the search field sits inside the list, so a search without results must not
// remove it, or the query could not be changed any more.
TEST_F(TabTest, NarrowSearchKeepsItsFieldAndTheWholeTotal) {
    showTab(inputs(), 600);
    EXPECT_FALSE(shown("line_items_tab_header"));
    auto* inlineField = dynamic_cast<Gtk::Entry*>(findByName(*window, "line_items_inline_search"));
    ASSERT_NE(inlineField, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return shown("line_items_inline_search"); }));
    ASSERT_TRUE(shown("line_items_tab_compact_totals"));
    auto* compact = dynamic_cast<LineItemTotalBar*>(findByName(*window, "line_items_tab_compact_totals"));
    // Taken before the search, because the two figures part ways afterwards: the item count
    // follows the filter from 9 to 0 while the total stays.
    const double whole = compact->inputs().total;
    EXPECT_EQ(compact->inputs().itemCount, 9);
    testing_support::typeInto(*inlineField, "zzz");
    advance(std::chrono::milliseconds(300));
    EXPECT_EQ(compact->inputs().itemCount, 0);
    EXPECT_EQ(compact->inputs().total, whole) << "the whole assessment's total";
    EXPECT_FALSE(shown("line_items_tab_empty")) << "the tab's empty state follows the whole tree";
    EXPECT_TRUE(shown("line_items_inline_search")) << "the query can still be changed";
    EXPECT_TRUE(shown("line_items_empty"));

    // The Options menu hands on the tab's add.
    EXPECT_TRUE(list().controlsBar()->inputs().addItemOffered);
}

// Width, read-only and display mode decide the layout together. In each row exactly one of the
// compact totals and the tree's own totals is shown. The read-only table at 600 expects the same
// as the cards at 600, so table mode has no effect on these checks there.
TEST_F(TabTest, ReadOnlyAndTableModeLayouts) {
    const struct {
        const char* what;
        int width;
        bool readOnly, table;
        bool addItem, compact, treeTotals;
    } cases[] = {
        {"desktop", 1000, false, false, true, false, true},
        {"desktop read-only", 1000, true, false, false, false, true},
        {"mobile cards", 600, false, false, false, true, false},
        {"mobile table", 600, false, true, false, false, true},
        {"mobile read-only table", 600, true, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode is set before the tab is built, so the tab opens in it.
        setMode(c.table ? LineItemDisplayMode::table : LineItemDisplayMode::cards);
        // The first case has no content to remove yet, and reshow() relies on there being some.
        if (tab) reshow(inputs(c.readOnly), c.width);
        else showTab(inputs(c.readOnly), c.width);
        EXPECT_EQ(shown("line_items_tab_add_item"), c.addItem);
        EXPECT_EQ(shown("line_items_tab_compact_totals"), c.compact);
        EXPECT_EQ(tab->panel()->inputs().showTotals, c.treeTotals);
        // Checks one direction: a read-only list must not offer adding. It does not ask that an
        // editable one does.
        EXPECT_FALSE(list().controlsBar()->inputs().addItemOffered && c.readOnly);
    }
}

// Page scope takes effect once a file is in view. Until then the stored scope is kept but the tab
// goes on showing the whole tree.
TEST_F(TabTest, ScopeFollowsThePageInView) {
    showTab(inputs(), 1000);
    EXPECT_FALSE(shown("line_items_scope_toggle")) << "no file in view";
    container->read(lineItemScopeProvider(kId).notifier())->setState(LineItemScope::currentSheet);
    pumpUntilIdle();
    EXPECT_EQ(tab->shownItems().size(), 2u) << "no file: every item";

    // Citations count pages from 1 and the controller from 0, so page number 3 here belongs to
    // selectPage(2) below.
    vondi::LineItemCitation citation;
    citation.id = "c1";
    citation.fileId = "f1";
    citation.pageNumber = 3;
    // The citation is added straight to the fixture's item, before the file and page are selected,
    // so that the filtering these selections set off finds it.
    find("li-skip")->citations.push_back(citation);
    controller()->selectFile(std::make_shared<vondi::AssessmentFile>("f1"));
    controller()->selectPage(2);
    pumpUntilIdle();
    EXPECT_TRUE(shown("line_items_scope_toggle"));
    EXPECT_EQ(ids(tab->shownItems()), (std::vector<std::string>{"g-site", "li-skip"})) << "page index 2 is page 3";
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(findByName(*window, "line_items_scope_page"))->get_active());

    testing_support::tap(*findByName(*window, "line_items_scope_all"));
    EXPECT_EQ(container->read(lineItemScopeProvider(kId)), LineItemScope::all);
    // size() counts top-level items, whereas ids() also walks into children. The 2 here is the
    // same as the 2 seen before a file was in view, so the whole tree is back.
    EXPECT_EQ(tab->shownItems().size(), 2u);
    // The scope is kept per assessment, so an id that was not touched still reads as all.
    EXPECT_EQ(container->read(lineItemScopeProvider("other")), LineItemScope::all);
}

// The scope stays at all here, so selecting a file may bring in the toggle but must leave the rows
// and their order as they were.
TEST_F(TabTest, OverAllItemsAFileComingIntoViewOnlyShowsTheScopeControl) {
    showTab(inputs(), 1000);
    EXPECT_FALSE(shown("line_items_scope_toggle"));
    const std::vector<std::string> before = ids(tab->shownItems());
    controller()->selectFile(std::make_shared<vondi::AssessmentFile>("f1"));
    pumpUntilIdle();
    EXPECT_TRUE(shown("line_items_scope_toggle"));
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(findByName(*window, "line_items_scope_all"))->get_active());
    EXPECT_EQ(ids(tab->shownItems()), before);
}

// Both toggles share one provider container and differ just in assessment id, so a scope stored
// without that id would show up in the wrong one.
TEST_F(TabTest, ScopeToggleStartsAtAllAndKeepsToItsAssessment) {
    auto* box = Gtk::manage(new Gtk::Box());
    box->pack_start(*Gtk::manage(new _ScopeToggle(screenRef(), "one")), false, false);
    box->pack_start(*Gtk::manage(new _ScopeToggle(screenRef(), "two")), false, false);
    show(box);
    const auto options = testing_support::findAllByName(*box, "line_items_scope_all");
    const auto pages = testing_support::findAllByName(*box, "line_items_scope_page");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(options[0])->get_active());
    testing_support::tap(*pages[0]);
    EXPECT_EQ(container->read(lineItemScopeProvider("one")), LineItemScope::currentSheet);
    EXPECT_EQ(container->read(lineItemScopeProvider("two")), LineItemScope::all);
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(options[1])->get_active());
    // A plain toggle button would switch off at a second tap, which would leave no scope chosen.
    // The control has to keep it on.
    testing_support::tap(*pages[0]);
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(pages[0])->get_active()) << "tapping the current one keeps it";
}

// The widths cover three placements: the left panel at 1000 with a host, no left panel at 1200,
// and a dialog at 600 without a host. In the first two, showing the same item twice selects and
// then clears it.
TEST_F(TabTest, DetailsGoWhereTheWidthAndHostSay) {
    // Looks the item up at each use, so a tree loaded again by reshow() does not leave an old
    // pointer behind.
    const auto skip = [&] { return find("li-skip"); };
    // 1000 wide with a host: the selection toggles and the left panel takes the details.
    showTab(inputs(), 1000, true);
    EXPECT_TRUE(pumpUntil([&] { return container->read(takeoffDetailsInLeftPanelProvider(kId)); }));
    tab->handleShowDetails(skip());
    EXPECT_EQ(selected(), std::optional<std::string>("li-skip"));
    tab->handleShowDetails(skip());
    EXPECT_EQ(selected(), std::nullopt) << "toggled off";

    // 1200 wide: the flag is cleared.
    reshow(inputs(), 1200, true);
    EXPECT_TRUE(pumpUntil([&] { return !container->read(takeoffDetailsInLeftPanelProvider(kId)); }));
    tab->handleShowDetails(skip());
    EXPECT_EQ(selected(), std::optional<std::string>("li-skip"));
    // Clears the selection again. It lives in the container and not in the tab, so it would last
    // through reshow() and turn the next call into a toggle off.
    tab->handleShowDetails(skip());

    // Below 768 without a host: the dialog, and the selection goes however it closes.
    for (const char* closeBy : {"close", "dismiss"}) {
        SCOPED_TRACE(closeBy);
        reshow(inputs(), 600);
        tab->handleShowDetails(skip());
        ASSERT_TRUE(pumpUntil([&] { return findByName(*window, "line_item_details_dialog") != nullptr; }));
        EXPECT_EQ(selected(), std::optional<std::string>("li-skip"));
        EXPECT_NE(testing_support::findLabelByText(*findByName(*window, "line_item_details_dialog"), "Line item"),
                  nullptr);
        // This also moves the selection away from the item the dialog was opened for. Closing must
        // therefore clear whatever is selected by then, not just li-skip.
        tab->openRelatedItem("li-studs");
        EXPECT_EQ(selected(), std::optional<std::string>("li-studs")) << "a found item is selected";
        tab->openRelatedItem("no-such-item");
        EXPECT_EQ(selected(), std::optional<std::string>("li-studs")) << "a missing one is ignored";
        // One pass closes through the pane's own close(), the other with Escape, which does not
        // call the pane from here. Both must end with no dialog and no selection.
        if (std::string(closeBy) == "close") {
            auto* pane = dynamic_cast<LineItemDetailsPane*>(findByName(*window, "LineItemDetailsPane"));
            ASSERT_NE(pane, nullptr);
            pane->close();
        } else {
            testing_support::InputDriver input(*window);
            input.key(GDK_KEY_Escape);
        }
        EXPECT_TRUE(pumpUntil([&] { return findByName(*window, "line_item_details_dialog") == nullptr; }));
        pumpUntilIdle();
        EXPECT_EQ(selected(), std::nullopt);
    }
}

// Follows one rejected save through the request, the toast, the exception and the rollback.
TEST_F(TabTest, AFailedEditToastsOnceAndReachesTheCaller) {
    showTab(inputs(), 1000);
    batchReplies.push_back(Reply::json(422, Json::object({{"message", "locked"}})));
    const auto before = find("li-skip")->quantity;
    // Calls the callback the tab gave to the list, so the edit takes the same path as one made in
    // a row.
    auto save = tab->panel()->list().inputs().onUpdate(find("li-skip"), {{"quantity", Json(9)}});
    bool failed = false;
    // A throw from settle() is how the failure arrives here. It is noted and not asserted inside
    // the handler, so the checks below run either way.
    try {
        settle(save);
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(failed) << "the failure reaches the caller";
    // A count of 1 also rules out a silent second attempt after the 422.
    EXPECT_EQ(count("PUT", "/go-api/line-items/batch-edit"), 1u);
    pumpUntilIdle();
    const auto shownToasts = toasts();
    // Counts by the start of the text, so toasts from elsewhere do not disturb the result and the
    // wording after the prefix is left open.
    const auto ours = std::count_if(shownToasts.begin(), shownToasts.end(), [](const std::string& t) {
        return t.rfind("Failed to update line item: ", 0) == 0;
    });
    EXPECT_EQ(ours, 1) << testing::PrintToString(shownToasts);
    EXPECT_EQ(find("li-skip")->quantity, before) << "rolled back";
}

// Expansion and ticks live in the list widget, so they last just as long as the tab keeps that
// widget when its layout changes.
TEST_F(TabTest, ResizingAcrossTheBreakKeepsTheTreesState) {
    showTab(inputs(), 1000);
    auto* tree = &list();
    tree->toggleExpansion("g-site");
    tree->setWarningsOnly(false);
    tree->setTagFilter({});
    tree->setChecked("li-skip", LineItemSelectionState::ticked);
    // Copied after the toggle, so the comparison holds whether g-site started open or closed.
    const auto expanded = tree->state().expandedParentIds;
    // Going from 1000 to 600 crosses the break at 768 without building a new tab, unlike reshow().
    window->resize(600, 700);
    ASSERT_TRUE(pumpUntil([&] { return !tab->desktop(); }));
    pumpUntilIdle();
    // Comparing addresses catches a list that was rebuilt and had its state copied over, which the
    // two checks after it would let through.
    EXPECT_EQ(&list(), tree) << "the same tree widget";
    EXPECT_EQ(list().state().expandedParentIds, expanded);
    EXPECT_TRUE(list().state().selectedIds.contains("li-skip"));
}

TEST_F(TabTest, ALoadFailureShowsItsError) {
    // An assessment without a tree: the fixture's route answers 404.
    auto in = inputs();
    in.assessmentId = "a-missing";
    // showTab() waits for the width and layout alone, so it also returns when the items fail to
    // load. The error is awaited separately.
    showTab(in, 1000);
    ASSERT_TRUE(pumpUntil([&] { return shown("line_items_tab_error"); }));
    EXPECT_EQ(text("line_items_tab_error_title"), "Failed to load line items");
    EXPECT_NE(text("line_items_tab_error_text"), "");
    // The error takes the place of the content and is not shown next to it.
    EXPECT_FALSE(shown("line_items_tab_content"));
}

// The pane is shown by itself, without the tab, so selecting goes through the provider and closing
// through onClose.
TEST_F(TabTest, TheDetailsPaneShowsTheSelectionAndClearsItOnClose) {
    int closes = 0;
    LineItemDetailsPaneInputs in;
    in.assessmentId = kId;
    in.readOnly = false;
    in.onClose = [&closes] { ++closes; };
    auto* pane = Gtk::manage(new LineItemDetailsPane(screenRef(), in));
    show(pane);
    ASSERT_NE(pane->panel(), nullptr);
    EXPECT_EQ(pane->panel()->inputs().selection.type, SelectionType::none) << "the empty state";
    pane->close();
    EXPECT_EQ(closes, 1) << "closing with nothing selected still calls onClose";

    container->read(selectedLineItemIdProvider(kId).notifier())->select("li-skip");
    pumpUntilIdle();
    EXPECT_EQ(pane->panel()->inputs().selection.type, SelectionType::lineItem);
    // The change signal makes the items load again, so the same id may then belong to a new
    // object. The pane has to move on to it.
    notifyLineItemsChanged(screenRef(), kId);
    drainRequests();
    // Compares pointers, not ids, as an outdated object would still carry the same id. The null
    // check comes first because there may be no item while loading.
    EXPECT_TRUE(pumpUntil([&] {
        const auto now = container->read(selectedLineItemProvider(kId));
        return now && std::get<vondi::LineItemPtr>(pane->panel()->inputs().selection.item) == now;
    })) << "the refetched item";
    // With an item selected, closing must both clear the selection and call onClose, which brings
    // `closes` from 1 to 2.
    pane->close();
    EXPECT_EQ(selected(), std::nullopt);
    EXPECT_EQ(closes, 2);
}

}  // namespace
}  // namespace quillory::tender_testing
