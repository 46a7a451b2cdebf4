/*
 * These tests run the material list tab on a GTK window against a scripted backend, then check its
 * row and card widgets on their own. A JSON schedule is served to the tab, widgets are found by
 * name and tapped, and the checks read label texts, list row keys, tab state and logged requests.
 * Handlers set up in the fixture read their replies when a request comes in, so a test changes the
 * schedule before it opens the tab and the batch reply before it makes an edit. Taps and toggles
 * go through helpers that lay the window out again, because the list builds rows only as they are
 * needed. The clock is advanced by hand wherever a retry or an animation has to pass.
 */
#include "app/screens/assessments/tender/widgets/material/material_cards.h"
#include "app/screens/assessments/tender/widgets/material/material_group_row.h"
#include "app/screens/assessments/tender/widgets/material_list_tab.h"
#include "app/screens/assessments/tender/widgets/tests/material_tier_fixture.h"
#include "app/screens/assessments/tender/widgets/tests/tender_kit_fixture.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "engine/ui/virtual_list.h"
#include "plugins/clipboard/client/clipboard.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/crm/contacts_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

using quillory::material_testing::withExactTier;

namespace {

using namespace assessment_views_testing;
using quillory::MaterialListTab;

// Takes the place of the platform clipboard and keeps each copied text in order, so a test can
// check both what was copied and how many times.
class RecordingClipboard : public clipboard::ClipboardPlatform {
public:
    std::vector<std::string> texts;
    engine::Future<void> setText(std::string text) override {
        texts.push_back(std::move(text));
        return engine::makeReadyFuture();
    }
    engine::Future<std::optional<std::string>> getText() override {
        // Reads back the latest text, or nullopt while nothing has been copied.
        return engine::makeReadyFuture(texts.empty() ? std::nullopt : std::optional(texts.back()));
    }
};

class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    // The answer that launch() gives. With false the address is still recorded, so a test can
    // drive the failure path without losing track of the attempt.
    bool opens = true;
    std::vector<std::string> launched;
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        return engine::makeReadyFuture(opens);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

// The schedule most tab tests share. Its materialCost of 1234 differs on purpose-built group sums
// of 800 + 30 + 400 = 1230, which shows which figure the total uses. The screws group has an empty
// family, the stud group has an unknown tier, u2 has no purchases, and one finding mixes the
// number 7 in among its uids.
const char* kSchedule = R"({"materialCost":1234,
  "merchants":[{"key":"acme","name":"Acme","contactId":"c-acme"},{"key":"unassigned","name":"Unassigned"},
               {"key":"bo","name":"Bo's Timber"}],
  "findings":[{"code":"MATERIAL_SPEC_CONFLICT","lineItemUids":["u2",7]},{"code":"OTHER","lineItemUids":["u1"]}],
  "groups":[
   {"key":"board","label":"Plasterboard","displayLabel":"Gib board 13mm","tier":"EXACT","family":"lining",
    "familyLabel":"Linings","category":"board","unit":"sheets","netQuantity":10,"grossQuantity":11,"wasteFactor":0.1,
    "sellCost":800,"purchaseTotal":500,"purchaseQuantity":11,"minRate":72.5,"maxRate":80,
    "suppliedBy":{"Acme":500,"unassigned":20},
    "purchases":[{"supplier":"Acme","materialName":"Gib","unit":"sheets","quantity":11,"unitPrice":45.45,"total":500,
                  "sourceUrl":"https://acme.example/gib"}],
    "children":[{"uid":"u1","name":"Kitchen walls","usedIn":"Kitchen","quantity":6,"sellCost":480,"merchantKey":"acme",
                 "purchaseTotal":300,"purchases":[{"unit":"sheets","quantity":6}]},
                {"uid":"u2","name":"Hall walls","quantity":4,"sellCost":320,"merchantKey":"acme"}]},
   {"key":"screws","label":"Screws","tier":"NAME","kind":"sundry","family":"","unit":"ea","netQuantity":200,
    "grossQuantity":200,"sellCost":30,"children":[{"uid":"u3","name":"Fixings","quantity":200,"sellCost":30,
    "merchantKey":"unassigned"}]},
   {"key":"stud","label":"Stud 90x45","tier":"WEIRD","family":"framing","familyLabel":"Framing","unit":"m",
    "sellCost":400,"children":[{"uid":"u4","name":"Framing","quantity":40,"sellCost":400,"merchantKey":"bo"}]}]})";

class MaterialListTabTest : public TenderKitTest {
protected:
    // The text passes through withExactTier first, so that the board group lands under the
    // kExactMatchTier chip that the tier test toggles. Tests that need other data assign this
    // before open().
    Json schedule = Json::parse(withExactTier(kSchedule));
    // Held by the fixture as well as handed to the platform, so a test can still read the records
    // after the tab has used them.
    std::shared_ptr<RecordingClipboard> clipboardRecorder = std::make_shared<RecordingClipboard>();
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    // The uids the tab passed to onOpenItem, in order.
    std::vector<std::string> opened;
    MaterialListTab* tab = nullptr;
    // The reply to the next batch edit. The handler reads it on each request, so a test can swap
    // it between two edits on the same open tab.
    Reply batchReply = Reply::json(200, Json::object({{"items", Json::array()}}));

    void SetUp() override {
        TenderKitTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be checked here
        // before the rest of the setup relies on what the base prepared.
        if (IsSkipped()) return;
        clipboard::ClipboardPlatform::setInstance(clipboardRecorder);
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        // Captures this rather than a copy of the JSON, so a schedule replaced after SetUp is the
        // one that gets served.
        backend.on("GET", "/go-api/assessments/:id/resource-schedule",
                   [this](const LoggedRequest&) { return Reply::json(200, schedule); });
        backend.on("PUT", "/go-api/line-items/batch-edit", [this](const LoggedRequest&) { return batchReply; });
        // Answers with the same two contacts whatever the filters. Zed Supply is not a merchant in
        // the schedule, which lets the assign test pick someone new.
        extraOverrides.push_back(vondi::contactsProvider.overrideWith(
            [](engine::Ref&, const vondi::ContactsFilters&) -> engine::Future<vondi::ContactPage> {
                co_return vondi::ContactPage{{vondi::Contact("c-zed", "Zed Supply"), vondi::Contact("c-acme", "Acme")}};
            }));
    }

    // Places the tab and returns once it has settled into a list, an empty state or an error, so
    // callers need not wait for the first load themselves. Returns void because the ASSERT macros
    // need that.
    void open(int width = 1280) {
        start(width, 1400);
        tab = place(Gtk::manage(new MaterialListTab(root->ref(), {.assessmentId = "a1", .onOpenItem = [this](const std::string& id) {
                                                          opened.push_back(id);
                                                      }})));
        // Leaves the width to the window and asks for 1300 of its 1400 pixels in height, which
        // gives the list a viewport that shows many rows.
        tab->set_size_request(-1, 1300);
        ASSERT_TRUE(pumpUntil([&] { return find("material_list") || find("material_empty") || find("material_error"); }));
        layout();
    }
    // Builds the rows below the viewport too, as the frames after the first would.
    void layout() {
        // The base pass comes first so the list has a size, then fillMargin() adds rows, and a
        // second pass gives those new rows their own sizes. The check on tab covers calls made
        // before open() has placed one.
        TenderKitTest::layout();
        if (tab && tab->list()) {
            tab->list()->fillMargin();
            TenderKitTest::layout();
        }
    }
    void tapNamed(const std::string& name) {
        tap(name);
        layout();
    }
    // Flips the button from whatever state it is in, so a second call undoes the first. A missing
    // widget and one that is not a toggle button both fail the cast and are reported by name.
    void toggle(const std::string& name) {
        auto* button = dynamic_cast<Gtk::ToggleButton*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        button->set_active(!button->get_active());
        layout();
    }
    // Returns the keys of the group rows in list order, without their six-character prefix:
    // "group:board" gives "board". Family, category and merchant rows have other prefixes and are
    // left out, so the merchant view gives an empty list.
    std::vector<std::string> shownGroups() {
        std::vector<std::string> out;
        for (const auto& key : tab->list()->keys())
            if (key.text().rfind("group:", 0) == 0) out.push_back(key.text().substr(6));
        return out;
    }
    bool hasText(const std::string& text) { return testing_support::findLabelByText(*window, text) != nullptr; }
};

TEST_F(MaterialListTabTest, StatisticsCountEveryGroupWhateverTheFilters) {
    open();
    // This is materialCost as served, not the 1230 that the three groups add up to.
    EXPECT_EQ(text("material_total_sell"), "$1,234");
    EXPECT_EQ(text("material_total_purchase"), "$500");
    EXPECT_TRUE(hasText("Priced into the line items"));
    // Only the board group has a purchaseTotal, hence 1 of 3.
    EXPECT_TRUE(hasText("1 of 3 from a supplier"));
    EXPECT_EQ(text("material_total_items"), "3");
    EXPECT_TRUE(hasText("2 materials · 1 sundries"));
    // The conflict finding lists "u2" and the number 7, and just the string uid is counted. The
    // finding with the code OTHER adds nothing.
    EXPECT_EQ(text("material_total_review"), "1");
    EXPECT_TRUE(hasText("product detail conflicts"));
    EXPECT_TRUE(hasText("1 material row needs a product check — the stored product details disagree with the name."));

    // A search that matches nothing replaces the rows with a message, but the totals still count 3
    // groups and the search box stays, so the user can change the text.
    testing_support::typeInto(*window, "material_search", "nothing like it");
    layout();
    EXPECT_TRUE(find("material_no_match"));
    EXPECT_TRUE(hasText("Try another search or match quality."));
    EXPECT_EQ(text("material_total_items"), "3");
    EXPECT_TRUE(find("material_search"));
}

// Without a purchaseTotal the figure reads as words rather than as $0. The one group has no sundry
// beside it, so the caption is plain "materials", and two conflicting uids switch the warning to
// its plural wording.
TEST_F(MaterialListTabTest, PurchaseReadsNotPricedWithoutAnyPurchasePrice) {
    schedule = Json::parse(R"({"materialCost":90,"findings":[{"code":"MATERIAL_SPEC_CONFLICT","lineItemUids":["a","b"]}],
      "groups":[{"key":"g","label":"Sand","sellCost":90,"children":[{"uid":"a"},{"uid":"b"}]}]})");
    open();
    EXPECT_EQ(text("material_total_purchase"), "Not priced");
    EXPECT_TRUE(hasText("0 of 1 from a supplier"));
    EXPECT_TRUE(hasText("materials"));
    EXPECT_TRUE(hasText("2 material rows need a product check — the stored product details disagree with the name."));
}

TEST_F(MaterialListTabTest, EmptyScheduleShowsOnlyNoMaterialsYet) {
    schedule = Json::parse(R"({"groups":[]})");
    open();
    EXPECT_TRUE(find("material_empty"));
    EXPECT_TRUE(hasText("No materials yet"));
    // The statistics are left out altogether, not shown as zeros.
    EXPECT_FALSE(find("material_stats"));
}

TEST_F(MaterialListTabTest, TierChipsViewsAndSharesFilterTheRows) {
    open();
    // The order follows the sell costs 800, 400 and 30, while the JSON lists screws before stud.
    EXPECT_EQ(shownGroups(), (std::vector<std::string>{"board", "stud", "screws"}));
    EXPECT_TRUE(find("material_tier_All"));
    EXPECT_TRUE(find("material_tier_" + std::string(quillory::kExactMatchTier)));
    EXPECT_FALSE(find("material_tier_WEIRD"));  // an unknown tier shows under "All" only
    // No group has this tier, so it gets no chip.
    EXPECT_FALSE(find("material_tier_PARSED"));
    EXPECT_EQ(static_cast<Gtk::Button*>(find("material_tier_All"))->get_label(), "All  3");

    toggle("material_tier_" + std::string(quillory::kExactMatchTier));
    EXPECT_EQ(shownGroups(), std::vector<std::string>{"board"});
    // Search and tier apply together. Screws has the tier NAME, so with the exact chip on nothing
    // is left, and the chip count of 0 shows that the counts follow the search.
    testing_support::typeInto(*window, "material_search", "screws");
    layout();
    EXPECT_TRUE(find("material_no_match"));
    ASSERT_TRUE(find("material_tier_" + std::string(quillory::kExactMatchTier)));  // the selected tier keeps its chip at 0
    EXPECT_EQ(static_cast<Gtk::Button*>(find("material_tier_" + std::string(quillory::kExactMatchTier)))->get_label(), "Exact product  0");
    // Both filters are cleared here so that the share checks below start from all three groups
    // again.
    static_cast<Gtk::Entry*>(find("material_search"))->set_text("");
    layout();
    toggle("material_tier_All");

    // A tap on a legend entry selects that share and narrows the rows to it. Only stud belongs to
    // the framing family.
    tapNamed("material_legend_framing");
    EXPECT_EQ(tab->state().selectedShare, "framing");
    EXPECT_EQ(shownGroups(), std::vector<std::string>{"stud"});
    toggle("material_basis_purchase");
    EXPECT_EQ(tab->state().selectedShare, "framing");  // the basis keeps the share
    toggle("material_basis_sell");
    tapNamed("material_legend_framing");  // again: cleared
    EXPECT_FALSE(tab->state().selectedShare);

    tapNamed("material_legend_framing");
    toggle("material_view_merchant");
    EXPECT_FALSE(tab->state().selectedShare);  // the view clears it
    // In this view the shares are merchants and the rows are merchant cards, so no group keys
    // remain and only the card of the selected merchant is left.
    tapNamed("material_legend_bo");
    EXPECT_EQ(shownGroups(), std::vector<std::string>{});
    EXPECT_TRUE(find("material_merchant_bo"));
    EXPECT_FALSE(find("material_merchant_acme"));
    EXPECT_EQ(text("material_share_title"), "Sell by merchant");
}

TEST_F(MaterialListTabTest, FamiliesCollapseAndSetsSurviveAReload) {
    open();
    toggle("material_view_category");
    EXPECT_EQ(text("material_share_title"), "Sell by family");
    // Families by amount, "other" last whatever its amount.
    std::vector<std::string> families;
    for (const auto& key : tab->list()->keys())
        if (key.text().rfind("family:", 0) == 0) families.push_back(key.text());
    EXPECT_EQ(families, (std::vector<std::string>{"family:lining", "family:framing", "family:other"}));
    // The screws group has an empty family and is filed under the key "other" with this label.
    EXPECT_TRUE(hasText("Other"));
    tapNamed("material_family_toggle_lining");
    EXPECT_EQ(shownGroups(), (std::vector<std::string>{"stud", "screws"}));
    // Collapsing a family takes its category headings away along with its groups.
    EXPECT_FALSE(find("material_category_toggle_lining/board"));
    // Categories are keyed as family/category. Stud has no category, so its key ends in the slash.
    tapNamed("material_category_toggle_framing/");
    EXPECT_EQ(shownGroups(), std::vector<std::string>{"screws"});

    // Sets up a mix of state before the reload: two categories stay collapsed, the lining family
    // is open again and the board row is expanded.
    tapNamed("material_category_toggle_other/");
    tapNamed("material_family_toggle_lining");
    tapNamed("material_group_toggle_board");
    EXPECT_TRUE(find("material_details_board"));
    container->invalidate(quillory::assessmentMaterialListProvider("a1"));
    // The first request came from open(). Waiting for the second one keeps the checks below from
    // passing merely because the reload has not begun.
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", "/go-api/assessments/a1/resource-schedule").size() >= 2; }));
    layout();
    EXPECT_EQ(tab->state().view, quillory::MaterialListView::category);
    EXPECT_TRUE(tab->state().collapsedCategories.count("framing/"));
    EXPECT_TRUE(find("material_details_board"));
    // The usage row hands its line item uid to onOpenItem.
    tapNamed("material_usage_u1");
    EXPECT_EQ(opened, std::vector<std::string>{"u1"});
}

// A view switch keeps the rows it lets go for a while: switching back shows the very rows
// again, and a row whose look changed meanwhile (another basis) is built anew.
TEST_F(MaterialListTabTest, RowsAViewSwitchLetGoComeBackOnlyAsTheyWere) {
    open();
    Gtk::Widget* board = tab->list()->widgetFor("group:board");
    ASSERT_NE(board, nullptr);
    // The mark stays with this one widget, so it tells a kept row from a rebuilt one. Comparing
    // pointers would not do, as a new widget can be given the address of a freed one.
    testing_support::markWidget(*board, "first");
    // Looks the row up afresh on each call, since a view switch may have replaced it. The "(none)"
    // text keeps a missing row from passing as a changed total in the last check.
    const auto total = [&] {
        auto* row = tab->list()->widgetFor("group:board");
        auto* label = row ? dynamic_cast<Gtk::Label*>(testing_support::findByName(*row, "material_group_total_board")) : nullptr;
        return label ? std::string(label->get_text()) : std::string("(none)");
    };
    const std::string sell = total();

    toggle("material_view_merchant");
    EXPECT_EQ(tab->list()->widgetFor("group:board"), nullptr);
    toggle("material_view_materials");
    ASSERT_NE(tab->list()->widgetFor("group:board"), nullptr);
    EXPECT_TRUE(testing_support::hasMark(*tab->list()->widgetFor("group:board"), "first"));
    EXPECT_EQ(total(), sell);

    toggle("material_view_merchant");
    // The basis changes while the board row is out of the list. Its total then has to go from the
    // sell cost of 800 to the purchase total of 500, so the kept widget no longer fits.
    toggle("material_basis_purchase");
    toggle("material_view_materials");
    ASSERT_NE(tab->list()->widgetFor("group:board"), nullptr);
    EXPECT_FALSE(testing_support::hasMark(*tab->list()->widgetFor("group:board"), "first"));
    EXPECT_NE(total(), sell);
    EXPECT_NE(total(), "(none)");
}

TEST_F(MaterialListTabTest, LitGroupsAreTintedAndBroughtIntoView) {
    Json groups = Json::array();
    // Sell costs fall from 100 to 41, so sorting by amount keeps g0 to g59 in index order, and 60
    // rows are more than the viewport holds.
    for (int i = 0; i < 60; ++i)
        groups.push_back(Json::object({{"key", "g" + std::to_string(i)}, {"label", "Item " + std::to_string(i)},
                                       {"sellCost", 100 - i},
                                       {"children", Json::array({Json::object({{"uid", "u" + std::to_string(i)}})})}}));
    schedule = Json::object({{"groups", groups}});
    open();
    auto highlight = container->read(quillory::twinHighlightProvider("a1").notifier());
    // A row that is not built is not scrolled to.
    highlight->show("el-1", {"u59"}, {}, {}, {});
    layout();
    EXPECT_EQ(tab->list()->offset(), 0);
    // A group named among the materials, trimmed and in any case, is lit and scrolled to.
    tab->list()->scrollToOffset(0);
    // Here the uids are empty and the name alone matches, against the label "Item 3".
    highlight->show("el-2", {}, {}, {" ITEM 3 "}, {});
    layout();
    ASSERT_TRUE(find("material_group_g3"));
    EXPECT_TRUE(testing_support::findByName(*find("material_group_g3"), "material_group_lit"));
    // A neighbouring row keeps its plain look, so the tint is not spread over the list.
    EXPECT_TRUE(testing_support::findByName(*find("material_group_g2"), "material_group_plain"));
    EXPECT_EQ(tab->list()->offset(), 0);  // wholly on screen already
    // The first built row that reaches below the viewport.
    int partly = -1;
    for (int i = 0; i < 60 && partly < 0; ++i) {
        const auto index = tab->list()->indexOf(engine::ui::RowKey("group:g" + std::to_string(i)));
        // The offset is 0 at this point, so a row's top plus its height can be compared with the
        // viewport height directly. The widget check comes first, as only built rows can be
        // scrolled to.
        if (tab->list()->widgetFor(engine::ui::RowKey("group:g" + std::to_string(i))) &&
            tab->list()->rowTop(*index) + tab->list()->rowHeight(*index) > tab->list()->viewportHeight())
            partly = i;
    }
    ASSERT_GE(partly, 0);
    const std::string lit = "g" + std::to_string(partly);
    // Lights the same kind of row through the uid of its child instead of through its name.
    highlight->show("el-3", {"u" + std::to_string(partly)}, {}, {}, {});
    // The reveal waits for a painted frame (on the display's own time), then animates over 250 ms.
    testing_support::pumpUntil([&] {
        // Small steps with a layout after each let the frame arrive and the animation start. The
        // loop ends as soon as the offset moves.
        clock->advance(std::chrono::milliseconds(50));
        layout();
        return tab->list()->offset() != 0;
    });
    // 300 ms is longer than the animation, so the list is at rest before its offset is read and a
    // row is tapped.
    clock->advance(std::chrono::milliseconds(300));
    layout();
    EXPECT_GT(tab->list()->offset(), 0) << lit << " was not wholly on screen";
    tapNamed("material_group_toggle_" + lit);
    // Once the row is expanded, the usage line inside it is marked too, not just the group.
    EXPECT_TRUE(testing_support::findByName(*find("material_group_" + lit), "material_usage_lit"));
}

TEST_F(MaterialListTabTest, ProductSourceOpensThroughTheLauncherAndFailureToasts) {
    open();
    tapNamed("material_group_toggle_board");
    auto* link = dynamic_cast<Gtk::Button*>(find("material_source_link"));
    ASSERT_NE(link, nullptr);
    testing_support::click(*link);
    layout();
    EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://acme.example/gib"});
    // A launch that succeeds is silent. The toast below appears only after the launcher has
    // answered false.
    EXPECT_TRUE(toasts().empty());
    launcher->opens = false;
    testing_support::click(*link);
    layout();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Could not open product source"});
}

// Covers the merchant view: the tick count on each card's button and the text that goes to the
// clipboard.
TEST_F(MaterialListTabTest, MerchantCardsTickAssignAndCopy) {
    open();
    toggle("material_view_merchant");
    EXPECT_EQ(text("material_merchant_name_acme"), "Acme");
    EXPECT_TRUE(find("material_merchant_unassigned"));
    tapNamed("material_merchant_toggle_acme");
    tapNamed("material_merchant_toggle_bo");
    auto label = [&](const std::string& key) {
        return std::string(static_cast<Gtk::Label*>(find("material_change_merchant_" + key + "_text"))->get_text());
    };
    EXPECT_EQ(label("acme"), "Assign merchant");
    toggle("material_merchant_select_u4");  // a tick in another card does not count here
    EXPECT_EQ(label("acme"), "Assign merchant");
    EXPECT_EQ(label("bo"), "Assign merchant (1)");

    tapNamed("material_copy_order_acme");
    ASSERT_EQ(clipboardRecorder->texts.size(), 1u);
    // u1 has a purchase of its own, so its ordered 6 sheets are listed. u2 has none, so its line
    // quantity of 4 is used with a note, and its unit comes from the group. The name is the
    // displayLabel, not the label "Plasterboard".
    EXPECT_EQ(clipboardRecorder->texts[0],
              "Acme — order list\n• Gib board 13mm: 6 sheets\n"
              "• Gib board 13mm: 4 sheets (gross requirement; order quantity unavailable)");
    EXPECT_EQ(toasts(), std::vector<std::string>{"Order list for Acme copied"});
}

// One run of the supplier picker: the widget to tap, the reply to the edit, and the request body
// and toast expected from it. An empty body and toast mean that nothing may be sent or announced.
struct AssignCase {
    const char* name;
    const char* pick;
    Reply reply;
    std::string body;
    std::string toast;
};

TEST_F(MaterialListTabTest, AssigningAMerchant) {
    // The successful replies carry no updated items, and one is a bare array, yet the toasts say
    // 2. The number therefore comes from the ticked lines, not from the reply.
    const AssignCase cases[] = {
        {"contact", "supplier-picker-contact-c-zed", Reply::json(200, Json::object({{"items", Json::array()}})),
         R"({"items":[{"uid":"u1","supplierId":"c-zed"},{"uid":"u2","supplierId":"c-zed"}]})",
         "Assigned 2 line items to Zed Supply"},
        {"no supplier", "supplier-picker-none", Reply::json(200, Json::parse("[1]")),
         R"({"items":[{"uid":"u1","removeSupplier":true},{"uid":"u2","removeSupplier":true}]})",
         "Merchant removed from 2 line items"},
        {"failure", "supplier-picker-contact-c-zed", Reply::json(500, Json::object({{"error", "down"}})),
         R"({"items":[{"uid":"u1","supplierId":"c-zed"},{"uid":"u2","supplierId":"c-zed"}]})",
         "Could not assign the merchant"},
        {"dismissed", "supplier_picker_cancel", Reply::json(200, Json::object()), "", ""},
    };
    open();
    // The tab is opened once and shared by the four cases, so each has to end with nothing ticked
    // for the next to count from zero.
    toggle("material_view_merchant");
    tapNamed("material_merchant_toggle_acme");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before the picker is tapped, because the handler reads it when the edit
        // arrives.
        batchReply = c.reply;
        const std::size_t shown = toasts().size();
        // Toasts and logged requests carry over from case to case, so the checks compare with the
        // counts taken just before the edit rather than with fixed numbers.
        auto count = [&](const std::string& text) {
            const auto now = toasts();
            return std::count(now.begin(), now.end(), text);
        };
        const auto before = count(c.toast);
        const std::size_t loads = backend.requestsTo("GET", "/go-api/assessments/a1/resource-schedule").size();
        const std::size_t puts = backend.requestsTo("PUT", "/go-api/line-items/batch-edit").size();
        toggle("material_merchant_select_u1");
        toggle("material_merchant_select_u2");
        ASSERT_EQ(std::string(static_cast<Gtk::Label*>(find("material_change_merchant_acme_text"))->get_text()),
                  "Assign merchant (2)");
        tapNamed("material_change_merchant_acme");
        ASSERT_TRUE(pumpUntil([&] { return find("supplier_picker") != nullptr; }));
        EXPECT_EQ(text("supplier_picker_title"), "Assign merchant");
        EXPECT_EQ(text("supplier_picker_context"),
                  "2 selected line items · Acme\nAssigns who supplies these items. Sourced products and prices stay "
                  "unchanged.");
        tapNamed(c.pick);
        // A failed edit is tried again after a pause: move time on until the toast is up.
        for (int i = 0; i < 200 && !c.toast.empty() && count(c.toast) == before; ++i) {
            // At most 200 steps of 250 ms, which is 50 seconds on the test clock. The loop does
            // not run for the dismissed case, which has no toast to wait for.
            clock->advance(std::chrono::milliseconds(250));
            layout();
        }
        layout();
        const auto sent = backend.requestsTo("PUT", "/go-api/line-items/batch-edit");
        if (c.body.empty()) {
            // Cancelling sends no request, shows no toast and keeps both ticks, so the user can
            // open the picker again with the same lines.
            EXPECT_EQ(sent.size(), puts);
            EXPECT_EQ(toasts().size(), shown);
            EXPECT_EQ(tab->state().selectedUsages, (std::set<std::string>{"u1", "u2"}));
        } else {
            // A failed edit may be sent more than once, so this asks for at least one new request
            // and looks at the last. Parsing both bodies keeps key order and spacing out of the
            // comparison.
            ASSERT_GE(sent.size(), puts + 1);
            EXPECT_EQ(Json::parse(sent.back().body), Json::parse(c.body));
            EXPECT_EQ(count(c.toast), before + 1) << testing::PrintToString(toasts());
            const bool failed = c.toast == "Could not assign the merchant";
            // Success clears the ticks and loads the schedule again. Failure does neither, so the
            // same selection can be retried.
            EXPECT_EQ(tab->state().selectedUsages.empty(), !failed);
            EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1/resource-schedule").size() > loads, !failed);
        }
        // Untick whatever stayed ticked for the next case.
        tab->state().selectedUsages.empty() ? void() : (toggle("material_merchant_select_u1"), toggle("material_merchant_select_u2"));
    }
}

// --- the row and cards alone ---

class MaterialRowTest : public MaterialListTabTest {
protected:
    // Builds a single group row from JSON without the tab or the backend schedule. The window is
    // started on the first call only, so a loop can place one row after another in it.
    Gtk::Widget* row(const char* json, bool purchase, bool wide, bool expanded = false) {
        if (!window) start(1280, 800);
        auto* built = Gtk::manage(new quillory::MaterialGroupRow(
            root->ref(), {.group = vondi::MaterialListGroup::fromJson(Json::parse(json)),
                          .purchase = purchase,
                          .wide = wide,
                          .expanded = expanded}));
        place(built);
        return built;
    }
    // A missing label comes back as "<no name>", so a failed comparison tells a widget that is not
    // there from one with the wrong text.
    std::string in(Gtk::Widget* root, const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*root, name));
        return label ? std::string(label->get_text()) : "<no " + name + ">";
    }
};

TEST_F(MaterialRowTest, GroupRowsOnEachBasis) {
    // Each case pins one wording. Rates of 4 and 4.001 both print as $4.00 and collapse into a
    // single rate; gross equal to net hides the waste, while 2 to 2.2 reads as +10%. A sell cost
    // of 90 never stands in for a missing purchase total. In the last case the unit "bags" comes
    // from the purchase and not from the group's "m3".
    struct Case {
        const char* json;
        bool purchase;
        // A wide row puts each figure in a cell of its own, while a narrow one joins them into a
        // single line, so the two are checked under different widget names.
        bool wide;
        std::vector<std::pair<std::string, std::string>> texts;
        // Whether the row has a supplied-by line. The case with only "unassigned" in suppliedBy
        // expects none, and the one that names Acme expects it.
        bool suppliedBy;
    } cases[] = {
        {R"({"key":"k","label":"Sand","unit":"m3","netQuantity":2,"grossQuantity":2,"sellCost":90,"children":[{"uid":"a"}]})",
         false, true,
         {{"material_cell_waste_k", "—"}, {"material_cell_net_k", "2.00 m³"}, {"material_cell_rate_k", "—"},
          {"material_group_count_k", "1 line item"}, {"material_group_total_k", "$90"}}, false},
        {R"({"key":"k","label":"Sand","unit":"m3","netQuantity":2,"grossQuantity":2,"minRate":4,"maxRate":4.001})",
         false, false, {{"material_group_figures_k", "Net 2.00 m³ · @ $4.00"}}, false},
        {R"({"key":"k","label":"Sand","unit":"m2","netQuantity":2,"grossQuantity":2.2,"wasteFactor":0.1,"category":"fill",
             "children":[{"uid":"a"},{"uid":"b"}],"suppliedBy":{"unassigned":3}})",
         false, false,
         {{"material_group_figures_k", "Net 2.00 m² · +10% waste, gross 2.20 m²"},
          {"material_group_count_k", "2 line items · fill"}}, false},
        {R"({"key":"k","label":"Sand","sellCost":90})", true, true,
         {{"material_group_total_k", "Not priced"}, {"material_cell_order_k", "—"}, {"material_cell_unit_price_k", "—"}},
         false},
        {R"({"key":"k","label":"Sand","sellCost":90})", true, false,
         {{"material_group_figures_k", "No supplier priced"}, {"material_group_total_k", "Not priced"}}, false},
        {R"({"key":"k","label":"Sand","purchaseTotal":40,"suppliedBy":{"Acme":1}})", true, false,
         {{"material_group_figures_k", "No supplier priced"}, {"material_group_total_k", "$40"}}, true},
        {R"({"key":"k","label":"Sand","unit":"m3","purchaseQuantity":3,"purchaseTotal":60,
             "purchases":[{"supplier":"Acme","unit":"bags","unitPrice":20}]})",
         true, false, {{"material_group_figures_k", "Buy 3 bags · Acme · $20.00 / bags"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto* built = row(c.json, c.purchase, c.wide);
        for (const auto& [name, want] : c.texts) EXPECT_EQ(in(built, name), want) << name;
        EXPECT_EQ(testing_support::findByName(*built, "material_supplied_by_k") != nullptr, c.suppliedBy);
        // Takes the row out before the next case places another with the same key.
        drop(built);
    }
}

TEST_F(MaterialRowTest, TierPillsConflictsAndPriceSources) {
    auto* built = row(R"({"key":"k","label":"Sand","tier":"ODD","children":[{"uid":"a","name":"Hall"}],
        "purchases":[{"supplier":"","quantityKnown":false,"unitPrice":12.5,"sourceUrl":"ftp://x.example/p"},
                     {"supplier":"Acme","unit":"ea","quantity":2,"unitPrice":3,"total":6,"sourceUrl":"/relative"}]})",
                      true, true, true);
    // An unknown tier is shown by its raw text, and the pill around it has no tooltip.
    EXPECT_TRUE(testing_support::findLabelByText(*built, "ODD"));
    EXPECT_FALSE(testing_support::findLabelByText(*built, "ODD")->get_parent()->get_tooltip_text().size());
    // Neither an ftp address nor a relative path is offered as a link, while the https address in
    // kSchedule is.
    EXPECT_FALSE(testing_support::findByName(*built, "material_source_link"));
    const auto quantities = testing_support::findAllByName(*built, "material_purchase_quantity");
    ASSERT_EQ(quantities.size(), 2u);
    // With quantityKnown false the unit price is still shown, but the line has no total and its
    // money reads "Not priced".
    EXPECT_EQ(static_cast<Gtk::Label*>(quantities[0])->get_text(), "Order quantity unknown × $12.50");
    EXPECT_EQ(static_cast<Gtk::Label*>(testing_support::findAllByName(*built, "material_purchase_money")[0])->get_text(),
              "Not priced");
    EXPECT_EQ(static_cast<Gtk::Label*>(quantities[1])->get_text(), "2 ea × $3.00");
    // A purchase with a blank supplier falls back to this generic word.
    EXPECT_TRUE(testing_support::findLabelByText(*built, "Supplier"));
    drop(built);

    // Built directly because row() takes no conflicted uids. The warning appears as the uid "a" is
    // both in that set and among the group's children.
    auto* conflicted = Gtk::manage(new quillory::MaterialGroupRow(
        root->ref(), {.group = vondi::MaterialListGroup::fromJson(Json::parse(withExactTier(R"({"key":"k","tier":"EXACT","children":[{"uid":"a"}]})"))),
                      .conflictedUids = {"a"}}));
    place(conflicted);
    auto* alert = testing_support::findByName(*conflicted, "material_conflict_k");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->get_tooltip_text(), "A row's stored product details disagree with its name");
}

TEST_F(MaterialRowTest, HeaderCaptionsPerBasis) {
    start(1280, 800);
    for (bool purchase : {true, false}) {
        auto* header = place(Gtk::manage(new quillory::MaterialTableHeader(purchase)));
        std::vector<std::string> captions;
        // The cast relies on the header holding nothing but labels, and the captions are compared
        // in child order, so a moved column fails as well as a renamed one.
        for (auto* child : header->get_children()) captions.push_back(static_cast<Gtk::Label*>(child)->get_text());
        const std::vector<std::string> want =
            purchase ? std::vector<std::string>{"MATERIAL", "MATCH", "ORDER", "UNIT PRICE", "TOTAL"}
                     : std::vector<std::string>{"MATERIAL", "MATCH", "NET", "WASTE", "GROSS", "RATE", "TOTAL"};
        EXPECT_EQ(captions, want);
        drop(header);
    }
}

TEST_F(MaterialRowTest, MerchantCardTexts) {
    start(1280, 800);
    // The lines below point into this schedule, so it has to stay in place for as long as the
    // cards use them.
    const auto schedule = quillory::MaterialSchedule::fromJson(Json::parse(
        R"({"groups":[{"key":"g","label":"Sand","children":[{"uid":"a","sellCost":5},{"uid":"b","sellCost":7}]}]})"));
    struct Case {
        const char* merchant;
        // A contactId decides first, even when the key is "unassigned". Without one, that key
        // means there is no merchant, and another key is a supplier known only by name.
        std::string status;
    } cases[] = {{R"({"key":"unassigned","contactId":"c1","name":"X"})", "Contact"},
                 {R"({"key":"unassigned","name":"X"})", "No merchant"},
                 {R"({"key":"m","name":"X"})", "Named supplier"}};
    for (const auto& c : cases) {
        auto merchant = vondi::MaterialMerchant::fromJson(Json::parse(c.merchant));
        // Both lines belong to the same group, which makes 1 product with 2 uses.
        std::vector<quillory::MerchantLine> lines{{&schedule.groups[0], &schedule.groups[0].children[0]},
                                                  {&schedule.groups[0], &schedule.groups[0].children[1]}};
        auto* card = place(Gtk::manage(new quillory::MaterialMerchantCard({.merchant = merchant, .lines = lines})));
        EXPECT_TRUE(testing_support::findLabelByText(*card, c.status)) << c.merchant;
        EXPECT_TRUE(testing_support::findLabelByText(*card, "1 products · 2 uses"));
        EXPECT_TRUE(testing_support::findLabelByText(*card, "Not priced"));
        auto* figure = testing_support::findByName(*card, "material_merchant_purchase_" + merchant.key);
        // Neither child has a purchase price, so the figure is a dash and the tooltip gives the
        // count behind it.
        EXPECT_EQ(figure->get_tooltip_text(), "0 of 2 uses have purchase prices");
        EXPECT_TRUE(testing_support::findLabelByText(*figure, "—"));
        drop(card);
    }
    auto merchant = vondi::MaterialMerchant::fromJson(Json::parse(R"({"key":"m","name":"X"})"));
    auto* one = place(Gtk::manage(new quillory::MaterialMerchantCard(
        {.merchant = merchant, .lines = {{&schedule.groups[0], &schedule.groups[0].children[0]}}, .expanded = true})));
    EXPECT_TRUE(testing_support::findLabelByText(*one, "1 products · 1 uses"));
    // An expanded card also counts the places of a product, and here the word does follow the
    // number.
    EXPECT_TRUE(testing_support::findLabelByText(*one, "1 location"));
}

TEST_F(MaterialRowTest, ShareCardEntriesAndToggle) {
    start(1280, 800);
    // What the card reported on each tap. nullopt stands for clearing the selection.
    std::vector<std::optional<std::string>> picks;
    auto card = [&](std::vector<quillory::MaterialShare> shares, std::optional<std::string> selected) {
        return place(Gtk::manage(new quillory::MaterialShareCard(
            {.title = "Sell by family", .shares = std::move(shares), .selectedKey = selected,
             .onSelect = [&](std::optional<std::string> key) { picks.push_back(key); }})));
    };
    // Zero and negative amounts leave nothing to share out, so the card shows a message in place
    // of entries.
    auto* none = card({{"a", "A", 0}, {"b", "B", -3}}, std::nullopt);
    EXPECT_TRUE(testing_support::findLabelByText(*none, "Nothing priced yet"));
    drop(none);
    // The shares are parts of 60 + 40 = 100, so A reads 60%. Z has no amount and gets no legend
    // entry.
    auto* some = card({{"a", "A", 60}, {"b", "B", 40}, {"z", "Z", 0}}, std::string("a"));
    EXPECT_FALSE(testing_support::findByName(*some, "material_legend_z"));
    EXPECT_EQ(static_cast<Gtk::Label*>(testing_support::findByName(*some, "material_legend_text_a"))->get_text(), "A 60%");
    // A is already selected, so tapping it asks for the selection to be cleared, while tapping B
    // asks for B.
    testing_support::tap(*testing_support::findByName(*some, "material_legend_a"));
    testing_support::tap(*testing_support::findByName(*some, "material_legend_b"));
    settle();
    EXPECT_EQ(picks, (std::vector<std::optional<std::string>>{std::nullopt, std::string("b")}));
}

}  // namespace
