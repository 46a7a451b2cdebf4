// The main content: the photo's line items and their totals, the header,
// the viewer and chips, the line-item actions and their dialogs, and box
// mode in the main content and in the enlarged view.

#include "app/screens/assessments/widgets/add_line_item_dialog.h"
#include "app/screens/assessments/widgets/enlarged_main_content_dialog.h"
#include "app/screens/assessments/widgets/line_items/edit_line_item_dialog.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/main_content.h"
#include "app/screens/assessments/widgets/responsive_assessment_layout.h"
#include "app/screens/assessments/widgets/tests/details_tab/details_fixture.h"
#include "app/services/providers/change_signals.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace quillory::details_testing {
namespace {

using testing_support::findByType;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

std::vector<std::string> ids(const std::vector<vondi::LineItemPtr>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item->id);
    return out;
}

// Two photos at the Kitchen (one with blanks), one in the Bathroom, one without a location.
std::vector<vondi::AssessmentImagePtr> photos() {
    return {photo("p1", " Kitchen "), photo("p2", "Kitchen"), photo("p3", "Bathroom"), photo("p4")};
}

// The kinds are mixed on purpose: g1 and g2 are general, f1 is linked to a file, the others to
// photos. The second photo's item k2 comes before the first photo's k1, so tree order can be told
// from photo order.
Json mixedTree() {
    return treeReply({line("g1", 1), line("k2", 2, "p2"), line("f1", 3, std::nullopt, "file-1"), line("k1", 4, "p1"),
                      line("b1", 5, "p3"), line("n4", 6, "p4"), line("g2", 7)});
}

TEST(LineItemsOfPhoto, ThePlacesItemsThenTheGeneralOnesInTreeOrder) {
    std::vector<vondi::LineItemPtr> top;
    // The tree is kept in a variable because the loop below walks a part of it; a temporary would
    // be gone before the first item was read.
    const Json tree = mixedTree();
    for (const auto& item : tree["allItems"]) top.push_back(vondi::LineItem::fromJson(item));
    const auto images = photos();
    // For p1 the place is "Kitchen" once trimmed, which p2 shares, so k2 (order 2) and k1 (order
    // 4) come first. The general g1 and g2 follow, although g1 has order 1. The file's item f1 is
    // listed for no photo.
    const struct {
        std::size_t photo;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"k2", "k1", "g1", "g2"}},  // " Kitchen ": every photo at the trimmed place
        {1, {"k2", "k1", "g1", "g2"}},
        {2, {"b1", "g1", "g2"}},
        {3, {"n4", "g1", "g2"}},  // no location: its own items only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(images[c.photo]->id);
        EXPECT_EQ(ids(lineItemsOfPhoto(top, images, images[c.photo])), c.expected);
    }
}

// The column's end is fixed at 500 in every case. Scrolling down at 100 moves the column, and at
// 500 the list. Scrolling up with the list at 40 moves the list back first, and only at 0 does the
// column follow.
TEST(ColumnTakesScroll, TheColumnMovesFirstDownAndLastUp) {
    const struct {
        const char* what;
        double delta, column, listOffset;
        bool column_takes;
    } cases[] = {
        {"down, the column short of its end", 1, 100, 0, true},
        {"down, the column at its end: the list scrolls", 1, 500, 0, false},
        {"up, the list scrolled: the list first", -1, 500, 40, false},
        {"up, the list at its top: the column", -1, 500, 0, true},
        {"up, both at the top", -1, 0, 0, false},
        {"sideways", 0, 100, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(columnTakesScroll(c.delta, c.column, 500, c.listOffset), c.column_takes);
    }
}

// Places the main content with callbacks that write what they were given into a log, so a test can
// check both which callbacks ran and their order. The saves for a child item and for an edit stay
// open until the test completes them, which lets it look at the state in between.
class MainContentTest : public DetailsTabTest {
protected:
    MainContent* content = nullptr;
    std::vector<std::string> calls;
    // Exit actions in the order they were handed over. The last one is the one the screen would
    // hold, and the earlier ones are kept so that tests can call them late.
    std::vector<ExitBoxModeAction> registered;
    std::vector<std::vector<DamageBox>> drawn;
    // The save now under way. It must be reset before a second save is awaited, or has_value would
    // still report the first.
    std::optional<engine::Completer<void>> pendingSave;

    // Builds a full set of inputs each time, with new photo objects and p1 selected. Without
    // editable there is no tag edit, no child add and no item update, which is how a snapshot is
    // set up.
    MainContentInputs inputs(bool editable = true) {
        MainContentInputs in;
        in.assessmentId = kId;
        in.images = photos();
        in.selectedImage = in.images[0];
        in.imageTitle = "Kitchen (All items in this location)";
        in.onImageSelected = [this](vondi::AssessmentImagePtr image) { calls.push_back("image " + image->id); };
        in.onNewDamageBoxes = [this](std::vector<DamageBox> boxes) {
            // The mode is read at the moment of the call, so the log shows whether box mode was
            // still on when the boxes arrived.
            calls.push_back(std::string("boxes, box mode ") + (content->boxMode() ? "on" : "off"));
            drawn.push_back(std::move(boxes));
        };
        in.registerExitBoxMode = [this](ExitBoxModeAction exit) { registered.push_back(std::move(exit)); };
        in.onDamageTagSelected = [this](const DamageTag& tag) { calls.push_back("tag " + tag.id); };
        in.onDamageTagDetails = [this](const DamageTag& tag) { calls.push_back("details " + tag.id); };
        in.onDamageTagDelete = [this](const DamageTag& tag) { calls.push_back("delete " + tag.id); };
        in.onLineItemSelected = [this](vondi::LineItemPtr item) { calls.push_back("select " + item->id); };
        in.onSelectionTypeChanged = [this](SelectionType type) {
            calls.push_back(type == SelectionType::lineItem ? "type lineItem" : "type other");
        };
        // This action and the delete below finish at once, with nothing to wait for, unlike the
        // child add and the update.
        in.onLineItemAdd = [this](vondi::LineItemPtr item) -> engine::Future<void> {
            calls.push_back("add " + item->name.value_or(""));
            co_return;
        };
        in.onLineItemDelete = [this](vondi::LineItemPtr item) -> engine::Future<void> {
            calls.push_back("remove " + item->id);
            co_return;
        };
        if (editable) {
            in.onDamageTagEdit = [this](const DamageTag& tag) { calls.push_back("edit " + tag.id); };
            // The items are taken by value because the coroutine suspends at the save, and its
            // frame needs its own copies for that time.
            in.onChildLineItemAdd = [this](vondi::LineItemPtr child, vondi::LineItemPtr parent) -> engine::Future<void> {
                calls.push_back("add child " + child->name.value_or("") + " to " + parent->id);
                pendingSave.emplace();
                co_await pendingSave->future();
            };
            in.onLineItemUpdate = [this](vondi::LineItemPtr item, std::map<std::string, Json> changes) -> engine::Future<void> {
                std::string keys;
                // Each value is read as a string, so tests edit text fields only. The map is
                // sorted by key, which keeps the log entry the same on every run.
                for (const auto& [key, value] : changes) keys += " " + key + "=" + value.get<std::string>();
                calls.push_back("update " + item->id + keys);
                pendingSave.emplace();
                co_await pendingSave->future();
            };
        }
        return in;
    }
    // Watching the tree and draining the requests come first, so the tree has normally arrived
    // before the widget is built. With holdTrees set the reply is still out, and the widget starts
    // in its loading state.
    MainContent& place(MainContentInputs in) {
        watch(assessmentLineItemsProvider(kId));
        drainRequests();
        content = &show(Gtk::manage(new MainContent(screenRef(), std::move(in))));
        // The chips and the list come in turns after the photo's first frames.
        EXPECT_TRUE(pumpUntil([&] {
            auto* list = content->lineItemList();
            return list && list->get_mapped() && list->get_allocated_width() > 1;
        }));
        pumpUntilIdle();
        return *content;
    }
    // Null stands for a hidden bar. Otherwise the pointer leads into the bar's live inputs, so
    // tests ask again after each change and do not keep it.
    const LineItemTotalBarInputs* bar() {
        return content->totalBar()->get_visible() ? &content->totalBar()->inputs() : nullptr;
    }
    void setMode(LineItemDisplayMode mode) {
        container->read(lineItemDisplayModeProvider.notifier())->setState(mode);
        pumpUntilIdle();
    }
    void waitForFrame() {
        // The content hands over its exit action only after its first frames, so a registered one
        // is the sign that they have passed. A failed assertion here leaves only this helper and
        // not the test that called it.
        ASSERT_TRUE(testing_support::pumpUntil([&] { return !registered.empty(); }));
    }
    template <typename D>
    D* dialog() {
        D* found = nullptr;
        // Dialogs come up some turns after the click, so this looks for up to two seconds and
        // returns null when none appears.
        testing_support::pumpUntil([&] { return (found = findByType<D>(*window)) != nullptr; }, std::chrono::seconds(2));
        return found;
    }
    void setEntry(const char* name, const char* text) {
        auto* entry = dynamic_cast<Gtk::Entry*>(named(name));
        // The old text is cleared first, so that typing replaces a value already in the field and
        // does not add to it.
        entry->set_text("");
        testing_support::typeInto(*entry, text);
    }
    // The add dialog's fields, filled in and confirmed.
    void addItem(const char* name) {
        setEntry("add_item_name", name);
        setEntry("add_item_quantity", "2");
        setEntry("add_item_unit_price", "10");
        auto* unit = dynamic_cast<Gtk::ComboBoxText*>(named("add_item_unit"));
        // A unit is picked only when none is active, so one that the dialog has already chosen is
        // left alone.
        if (unit && unit->get_active_row_number() < 0) unit->set_active(0);
        dynamic_cast<Gtk::TextView*>(named("add_item_description"))->get_buffer()->set_text(std::string(name) + " laid");
        pumpUntilIdle();
        testing_support::click(*window, "add_item_confirm");
        // A confirm that is refused leaves its reason in a visible label whose name ends in
        // "_error". Reporting it here names the cause, where the test would otherwise only time
        // out waiting for the save.
        for (auto* widget : testing_support::widgetTree(*window)) {
            const std::string id = widget->get_name();
            if (id.ends_with("_error") && widget->get_visible())
                ADD_FAILURE() << id << ": " << dynamic_cast<Gtk::Label*>(widget)->get_text();
        }
    }
};

// Takes one content through loading, failure and recovery. In the first two the list is empty, the
// count is 0 and there is no bar, while the photo stays on screen.
TEST_F(MainContentTest, ATreeLoadingOrFailedListsNothingAndDrawsNoBar) {
    holdTrees = true;
    place(inputs());
    EXPECT_TRUE(content->listedItems().empty());
    EXPECT_EQ(labelText("scope_of_works_title"), "Scope of Works (0)");
    EXPECT_EQ(bar(), nullptr);
    EXPECT_TRUE(shown("image_viewer"));

    // Holding is switched off before the waiting request gets its error, so that any request made
    // after it is answered straight away.
    holdTrees = false;
    trees.erase(kId);
    backend.releasePending(tender_testing::Reply::json(500, Json::object({{"error", "down"}})));
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        // The clock moves on by a second at every check, so timed waits between attempts run out
        // until the provider reports its error.
        clock->advance(std::chrono::seconds(1));
        return container->read(assessmentLineItemsProvider(kId)).hasError();
    }));
    pumpUntilIdle();
    EXPECT_TRUE(content->listedItems().empty());
    EXPECT_EQ(labelText("scope_of_works_title"), "Scope of Works (0)");
    EXPECT_EQ(bar(), nullptr);

    trees[kId] = mixedTree();
    // The signal makes the provider fetch again. Of the seven lines now in the tree, the four that
    // belong to the Kitchen or are general are listed.
    notifyLineItemsChanged(screenRef(), kId);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return content->listedItems().size() == 4; }));
    EXPECT_EQ(ids(content->listedItems()), (std::vector<std::string>{"k2", "k1", "g1", "g2"}));
    EXPECT_EQ(labelText("scope_of_works_title"), "Scope of Works (4)");
}

// Three hundred rows on one photo show that only those near the view are built, how the wheel is
// shared between column and list, and that a build happens only for a real change.
TEST_F(MainContentTest, ALongListBuildsTheRowsInViewInsideTheColumnAndBuildsOncePerChange) {
    std::vector<Json> lines;
    for (int n = 0; n < 300; ++n) lines.push_back(line("li" + std::to_string(n), n, "p1"));
    trees[kId] = treeReply(lines);
    place(inputs());
    ASSERT_EQ(content->listedItems().size(), 300u);
    auto* cards = content->lineItemList()->cardList();
    ASSERT_NE(cards, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return content->lineItemList()->builtCardCount() > 0; }));
    EXPECT_LT(content->lineItemList()->builtCardCount(), 60u);
    EXPECT_NE(named("line_item_row_li0"), nullptr);
    EXPECT_EQ(named("line_item_row_li299"), nullptr);
    // One viewport at most: at the column's end the strip and the list fill the view.
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(named("main_content_scroll"));
    ASSERT_TRUE(pumpUntil([&] { return content->lineItemList()->get_allocated_height() > 100; }));
    EXPECT_LE(content->lineItemList()->get_allocated_height(), scroll->get_allocated_height());
    EXPECT_GT(scroll->get_vadjustment()->get_upper(), scroll->get_allocated_height() + 500);

    // The wheel over the list moves the column down to its end first, then the list.
    auto column = scroll->get_vadjustment();
    const double columnEnd = column->get_upper() - column->get_page_size();
    // The column is put 60 px short of its end, so one wheel step reaches the end and stops there
    // without passing anything on to the list. The second step then moves the list alone.
    column->set_value(columnEnd - 60);
    pumpUntilIdle();
    testing_support::InputDriver driver(*window);
    // The point is worked out anew for each step, because the list moves within the window as the
    // column scrolls.
    const auto overList = [&] { return driver.at(*cards, 40, 100); };
    driver.scroll(overList(), 0, 1);
    EXPECT_DOUBLE_EQ(column->get_value(), columnEnd);
    EXPECT_EQ(cards->offset(), 0);
    driver.scroll(overList(), 0, 1);
    EXPECT_GT(cards->offset(), 0);
    EXPECT_DOUBLE_EQ(column->get_value(), columnEnd);

    // The last row, reached by scrolling the list.
    cards->jumpToIndex(cards->rowCount() - 1);
    ASSERT_TRUE(pumpUntil([&] { return named("line_item_row_li299") != nullptr; }));
    // Rows scrolled away are hidden at once and leave the list after the frame.
    EXPECT_TRUE(pumpUntil([&] { return named("line_item_row_li0") == nullptr; }));

    // A counter bump or preferences set to what they are change nothing: no build.
    const int builds = content->builds();
    notifyLineItemsChangedWithoutTreeRefresh(screenRef());
    container->read(lineItemDisplayModeProvider.notifier())->setState(LineItemDisplayMode::cards);
    pumpUntilIdle();
    EXPECT_EQ(content->builds(), builds);
    // A short list takes only its rows.
    trees[kId] = treeReply({line("k1", 1, "p1")});
    notifyLineItemsChanged(screenRef(), kId);
    ASSERT_TRUE(pumpUntil([&] { return content->listedItems().size() == 1; }));
    EXPECT_EQ(content->builds(), builds + 1);
    ASSERT_TRUE(pumpUntil([&] { return content->lineItemList()->get_allocated_height() < 300; }));
}

// The table comes a few frames after the first build: a bump meanwhile is no change either.
TEST_F(MainContentTest, ABumpBeforeTheTableIsMadeBuildsNothing) {
    trees[kId] = treeReply({line("li0", 0, "p1")});
    setMode(LineItemDisplayMode::table);
    watch(assessmentLineItemsProvider(kId));
    drainRequests();
    // The tree is in before the content is made, so the items can be listed at once and the table
    // is the part still to come.
    ASSERT_TRUE(pumpUntil([&] { return container->read(assessmentLineItemsProvider(kId)).valueOrNull() != nullptr; }));
    // Not show(): it waits until idle, by when the table is made.
    content = Gtk::manage(new MainContent(screenRef(), inputs()));
    host->pack_start(*content, true, true);
    content->show_all();
    // The value -1 means that the bump has not been sent yet. It is replaced at the bump, so the
    // signal goes out once although the condition is checked many times.
    int builds = -1;
    ASSERT_TRUE(pumpUntil([&] {
        // This is the gap under test: the item is already listed, but the list widget does not
        // exist yet.
        if (builds < 0 && content->listedItems().size() == 1 && !content->lineItemList()) {
            builds = content->builds();
            notifyLineItemsChangedWithoutTreeRefresh(screenRef());
        }
        return content->lineItemList() != nullptr;
    }));
    // Had the table appeared before the gap was seen, the comparison below would prove nothing, so
    // that case fails here.
    ASSERT_GE(builds, 0) << "bumped before the table was made";
    pumpUntilIdle();
    EXPECT_TRUE(content->tableMode());
    EXPECT_EQ(content->builds(), builds);
}

// One parent with two children gives a title count of 1, as only the top level is listed, but an
// item count of 3 in the bar. The total is the parent's own cost, without the children's 100 and
// 200 added to it again.
TEST_F(MainContentTest, TheBarCountsEveryLevelAndTotalsTheListedItems) {
    Json parent = line("parent", 1, "p1", std::nullopt, 300);
    parent["costBeforeMargin"] = 0;
    parent["childLineItems"] = Json::array({line("c1", 1, "p1", std::nullopt, 100), line("c2", 2, "p1", std::nullopt, 200)});
    trees[kId] = treeReply({parent});
    place(inputs());
    EXPECT_EQ(labelText("scope_of_works_title"), "Scope of Works (1)");
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->itemCount, 3);
    EXPECT_DOUBLE_EQ(bar()->total, content->listedItems()[0]->cost().value_or(-1));
    // The parent's cost before margin is 0, and the bar takes that as no figure at all and not as
    // an amount of zero.
    EXPECT_FALSE(bar()->costBeforeMargin.has_value());
    EXPECT_EQ(bar()->taxName, "TAX");
    EXPECT_EQ(bar()->style, LineItemTotalBarStyle::full);

    // Bounded: the bar stays at the bottom, the column scrolls above it.
    const auto barBottom = content->totalBar()->get_allocation().get_y() + content->totalBar()->get_allocated_height();
    EXPECT_EQ(barBottom, content->get_allocated_height());
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(named("main_content_scroll"));
    EXPECT_LT(scroll->get_allocated_height(), scroll->get_vadjustment()->get_upper());

    auto in = inputs();
    in.taxName = "GST";
    in.taxRate = 0.1;
    content->setInputs(std::move(in));
    pumpUntilIdle();
    EXPECT_EQ(bar()->taxName, "GST");
    EXPECT_EQ(bar()->taxRate, 0.1);

    setMode(LineItemDisplayMode::table);
    EXPECT_TRUE(content->tableMode());
    // The bar belongs to the card view: table mode hides it, and going back to cards shows it
    // again.
    EXPECT_EQ(bar(), nullptr);
    setMode(LineItemDisplayMode::cards);
    ASSERT_NE(bar(), nullptr);
    // Table mode needs the update action: a snapshot keeps its bar.
    content->setInputs(inputs(false));
    setMode(LineItemDisplayMode::table);
    EXPECT_FALSE(content->tableMode());
    EXPECT_NE(bar(), nullptr);

    content->setInputs(inputs());
    setMode(LineItemDisplayMode::cards);
    ASSERT_NE(bar(), nullptr);
    // The window narrowing alone takes the bar away, widening brings it back.
    resize(767);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return bar() == nullptr; }));
    resize(768);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return bar() != nullptr; }));
}

// The listed item objects stay the same through the edit, so a check that compares only pointers
// would see no change and keep the old total of 100.
TEST_F(MainContentTest, AnEditMadeInPlaceIsTotalledAgain) {
    trees[kId] = treeReply({line("k1", 1, "p1", std::nullopt, 100)});
    place(inputs());
    ASSERT_NE(bar(), nullptr);
    EXPECT_DOUBLE_EQ(bar()->total, 100);
    // The tree's own edits change its items in place: the same objects with new figures.
    auto tree = container->read(assessmentLineItemsProvider(kId).notifier());
    ASSERT_TRUE(tree->applyOptimisticUpdate("k1", Json::object({{"quantity", 3}, {"unitPrice", 50}})));
    pumpUntilIdle();
    // The expected figure is read from the item itself, so the test does not depend on how cost is
    // worked out. The check that it is no longer 100 makes sure that the edit took effect.
    const double edited = content->listedItems()[0]->cost().value_or(-1);
    EXPECT_NE(edited, 100);
    ASSERT_NE(bar(), nullptr);
    EXPECT_DOUBLE_EQ(bar()->total, edited);
}

TEST_F(MainContentTest, TheTreeInTheColumnOffersItsOutlineAsAMenuNeverTheRail) {
    Json first = line("g1", 1, "p1");
    first["lineItemType"] = "GROUP";
    first["childLineItems"] = Json::array({line("c1", 1, "p1")});
    Json second = line("g2", 2, "p1");
    second["lineItemType"] = "GROUP";
    second["childLineItems"] = Json::array({line("c2", 1, "p1")});
    trees[kId] = treeReply({first, second});
    // Everything that could favour the rail is in place before the content is made: the outline
    // preference is on, the window is 1920 wide and the tree has two groups with children.
    container->read(lineItemOutlinePreferenceProvider.notifier())->setState(true);
    resize(1920);
    place(inputs());
    auto* list = content->lineItemList();
    ASSERT_NE(list, nullptr);
    // The width is waited for so that a missing rail cannot be put down to a list that was still
    // narrow.
    ASSERT_TRUE(pumpUntil([&] { return list->builtCardCount() > 0 && list->get_allocated_width() >= 1200; }));
    pumpUntilIdle();
    EXPECT_TRUE(list->outline().has_value());
    EXPECT_EQ(list->rail(), nullptr);
}

TEST_F(MainContentTest, TheHeaderShowsTitleProcessingAndTheBoxModeToggle) {
    auto in = inputs();
    in.imageTitle.reset();
    place(std::move(in));
    // The exit action is called further down through registered.back(), which needs at least one
    // entry.
    waitForFrame();
    EXPECT_EQ(labelText("main_content_title"), "Selected Image");
    EXPECT_FALSE(shown("main_content_processing"));
    auto in2 = inputs();
    in2.isProcessing = true;
    content->setInputs(std::move(in2));
    pumpUntilIdle();
    EXPECT_EQ(labelText("main_content_title"), "Kitchen (All items in this location)");
    EXPECT_TRUE(shown("main_content_spinner"));
    EXPECT_EQ(labelText("main_content_processing"), "Processing...");

    auto* toggle = named("main_content_box_mode");
    const auto tooltip = [&] { return std::string(toggle->get_tooltip_text()); };
    EXPECT_EQ(tooltip(), "Add Damage Box");
    // The exit action only ever turns the mode off. If it toggled, calling it now would turn box
    // mode on.
    registered.back()();  // exit while off: nothing
    EXPECT_FALSE(content->boxMode());
    testing_support::click(*window, "main_content_box_mode");
    EXPECT_TRUE(content->boxMode());
    EXPECT_EQ(tooltip(), "Exit Box Mode");
    EXPECT_TRUE(content->imageViewer()->inputs().boxMode);
    testing_support::click(*window, "main_content_box_mode");
    EXPECT_FALSE(content->boxMode());
    EXPECT_EQ(tooltip(), "Add Damage Box");

    EXPECT_EQ(std::string(named("main_content_maximize")->get_tooltip_text()), "Maximize");
    testing_support::click(*window, "main_content_maximize");
    EXPECT_NE(content->enlargedView(), nullptr);
    EXPECT_TRUE(shown("enlarged_main_content"));
}

// d1 lies on the selected photo p1 and d2 on p3. The viewer gets only d1, while the chips offer
// both, so a chip can lead to a damage on another photo.
TEST_F(MainContentTest, TheViewerAndChipsShowThisPhotosItemsAndATagOnAnotherPhotoSwitchesFirst) {
    trees[kId] = mixedTree();
    auto here = damage("d1", "p1", {"k1"});
    auto there = damage("d2", "p3");
    const struct {
        const char* what;
        vondi::DamageItemPtr selected;
        vondi::DamageItemPtr active;
    } cases[] = {{"none selected", nullptr, nullptr}, {"selected on this photo", here, here},
                 {"selected on another photo", there, nullptr}};
    place(inputs());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto in = inputs();
        in.damageItems = {here, there};
        in.damageTags = DataConverter::convertToDamageTagList(in.damageItems);
        in.selectedDamageItem = c.selected;
        content->setInputs(std::move(in));
        pumpUntilIdle();
        const auto& viewer = content->imageViewer()->inputs();
        ASSERT_EQ(viewer.damageItems.size(), 1u);
        EXPECT_EQ(viewer.damageItems[0]->id, "d1");
        // A selected damage is active in the viewer only when it lies on the shown photo. With d2
        // selected, the viewer has no active one.
        EXPECT_EQ(viewer.activeDamageItem, c.active);
        const auto& list = content->lineItemList()->inputs();
        if (c.selected == here) {
            EXPECT_EQ(list.selectedIds, (std::set<std::string>{"k1"}));
            // The damage's colour has no alpha, so full opacity is put into the top byte: 0x112233
            // would become 0xFF112233.
            EXPECT_EQ(list.selectedColor, 0xFF000000u | here->color().rgb());
        } else if (!c.selected) {
            EXPECT_FALSE(list.selectedIds.has_value());
        }
    }

    // The chips' widget names carry the tag's key and not its id, so the key is looked up in the
    // tags that are on show now.
    const auto tagOf = [&](const std::string& id) {
        for (const auto& tag : content->damageTags()->inputs().tags)
            if (tag.id == id) return "damage_tag_" + std::to_string(tag.key);
        return std::string("missing");
    };
    testing_support::click(*window, tagOf("d2"));
    // The photo has to change before the tag is selected, because the damage is not on the photo
    // shown so far.
    EXPECT_EQ(calls, (std::vector<std::string>{"image p3", "tag d2"}));
    calls.clear();
    // The callbacks only write to the log, so p1 is still the selected photo and d1 needs no
    // switch.
    testing_support::click(*window, tagOf("d1"));
    EXPECT_EQ(calls, (std::vector<std::string>{"tag d1"}));
}

TEST_F(MainContentTest, ATapSelectsAfterTheFrameNotDuringIt) {
    trees[kId] = mixedTree();
    place(inputs());
    waitForFrame();
    content->lineItemList()->inputs().onItemTap(content->listedItems()[1]);
    // Selecting may make the screen build again, so it is put off until after the list's click
    // handler has returned. Nothing may be in the log yet.
    EXPECT_TRUE(calls.empty()) << "not inside the list's own click";
    ASSERT_TRUE(testing_support::pumpUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"select k1", "type lineItem"}));
}

// Goes through the three ways to save. Adding is only passed on, while adding a child and editing
// build the content again, and only after the save has finished.
TEST_F(MainContentTest, AddAddsAndAddChildAndEditWaitThenRebuild) {
    trees[kId] = mixedTree();
    place(inputs());
    EXPECT_TRUE(content->lineItemList()->inputs().onAddChild);
    EXPECT_FALSE(content->lineItemList()->inputs().readOnly);

    testing_support::click(*window, "scope_of_works_add");
    ASSERT_NE(dialog<AddLineItemDialog>(), nullptr);
    addItem("Tiles");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"add Tiles"});

    // Add child: waits for the save, then builds again.
    calls.clear();
    content->lineItemList()->inputs().onAddChild(content->listedItems()[0]);
    ASSERT_NE(dialog<AddLineItemDialog>(), nullptr);
    EXPECT_NE(named("add_item_parent_name"), nullptr);
    addItem("Grout");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return pendingSave.has_value(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"add child Grout to k2"});
    int builds = content->builds();
    // With the save still open, even an idle loop must not bring a build. Completing it is what
    // sets off the next one.
    pumpUntilIdle();
    EXPECT_EQ(content->builds(), builds);
    pendingSave->complete();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return content->builds() > builds; }));

    // Edit: the changes go to the update, then it builds again.
    calls.clear();
    // Clears the save of the child item, so that the wait below sees the one made by the edit.
    pendingSave.reset();
    content->lineItemList()->inputs().onEdit(content->listedItems()[1]);
    ASSERT_NE(dialog<EditLineItemDialog>(), nullptr);
    setEntry("edit_item_name", "Kitchen tiles");
    testing_support::click(*window, "edit_item_confirm");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return pendingSave.has_value(); }));
    // Only the changed field reaches the update. The fields left as they were are not sent along.
    EXPECT_EQ(calls, std::vector<std::string>{"update k1 name=Kitchen tiles"});
    builds = content->builds();
    pendingSave->complete();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return content->builds() > builds; }));
}

// Without an update action the edit dialog still opens and can be confirmed, and the content
// builds again afterwards, but no callback receives the change.
TEST_F(MainContentTest, ASnapshotIsReadOnlyOffersNoAddChildAndItsEditSavesNothing) {
    trees[kId] = mixedTree();
    place(inputs(false));
    const auto& list = content->lineItemList()->inputs();
    EXPECT_TRUE(list.readOnly);
    EXPECT_FALSE(list.onAddChild);
    EXPECT_FALSE(list.onUpdate);
    const int builds = content->builds();
    list.onEdit(content->listedItems()[1]);
    ASSERT_NE(dialog<EditLineItemDialog>(), nullptr);
    setEntry("edit_item_name", "Changed");
    testing_support::click(*window, "edit_item_confirm");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return content->builds() > builds; }));
    EXPECT_TRUE(calls.empty());
}

// Drawing does not end box mode in the main content. The screen ends it through the exit action
// once it has dealt with the boxes, and if its input is cancelled the user can draw again.
TEST_F(MainContentTest, NewBoxesKeepBoxModeUntilTheScreenEndsIt) {
    place(inputs());
    waitForFrame();
    content->toggleBoxMode();
    content->imageViewer()->reportNewBoxes({{0.1, 0.2, 0.3, 0.4}});
    EXPECT_EQ(calls, std::vector<std::string>{"boxes, box mode on"});
    EXPECT_EQ(drawn, (std::vector<std::vector<DamageBox>>{{{0.1, 0.2, 0.3, 0.4}}}));
    EXPECT_TRUE(content->boxMode()) << "a cancelled input leaves it on";
    registered.back()();
    EXPECT_FALSE(content->boxMode());
}

// Follows the exit action as it passes from the main content to the enlarged view and back, while
// each of the two keeps a box mode of its own.
TEST_F(MainContentTest, TheEnlargedViewHasItsOwnBoxModeAndHandsTheExitBack) {
    auto here = damage("d1", "p1");
    auto other = damage("d2", "p1");
    AssessmentDetailState state;
    state.damageItems = {here};
    state.selectedDamageItem = here;
    // The state is scripted before the content is placed, because the enlarged view takes its
    // damages from there and not from the inputs of the main content.
    auto controller = detail();
    controller->put(state);
    std::optional<bool> modeWhenCalled;
    auto in = inputs();
    in.isProcessing = true;
    in.damageItems = {here};
    in.selectedDamageItem = here;
    // Replaces the usual callback to read the enlarged view's mode at the moment the boxes arrive.
    // The view must be open by then, as the pointer to it is used directly.
    in.onNewDamageBoxes = [&](std::vector<DamageBox> boxes) {
        modeWhenCalled = content->enlargedView()->boxMode();
        drawn.push_back(std::move(boxes));
    };
    place(std::move(in));
    waitForFrame();
    ExitBoxModeAction mainExit = registered.back();
    content->toggleBoxMode();
    content->showEnlargedView();
    EnlargedMainContentDialog* enlarged = content->enlargedView();
    ASSERT_NE(enlarged, nullptr);
    // The enlarged view hands over its own exit action when it opens. The first entry came from
    // the main content, the second is the view's.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return registered.size() == 2; }));
    ExitBoxModeAction enlargedExit = registered.back();

    // Its header.
    EXPECT_EQ(std::string(named("enlarged_minimize")->get_tooltip_text()), "Minimize");
    EXPECT_EQ(labelText("enlarged_title"), "Kitchen (All items in this location)");
    EXPECT_EQ(labelText("enlarged_processing"), "Processing...");
    EXPECT_EQ(std::string(named("enlarged_box_mode")->get_tooltip_text()), "Add Damage Box");
    EXPECT_EQ(std::string(named("enlarged_close")->get_tooltip_text()), "Close");
    EXPECT_FALSE(enlarged->boxMode()) << "the main content's box mode is not carried over";

    // The chips follow the detail state while it is open.
    EXPECT_EQ(enlarged->damageTags()->inputs().tags.size(), 1u);
    state.damageItems = {here, other};
    // Only the detail state changes here, with no new inputs for the main content, and the open
    // view's chips go from one to two.
    controller->put(state);
    pumpUntilIdle();
    EXPECT_EQ(enlarged->damageTags()->inputs().tags.size(), 2u);
    EXPECT_EQ(enlarged->imageViewer()->inputs().activeDamageItem, here);

    // Drawing leaves its box mode first, then hands the boxes on.
    testing_support::click(*window, "enlarged_box_mode");
    EXPECT_TRUE(enlarged->boxMode());
    EXPECT_EQ(std::string(named("enlarged_box_mode")->get_tooltip_text()), "Exit Box Mode");
    enlarged->imageViewer()->reportNewBoxes({{0.5, 0.5, 0.1, 0.1}});
    EXPECT_EQ(modeWhenCalled, std::optional<bool>(false));
    EXPECT_FALSE(enlarged->boxMode());
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(content->boxMode()) << "the main content keeps its own mode";

    testing_support::click(*window, "enlarged_close");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return content->enlargedView() == nullptr; }));
    // The pointer to the view and its widget are waited for separately, as the widget may stay in
    // the window for some time after the pointer is cleared.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return named("enlarged_main_content") == nullptr; }));
    EXPECT_TRUE(content->boxMode());
    // The screen holds the main content's exit again; the closed view's does nothing.
    ASSERT_EQ(registered.size(), 3u);
    // The screen may still call an action it was given earlier. After the view has closed, this
    // must neither touch it nor end the main content's mode.
    enlargedExit();
    EXPECT_TRUE(content->boxMode());
    registered.back()();
    EXPECT_FALSE(content->boxMode());
    content->toggleBoxMode();
    mainExit();
    EXPECT_FALSE(content->boxMode());  // the first one it handed over still works
}

// The same content widget is handed to the layout in each step, so it is moved between
// arrangements and not made again. The enlarged view belongs to it and must not close on the way.
TEST_F(MainContentTest, TheEnlargedViewStaysOpenWhileTheLayoutAroundItRearranges) {
    watch(assessmentLineItemsProvider(kId));
    drainRequests();
    content = Gtk::manage(new MainContent(screenRef(), inputs()));
    auto* panel = Gtk::manage(new Gtk::Label("panel"));
    const auto layoutInputs = [&](Gtk::Widget* right) {
        return ResponsiveAssessmentLayoutInputs{.mainContent = content, .rightPanel = right};
    };
    auto& layout = show(Gtk::manage(new ResponsiveAssessmentLayout(screenRef(), layoutInputs(nullptr))));
    waitForFrame();
    content->showEnlargedView();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return registered.size() == 2; }));
    const struct {
        const char* what;
        std::function<void()> step;
    } steps[] = {
        {"the screen's next build", [&] { layout.setInputs(layoutInputs(nullptr)); }},
        {"a panel appearing", [&] { layout.setInputs(layoutInputs(panel)); }},
        {"narrowing across the breakpoint", [&] { resize(700); }},
        {"the panel going", [&] { layout.setInputs(layoutInputs(nullptr)); }},
        {"widening again", [&] { resize(1280); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        pumpUntilIdle();
        EXPECT_NE(content->enlargedView(), nullptr);
        EXPECT_TRUE(shown("enlarged_main_content"));
        // Closing would have handed the main content's exit back and made it three, so a count of
        // 2 also rules out a view that closed and opened again between the checks.
        EXPECT_EQ(registered.size(), 2u) << "the screen still holds the enlarged view's exit";
    }
}

TEST_F(MainContentTest, AScreenDestroyedUnderAnOpenEnlargedViewIsNotCalledBack) {
    // Stands for the damage screen: its actions must not run once it is being destroyed.
    struct Screen : Gtk::Box {
        // The flag is shared because the callback still reads it when the screen itself is already
        // gone.
        std::shared_ptr<bool> gone = std::make_shared<bool>(false);
        // This body runs before the base class takes the children down, so a callback made while
        // the content is being destroyed already finds the flag set.
        ~Screen() override { *gone = true; }
    };
    auto* screen = Gtk::manage(new Screen());
    int lateCalls = 0;
    auto in = inputs();
    // Takes its own copy of the flag and no pointer to the screen. Calls after the destruction has
    // begun are counted and not stored.
    in.registerExitBoxMode = [this, gone = screen->gone, &lateCalls](ExitBoxModeAction exit) {
        if (*gone) ++lateCalls;
        else registered.push_back(std::move(exit));
    };
    watch(assessmentLineItemsProvider(kId));
    drainRequests();
    content = Gtk::manage(new MainContent(screenRef(), std::move(in)));
    screen->pack_start(*content, true, true);
    show(screen);
    waitForFrame();
    content->showEnlargedView();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return registered.size() == 2; }));

    // Destroys the screen from the loop with the enlarged view still open. The view must leave the
    // window, but without handing the exit action back as it does when it is closed by the user.
    engine::ui::destroyOnIdle(*screen);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return named("enlarged_main_content") == nullptr; }));
    pumpUntilIdle();
    EXPECT_EQ(lateCalls, 0);
}

}  // namespace
}  // namespace quillory::details_testing
