/*
 * Tests the assessment detail screen by running it in a real window against scripted backend
 * replies and a stepped clock, plus the pure figure helpers by direct calls. The page tests share
 * a fixture whose fields hold the server's data: a test fills them, pushes provider overrides,
 * calls `open()`, acts through tab controllers, taps or window resizes, then polls with
 * `pumpUntil` before it checks. The backend handlers read those fields when a request arrives, so
 * a later change shows only after a refresh or an invalidated provider. Many checks compare widget
 * or adapter pointers, because the screen must keep objects alive across tab and width changes and
 * not build equal ones.
 */
#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/assessment_detail_tabs.h"
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/screens/assessments/assessment_detail_screen_figures.h"
#include "vondi_common/theme/app_theme.h"
#include "app/screens/assessments/handlers/damage_item_handler.h"
#include "app/screens/assessments/tender/widgets/assessment_summary_pane.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/widgets/assessment_header.h"
#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "vondi_common/models/user.h"
#include "app/services/providers/company_providers.h"
#include "app/screens/assessments/widgets/main_content.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/models/damage_item.h"
#include "app/screens/assessments/tests/views_fixture.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_summary_provider.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/chat_adapters/assessment_chat_adapter.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/project_link_provider.h"
#include "engine/ui/tab_controller.h"
#include "engine/ui/split_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/providers/issue_provider.h"
#include "vondi_common/providers/chat/global_chat_context.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/system_notifications/system_notification_stream.h"

#include <gtkmm/stack.h>

#include <limits>

namespace assessment_views_testing {
namespace {

using quillory::AssessmentDetailScreen;

// A cost left out stays `nullopt`, which differs from a cost of zero: the figures tests need both
// forms.
vondi::LineItemPtr lineItem(const std::string& id, std::optional<double> costBeforeMargin = std::nullopt) {
    auto item = std::make_shared<vondi::LineItem>(id);
    item->costBeforeMargin = costBeforeMargin;
    return item;
}

// The second argument of `lineItemsTotals` is the tree's own pre-margin cost. When it is zero the
// helper must sum the costs of the roots instead.
TEST(AssessmentDetailFigures, CountsTheWholeTreeAndFallsBackToTheRootsPreMarginCosts) {
    auto root = lineItem("r", 30);
    // The expected count of 4 is r + c1 + c2 + d1: the root counts itself, and dependencies count
    // just as children do.
    root->childLineItems = {lineItem("c1"), lineItem("c2")};
    root->dependencyLineItems = {lineItem("d1")};
    EXPECT_EQ(quillory::lineItemsTotals({root}, 0).count, 4);
    EXPECT_EQ(quillory::lineItemsTotals({}, 0).count, 0);

    struct Case {
        const char* name;
        double tree;
        std::vector<vondi::LineItemPtr> roots;
        std::optional<double> expected;
    };
    // A tree cost of 50 wins over the root's own 10. With a tree cost of 0 the roots give 10 + 5 =
    // 15, and "c", which has no cost, adds nothing. When both come to zero the result is `nullopt`
    // and not 0, so a caller can tell "no figure" from a real amount.
    const std::vector<Case> cases{
        {"the tree's own", 50, {lineItem("a", 10)}, 50},
        {"the roots' sum", 0, {lineItem("a", 10), lineItem("b", 5), lineItem("c")}, 15},
        {"both zero", 0, {lineItem("a", 0), lineItem("b")}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quillory::lineItemsTotals(c.roots, c.tree).costBeforeMargin, c.expected);
    }
}

// Starts from one set of values and changes a single field per case, so a field left out of the
// comparison fails under its own name.
TEST(AssessmentDetailFigures, PinnedTotalsRebuildOnlyWhenAValueChanges) {
    using quillory::LineItemsTotalHeaderValues;
    // `light` and `sameLight` are separate objects with equal content. The "an equal theme" case
    // points at the second one and expects no rebuild, so themes have to be compared by value and
    // not by address.
    const vondi::AppThemeData light;
    const vondi::AppThemeData sameLight;
    vondi::AppThemeData dark;
    dark.brightness = vondi::Brightness::dark;
    const LineItemsTotalHeaderValues base{.itemCount = 3, .totalCost = 120.5, .taxRate = 20, .taxName = "VAT",
                                          .theme = &light, .totalBeforeMargin = 100, .showPreMarginCost = true,
                                          .showMarkup = false};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(LineItemsTotalHeaderValues&)> change;
        // Chooses which side receives the change. The NaN cases need both directions, as a
        // comparison could handle a NaN in the new values and miss one in the old.
        bool onOld;
        bool rebuild;
    };
    const std::vector<Case> cases{
        {"nothing changed", [](auto&) {}, false, false},
        {"an equal theme", [&](auto& v) { v.theme = &sameLight; }, false, false},
        {"item count", [](auto& v) { v.itemCount = 4; }, false, true},
        {"total cost", [](auto& v) { v.totalCost = 121; }, false, true},
        {"tax rate", [](auto& v) { v.taxRate = std::nullopt; }, false, true},
        {"tax name", [](auto& v) { v.taxName = "TAX"; }, false, true},
        {"theme", [&](auto& v) { v.theme = &dark; }, false, true},
        {"total before margin", [](auto& v) { v.totalBeforeMargin = 90; }, false, true},
        {"pre-margin preference", [](auto& v) { v.showPreMarginCost = false; }, false, true},
        {"markup preference", [](auto& v) { v.showMarkup = true; }, false, true},
        {"NaN total now", [&](auto& v) { v.totalCost = nan; }, false, true},
        {"NaN total before", [&](auto& v) { v.totalCost = nan; }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineItemsTotalHeaderValues now = base;
        LineItemsTotalHeaderValues old = base;
        c.change(c.onOld ? old : now);
        EXPECT_EQ(quillory::totalsHeaderNeedsRebuild(now, old), c.rebuild);
    }
    // The same NaN on both sides still rebuilds.
    LineItemsTotalHeaderValues a = base;
    // NaN is unequal even to itself, and `a` is passed as both arguments, so a shortcut that
    // treats the same object as unchanged would fail here too.
    a.totalCost = nan;
    EXPECT_TRUE(quillory::totalsHeaderNeedsRebuild(a, a));
}

// Each source carries a different rate and name, so the expected pair tells which source was used.
TEST(AssessmentDetailFigures, TaxComesFromTheAssessmentThenTheCompanyThenTheUser) {
    auto withTax = [](std::optional<double> rate, std::optional<std::string> name) {
        auto user = std::make_shared<vondi::User>("x", "x@site.test", "X", "Y", vondi::UserType::customer);
        user->taxRate = rate;
        user->taxName = name;
        return user;
    };
    vondi::Assessment assessment("a1");
    assessment.taxRate = 0.2;
    assessment.taxName = "VAT";
    vondi::Assessment bare("a2");
    auto company = withTax(0.15, "GST");
    auto user = withTax(0.1, "Sales tax");
    auto none = withTax(std::nullopt, std::nullopt);
    struct Case {
        const char* name;
        const vondi::Assessment* assessment;
        const vondi::User* company;
        const vondi::User* user;
        std::optional<double> rate;
        std::string label;
    };
    // In the company case `bare` has no tax, so the company's 0.15 wins over the user's 0.1. In
    // the user case the company record exists but holds no rate or name, so the search must go
    // past it. Null pointers for assessment and company are accepted as well.
    const std::vector<Case> cases{
        {"assessment", &assessment, company.get(), user.get(), 0.2, "VAT"},
        {"company", &bare, company.get(), user.get(), 0.15, "GST"},
        {"user", &bare, none.get(), user.get(), 0.1, "Sales tax"},
        {"nothing", nullptr, nullptr, none.get(), std::nullopt, "TAX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quillory::resolveTaxRate(c.assessment, c.company, c.user), c.rate);
        EXPECT_EQ(quillory::taxLabel(c.assessment, c.company, c.user), c.label);
    }
    // With no name anywhere `resolveTaxName` reports nothing, while `taxLabel` gives "TAX" for the
    // same inputs: the fallback word belongs to the label alone.
    EXPECT_EQ(quillory::resolveTaxName(nullptr, nullptr, none.get()), std::nullopt);
}

// Adds a single OWNER role to a record. The argument is taken by value, so the caller's object
// stays as it was, and a `userRoles` entry already present is replaced.
Json owned(Json record) {
    record["userRoles"] = Json::array({Json::object(
        {{"id", "r1"}, {"role", "OWNER"}, {"user", Json::object({{"id", "u1"}, {"email", "ann@site.test"}})}})});
    return record;
}

// Base of the page tests. Its handlers capture `this` and build their replies from the fields
// below on each request, so a test changes what the server holds by assigning a field, before or
// after the page is open.
class DetailPageTest : public ViewsTest {
protected:
    // The category decides the tab set: "general" has the Project tab, and tests that assign
    // "basic" and refresh see it go.
    Json assessmentJson = owned(Json::object({{"id", "a1"}, {"name", "Roof"}, {"category", "general"}}));
    Json images = Json::array();
    Json tree = Json::array();
    // Counts runs of the summary provider and not HTTP requests, as the override below answers
    // without the backend.
    int summaryReads = 0;
    std::optional<quillory::AssessmentSummaryResponse> summary;
    // When set, it takes precedence over `summary`, so a test need not clear the summary to make
    // the read fail.
    std::exception_ptr summaryFailure;

    void SetUp() override {
        // Ahead of the fixture's own empty tree: the first matching route answers.
        backend.on("GET", "/go-api/assessments/:id/line-items-tree",
                   [this](const LoggedRequest&) { return Reply::json(200, Json::object({{"allItems", tree}})); });
        ViewsTest::SetUp();
        backend.on("GET", "/go-api/assessments/:id",
                   [this](const LoggedRequest&) { return Reply::json(200, assessmentJson); });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"images", images}, {"files", Json::array()}}));
        });
        backend.on("GET", "/go-api/assessments/:id/damage-items",
                   Reply::json(200, Json::object({{"damageItems", Json::array()}})));
        backend.on("GET", "/go-api/assessment-images/:id/image-measurement-results", Reply::json(200, Json::array()));
        // `overrideWith` replaces the summary for whatever assessment id is asked, so the id is
        // ignored here.
        extraOverrides.push_back(quillory::assessmentSummaryProvider.overrideWith(
            [this](engine::Ref&, const std::string&) -> engine::Future<std::optional<quillory::AssessmentSummaryResponse>> {
                // Counted before the failure is thrown, so a failed read counts as well.
                ++summaryReads;
                if (summaryFailure) std::rethrow_exception(summaryFailure);
                co_return summary;
            }));
    }

    // Opens the page for assessment "a1" and returns once it is usable: the layout of that width
    // is mapped, the record has loaded and, from 768 pixels up, the photo panel exists. The page
    // is a managed widget, so its GTK container owns it and a test must not delete the pointer. A
    // timeout is an EXPECT failure, as the ASSERT macros cannot be used in a function that returns
    // a value; the page is returned even then.
    AssessmentDetailScreen* open(int width = 1280, bool snapshot = false,
                                 std::optional<quillory::AssessmentChatIntent> intent = std::nullopt) {
        start(width, 720);
        signIn();
        // A bare record to start with. The name, roles and other details come from the backend,
        // which is why the wait below asks for `read().assessment`.
        auto record = std::make_shared<vondi::Assessment>("a1");
        record->category = "general";
        auto* page = place(Gtk::manage(new AssessmentDetailScreen(screen->scopes().ref(), record, snapshot, intent)));
        EXPECT_TRUE(pumpUntil([&] {
            // The wide layout's photo panel comes on a turn after the page's first frame.
            return widthShown(width) && read().assessment != nullptr &&
                   (width < 768 || testing_support::findByType<quillory::GroupedImagePanel>(*window) != nullptr);
        }));
        settle();
        return page;
    }

    // The tab pages of that width's layout are on screen (the other width's stay, hidden).
    bool widthShown(int width) {
        // Both layouts can exist at once, so finding the widget is not enough: the hidden one is
        // found too but is not mapped. A layout not built yet gives null and counts as not shown.
        auto* stack = find(width < 768 ? "assessment-mobile-tab-pages" : "assessment-tab-pages");
        return stack && stack->get_mapped();
    }

    // The panel is shown over the place the page gives it (it lies over the layouts).
    bool shownOver(const char* slotName, Gtk::Widget& panel) {
        // Slot and panel have different parents, so both origins are translated to window
        // coordinates before they are compared. The sizes must match too, which catches a panel
        // left at the place or size of the other width.
        auto* slot = find(slotName);
        if (!slot || !slot->get_mapped() || !panel.get_mapped()) return false;
        int sx = 0, sy = 0, px = 0, py = 0;
        slot->translate_coordinates(*window, 0, 0, sx, sy);
        panel.translate_coordinates(*window, 0, 0, px, py);
        // A GTK widget that has not been laid out reports a width of 1, so two such widgets would
        // agree by accident. The last condition rejects that match.
        return sx == px && sy == py && slot->get_allocated_width() == panel.get_allocated_width() &&
               slot->get_allocated_height() == panel.get_allocated_height() && slot->get_allocated_width() > 1;
    }

    // Looks the state up at each call, so lambdas given to `pumpUntil` see the newest state on
    // each turn and not the one from when the wait began.
    const quillory::AssessmentDetailState& read() {
        return container->read(quillory::assessmentDetailControllerProvider("a1"));
    }

    // A context that exists but is not visible counts as nothing published, so null means "no chat
    // on show" in both cases.
    std::shared_ptr<vondi::ChatDomainAdapter> published() {
        const auto& context = container->read(vondi::globalChatContextProvider);
        return context && context->visible ? context->adapter : nullptr;
    }

    // Advances the test clock by 16 ms a step and settles after each, so animations and timers run
    // in small steps. The default moves time on by 48 ms, and `frames(30)` by 480 ms.
    void frames(int count = 3) {
        for (int i = 0; i < count; ++i) {
            clock->advance(engine::milliseconds(16));
            settle();
        }
    }

    // The window to the width, once the page of that width is built.
    void resizeTo(int width) {
        window->resize(width, 720);
        // A fatal failure here returns from this helper only. The calling test goes on, and its
        // own checks then run against whichever layout is showing.
        ASSERT_TRUE(pumpUntil([&] {
            frames(1);
            return widthShown(width);
        }));
        settle();
    }
};

// Follows the summary tab from not built, through a loaded text, to a failed reload.
TEST_F(DetailPageTest, TheSummaryTabShowsThePaneTheFailureOrASpinner) {
    quillory::AssessmentSummaryResponse response;
    response.summary = "Roof needs work";
    response.contentFormat = "markdown";
    summary = response;
    auto* page = open();
    // Built when first shown.
    EXPECT_EQ(find("assessment_summary_pane"), nullptr);
    // Index 9 is the summary tab in the wide tab set. The pane is looked for only after this, as
    // the tab's content does not exist until its first showing.
    page->tabController()->setIndex(9);
    ASSERT_TRUE(pumpUntil([&] { return find("html_summary_markdown") != nullptr; }));
    auto* pane = dynamic_cast<quillory::AssessmentSummaryPane*>(find("assessment_summary_pane"));
    // Stops the test here if the widget has another type, as the next lines use `pane`.
    ASSERT_NE(pane, nullptr);
    // The page's markdown text, shown on its own scroll, with no regeneration on this page.
    EXPECT_EQ(pane->viewport(), quillory::SummaryViewport::htmlText);
    EXPECT_EQ(pane->inputs().assessmentId, "a1");
    EXPECT_NE(testing_support::findLabelByText(*find("html_summary_markdown"), "Roof needs work"), nullptr);
    EXPECT_NE(find("html_summary_scroller"), nullptr);
    EXPECT_EQ(find("summary_regenerate_button"), nullptr);
    EXPECT_EQ(find("summary_generating_status"), nullptr);

    // The loaded summary stays until the provider is invalidated, so the failure is set first and
    // the reload then runs into it.
    summaryFailure = std::make_exception_ptr(std::runtime_error("summary down"));
    container->invalidate(quillory::assessmentSummaryProvider("a1"));
    // `rfind(prefix, 0) == 0` is a prefix test. The rest of the label carries the text of the
    // exception, which the next check looks for.
    ASSERT_TRUE(pumpUntil([&] { return text("assessment-summary-error").rfind("Could not load summary: ", 0) == 0; }));
    EXPECT_NE(text("assessment-summary-error").find("summary down"), std::string::npos);
}

// The two tabs are compared by address before and after: a rebuilt tab with the same content would
// fail, since what the user had in it would be lost.
TEST_F(DetailPageTest, MaterialAndLabourTabsAreTheSameObjectsAcrossTabSetAndWidthChanges) {
    auto* page = open();
    Gtk::Widget* material = page->materialListTab();
    Gtk::Widget* labour = page->labourTab();
    ASSERT_NE(material, nullptr);
    // The same content sits at different indexes: Material List is 2 in the wide set and 4 in the
    // narrow one, where Labour is 5.
    page->tabController()->setIndex(2);
    settle();
    EXPECT_TRUE(material->is_ancestor(*find("assessment-tab-Material List")));

    // Basic now: the Project tab goes.
    assessmentJson["category"] = "basic";
    // The changed category reaches the page only through this refresh. Without the Project tab 12
    // wide tabs remain, with indexes 0 to 11.
    auto controller = container->read(quillory::assessmentDetailControllerProvider("a1").notifier());
    settle(controller->refresh());
    ASSERT_TRUE(pumpUntil([&] { return page->tabController()->length() == 12; }));
    settle();
    EXPECT_EQ(page->materialListTab(), material);
    EXPECT_EQ(page->labourTab(), labour);
    EXPECT_TRUE(material->is_ancestor(*find("assessment-tab-Material List")));
    EXPECT_EQ(find("assessment-tab-Project"), nullptr);

    // Resizes directly and not through `resizeTo`, as this test waits for the page's own
    // `isMobile()` together with the narrow Materials tab.
    window->resize(600, 720);
    ASSERT_TRUE(pumpUntil([&] {
        frames(1);
        // The narrow layout may be built before the width turns: the page itself says when it has.
        return page->isMobile() && find("assessment-mobile-tab-pages") != nullptr &&
               find("assessment-tab-Materials") != nullptr;
    }));
    EXPECT_EQ(page->materialListTab(), material);
    page->mobileTabController()->setIndex(4);
    settle();
    // The widget was in the wide tab until now. Being inside the narrow one shows that it was
    // moved there, not copied.
    EXPECT_TRUE(material->is_ancestor(*find("assessment-tab-Materials")));
    page->mobileTabController()->setIndex(5);
    settle();
    EXPECT_TRUE(labour->is_ancestor(*find("assessment-tab-Labour")));
}

// Walks from the assessment chat to the project chat, back, and to the project chat again,
// checking which adapter is published at each stop.
TEST_F(DetailPageTest, TheChatFollowsTheProjectTabAndReusesTheProjectAdapter) {
    // Pushed before `open()`, so the page finds the linked project from its first read. The id
    // "proj-1" comes back in the session key "project:proj-1".
    extraOverrides.push_back(quillory::linkedProjectProvider.overrideWith(
        [](engine::Ref&, const std::string&) -> engine::Future<std::optional<vondi::LinkedProjectSummary>> {
            vondi::LinkedProjectSummary project;
            project.id = "proj-1";
            project.name = "Roof works";
            co_return project;
        }));
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return published() != nullptr; }));
    auto* assessmentAdapter = dynamic_cast<quillory::AssessmentChatAdapter*>(published().get());
    ASSERT_NE(assessmentAdapter, nullptr);
    EXPECT_EQ(assessmentAdapter->sessionKey(), "a1");
    EXPECT_EQ(container->read(vondi::globalChatContextProvider)->mode, vondi::ChatPanelMode::primary);

    // The switch is animated, so 30 frames of 16 ms are run to let it finish before the published
    // adapter is checked.
    auto tabTo = [&](int index) {
        page->tabController()->animateTo(index);
        frames(30);
    };
    tabTo(12);
    ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<quillory::ProjectChatAdapter*>(published().get()) != nullptr; }));
    // Keeps a shared pointer and not a raw one. While it is held the adapter's memory cannot be
    // reused, so the equality at the end proves the same object and not a new one at the same
    // address.
    auto project = published();
    EXPECT_EQ(project->sessionKey(), "project:proj-1");

    tabTo(0);
    ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<quillory::AssessmentChatAdapter*>(published().get()) != nullptr; }));
    tabTo(12);
    ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<quillory::ProjectChatAdapter*>(published().get()) != nullptr; }));
    EXPECT_EQ(published(), project);
}

// A narrow page publishes no global chat. The intent is served inside the page instead: the narrow
// set turns to its chat tab at index 3 and the question id is put in focus.
TEST_F(DetailPageTest, MobileReleasesTheGlobalChatAndAnIntentOpensTheChatTab) {
    auto* page = open(600, false, quillory::AssessmentChatIntent{.openChat = true, .questionId = "q-7"});
    frames();
    EXPECT_EQ(published(), nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        frames(1);
        return page->mobileTabController()->index() == 3;
    }));
    EXPECT_EQ(container->read(quillory::focusedClarificationProvider("a1")), "q-7");
}

// A width switch made inside a frame's layout hands the chat its width once that frame is
// painted: no frame of its own to wait for.
TEST_F(DetailPageTest, TheFrameThatTurnsNarrowReleasesTheChatAfterItsPaint) {
    auto* page = open();
    // The chat has to be published before the resize, otherwise its absence at the end would prove
    // nothing.
    ASSERT_TRUE(pumpUntil([&] { return published() != nullptr; }));
    // The narrow layout built beforehand: the switch comes within the layout of a frame.
    ASSERT_TRUE(pumpUntil([&] {
        // Frames are run by hand so that the narrow layout gets built out of sight. If it were
        // first built after the resize, the switch would not fall within one frame's layout.
        frames(1);
        return find("assessment-mobile-tab-pages") != nullptr;
    }));
    settle();
    ASSERT_NE(published(), nullptr);
    // Carries state into the signal handler. GLib takes a plain function pointer plus a data
    // pointer, so the lambda may not capture; the unary plus turns it into such a function.
    struct Seen {
        AssessmentDetailScreen* page = nullptr;
        bool narrowPainted = false;
    } seen{page};
    GdkFrameClock* frameClock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
    const gulong painted = g_signal_connect(frameClock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
        // `isMobile()` is asked after the paint, so frames still painted wide while the resize is
        // under way leave the flag alone.
        auto& s = *static_cast<Seen*>(data);
        if (s.page->isMobile()) s.narrowPainted = true;
    }), &seen);
    // From here the test clock is not advanced and `pumpUntil` is not used, as either could run
    // later work that releases the chat and hide a late release.
    window->resize(600, 720);
    // Up to the end of the first frame painted narrow, and no further.
    while (!seen.narrowPainted) Gtk::Main::iteration(true);
    // The handler holds the address of `seen`, a local, so it is disconnected before the test
    // ends.
    g_signal_handler_disconnect(frameClock, painted);
    // Checked at once, with no settling: the release must already have happened by the end of the
    // first narrow frame.
    EXPECT_EQ(published(), nullptr);
}

// Opened at the width where a working copy does publish its chat, so the missing adapter is due to
// the snapshot flag alone.
TEST_F(DetailPageTest, ASnapshotPublishesNoChat) {
    open(1280, true);
    frames();
    EXPECT_EQ(published(), nullptr);
    EXPECT_EQ(text("assessment-snapshot-band"), "Snapshot - Read Only");
}

// The left pane's photo list: photos listed, a tap selects, deletion and editing only outside a snapshot.
class DetailImagePanelTest : public DetailPageTest, public ::testing::WithParamInterface<bool> {};

// Runs once with false, the working copy, and once with true, the snapshot. Listing and selecting
// must work in both.
TEST_P(DetailImagePanelTest, ListsThePhotosSelectsAndOffersDeletionAndEditingOutsideASnapshot) {
    const bool snapshot = GetParam();
    images = Json::array({Json::object({{"id", "p1"}, {"location", "Kitchen"}}),
                          Json::object({{"id", "p2"}, {"location", "Hall"}})});
    open(1280, snapshot);
    Gtk::Widget* pane = testing_support::findByType<quillory::GroupedImagePanel>(*window);
    ASSERT_NE(pane, nullptr);
    // The tiles are tapped below, so the panel must first lie exactly over its slot; before that a
    // tap could land elsewhere.
    ASSERT_TRUE(pumpUntil([&] {
        frames(1);
        return shownOver("assessment-image-panel", *pane);
    }));
    ASSERT_TRUE(pumpUntil([&] {
        frames(1);
        return testing_support::findByName(*pane, "image_tile_p1") && testing_support::findByName(*pane, "image_tile_p2");
    }));
    tap("image_tile_p1");
    ASSERT_TRUE(pumpUntil([&] { return read().selectedImage && read().selectedImage->id == "p1"; }));
    tap("image_tile_menu_p1");
    // The move entry is there in both modes, so waiting for it proves that the menu is open. Only
    // then does a missing delete or edit entry mean that it was left out and not merely late.
    ASSERT_TRUE(pumpUntil([&] { return find("image_tile_menu_move_p1") != nullptr; }));
    // One comparison covers both runs: the entry must exist for a working copy and must not exist
    // for a snapshot.
    EXPECT_EQ(find("image_tile_menu_delete_p1") != nullptr, !snapshot);
    EXPECT_EQ(find("image_tile_menu_edit_p1") != nullptr, !snapshot);
    // A snapshot has no edit entry to tap, so the dialog part applies to the working copy only.
    if (snapshot) return;
    tap("image_tile_menu_edit_p1");
    ASSERT_TRUE(pumpUntil([&] { return find("image_metadata_dialog") != nullptr; }));
    tap("image_metadata_cancel");
    EXPECT_TRUE(pumpUntil([&] { return find("image_metadata_dialog") == nullptr; }));
}

// `Bool()` yields false and then true, which gives the working copy run first and the snapshot run
// second.
INSTANTIATE_TEST_SUITE_P(WorkingCopyAndSnapshot, DetailImagePanelTest, ::testing::Bool());

// Does the steps of `open()` by hand, because the chat panel must be minimised between the two:
// after `start` has made the container, and before the page is placed and acts on its intent.
TEST_F(DetailPageTest, OnDesktopAQuestionIntentRestoresTheMinimisedPanel) {
    start(1280, 720);
    signIn();
    container->read(vondi::floatingChatPanelControllerProvider.notifier())->setMinimized(true);
    auto record = std::make_shared<vondi::Assessment>("a1");
    place(Gtk::manage(new AssessmentDetailScreen(screen->scopes().ref(), record, false,
                                                 quillory::AssessmentChatIntent{.openChat = true, .questionId = "q-2"})));
    ASSERT_TRUE(pumpUntil([&] { return container->read(quillory::focusedClarificationProvider("a1")) == "q-2"; }));
    EXPECT_FALSE(container->read(vondi::floatingChatPanelControllerProvider).isMinimized);
}

// Covers two signals: a damage change must fetch the damage items again, and several task
// deliveries in a row must lead to a single new summary read.
TEST_F(DetailPageTest, ABumpedDamageCounterRefetchesAndATaskDeliveryRefreshesTheSummaryOnce) {
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    quillory::AssessmentSummaryResponse bound;
    bound.summary = "s";
    // The project the summary is bound to. The tasks are read for this id, so the invalidations
    // below have to use the same "proj-1".
    bound.boundProgrammeProjectId = "proj-1";
    summary = bound;
    int issueReads = 0;
    extraOverrides.push_back(vondi::issueProvider.overrideWith([&issueReads] {
        // Stands in for the task source. It returns no tasks and counts its builds, which shows
        // that the invalidations really reached it.
        struct Tasks : vondi::IssueNotifier {
            int* reads;
            explicit Tasks(int* r) : reads(r) {}
            engine::Future<std::vector<vondi::LineItemPtr>> build(const std::string&) override {
                ++*reads;
                co_return std::vector<vondi::LineItemPtr>{};
            }
        };
        return std::make_shared<Tasks>(&issueReads);
    }));
    open();
    ASSERT_TRUE(pumpUntil([&] { return read().selectedImage != nullptr; }));
    // Opening the page has already fetched the items, so the count is taken first and the check is
    // for growth and not for a fixed number.
    const auto damageReads = backend.requestsTo("GET", "/go-api/assessments/a1/damage-items").size();
    quillory::notifyDamageItemsChanged(root->ref());
    ASSERT_TRUE(pumpUntil([&] {
        return backend.requestsTo("GET", "/go-api/assessments/a1/damage-items").size() > damageReads;
    }));

    // The first delivery already asked for one; let it run out.
    clock->advance(std::chrono::milliseconds(400));
    settle();
    // Taken after the first delivery's delay has run out. Otherwise the read caused by opening the
    // page would be counted with the ones under test.
    const int before = summaryReads;
    // Deliveries come at 0, 100 and 200 ms. At 300 ms, when the loop ends, no summary read may
    // have happened yet; 300 ms later there must be exactly one for the three together.
    for (int i = 0; i < 3; ++i) {
        container->invalidate(vondi::issueProvider("proj-1"));
        settle();
        clock->advance(std::chrono::milliseconds(100));
        settle();
    }
    EXPECT_EQ(summaryReads, before);
    clock->advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_EQ(summaryReads, before + 1);
    // The first read plus the three invalidations make 4. More are allowed, as only the summary
    // reads are limited.
    EXPECT_GE(issueReads, 4);
}

// Builds one node of the tree as the server sends it. Children and dependencies default to empty
// arrays, so both keys are present even on a leaf.
Json treeItem(const std::string& id, Json children = Json::array(), Json dependencies = Json::array()) {
    return Json::object({{"id", id},
                         {"name", "Item " + id},
                         {"cost", 10.0},
                         {"childLineItems", std::move(children)},
                         {"dependencyLineItems", std::move(dependencies)}});
}

// Adds control over the damage groups and a route that accepts the deletion of a line item. The
// damage section here is fed by the provider override, not by the damage items route.
class DetailItemsTest : public DetailPageTest {
protected:
    // An empty map means that there are no damage items, while `nullopt` makes the provider fail
    // with "boom". The default is the empty map.
    std::optional<quillory::DamageItemsByLocation> groups = quillory::DamageItemsByLocation{};

    void SetUp() override {
        DetailPageTest::SetUp();
        extraOverrides.push_back(quillory::allAssessmentDamageItemsProvider.overrideWith(
            [this](engine::Ref&, const std::string&) -> engine::Future<quillory::DamageItemsByLocation> {
                if (!groups) throw std::runtime_error("boom");
                co_return *groups;
            }));
        backend.on("DELETE", "/go-api/line-items/:id", Reply::json(200, Json::object()));
    }

    // Gives null while the tree is loading, after an error and for an unknown id, so `itemOf(id)
    // != nullptr` doubles as the wait for a loaded tree. The helper is handed the roots and finds
    // nested items too, such as "c2" below "r".
    vondi::LineItemPtr itemOf(const std::string& id) {
        const auto& loaded = container->read(quillory::assessmentLineItemsProvider("a1"));
        return loaded.hasValue() ? quillory::LineItemsComponents::findLineItemByUid(loaded.value().allItems, id) : nullptr;
    }
};

// Uses the narrow page, where index 2 is the Items tab. The same page is then taken from two
// groups to none and on to the failure.
TEST_F(DetailItemsTest, TheDamageSectionShowsGroupsInOrderNoneOrTheFailure) {
    auto damage = [](const std::string& id) {
        auto item = std::make_shared<vondi::DamageItem>(id);
        item->name = "Crack " + id;
        return item;
    };
    groups = quillory::DamageItemsByLocation{{"North wall", {damage("d1")}}, {"Roof", {damage("d2"), damage("d3")}}};
    auto* page = open(600);
    page->mobileTabController()->setIndex(2);
    // The streamed lambda runs only if the wait fails. It then lists the widget names in the Items
    // tab and says whether the line item tree had an error.
    ASSERT_TRUE(pumpUntil([&] { return text("assessment-damage-group-0") == "North wall"; })) << [&] {
        std::string names;
        if (auto* items = find("assessment-tab-Items"))
            for (auto* w : testing_support::widgetTree(*items)) names += std::string(w->get_name()) + ",";
        return names + " tree:" + std::to_string(container->read(quillory::assessmentLineItemsProvider("a1")).hasError());
    }();
    EXPECT_EQ(text("assessment-damage-title"), "Damage Items");
    EXPECT_EQ(text("assessment-damage-group-1"), "Roof");
    EXPECT_EQ(find("assessment-damage-empty"), nullptr);

    struct Case {
        const char* name;
        std::optional<quillory::DamageItemsByLocation> groups;
        const char* label;
        std::string text;
    };
    // The failure is matched by its beginning only, since the exception's text follows it; that
    // text is checked after the loop.
    const std::vector<Case> cases{
        {"none", quillory::DamageItemsByLocation{}, "assessment-damage-empty", "No damage items found"},
        {"failure", std::nullopt, "assessment-damage-error", "Error loading damage items: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned before the invalidation, as the provider reads `groups` when it builds again.
        groups = c.groups;
        container->invalidate(quillory::allAssessmentDamageItemsProvider("a1"));
        ASSERT_TRUE(pumpUntil([&] { return text(c.label).rfind(c.text, 0) == 0; })) << text(c.label);
        // The groups of an earlier state must go, not stay above the new message.
        EXPECT_EQ(find("assessment-damage-group-0"), nullptr);
    }
    EXPECT_NE(text("assessment-damage-error").find("boom"), std::string::npos);
}

// The pinned total has to hide for two separate reasons, table mode and an empty tree, and return
// when the mode is cards again.
TEST_F(DetailItemsTest, ThePinnedTotalCountsTheTreeAndHidesWithoutItemsOrInTableMode) {
    // The tree holds r, its children c1 and c2 and its dependency d1, hence "4 items".
    tree = Json::array({treeItem("r", Json::array({treeItem("c1"), treeItem("c2")}), Json::array({treeItem("d1")}))});
    auto* page = open(600);
    page->mobileTabController()->setIndex(2);
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-items-total") != nullptr; }));
    EXPECT_NE(testing_support::findLabelByText(*find("assessment-items-total"), "4 items"), nullptr);

    container->read(quillory::lineItemDisplayModeProvider.notifier())->setState(quillory::LineItemDisplayMode::table);
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-items-total") == nullptr; }));
    container->read(quillory::lineItemDisplayModeProvider.notifier())->setState(quillory::LineItemDisplayMode::cards);
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-items-total") != nullptr; }));

    tree = Json::array();
    container->invalidate(quillory::assessmentLineItemsProvider("a1"));
    // Also asks for the list itself. Without that the wait would pass if the whole tab had gone
    // and not only the total.
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-items-total") == nullptr && find("assessment-items-list"); }));
}

// Uses one selected item, c2, to check that a deletion affects the selection only when it removes
// the selected item.
TEST_F(DetailItemsTest, DeletingTheSelectedItemClearsItAndAnUnknownRelatedIdChangesNothing) {
    tree = Json::array({treeItem("r", Json::array({treeItem("c1"), treeItem("c2")}))});
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return itemOf("c2") != nullptr; }));

    page->openRelatedItemById("c2");
    settle();
    EXPECT_EQ(page->selectionKind(), quillory::SelectionType::lineItem);
    ASSERT_NE(page->selectedLineItem(), nullptr);
    EXPECT_EQ(page->selectedLineItem()->id, "c2");
    EXPECT_NE(find("DamageLineItemDetailsPanel"), nullptr);

    // The id is not in the tree, and the item selected before must stay selected.
    page->openRelatedItemById("nowhere");
    settle();
    EXPECT_EQ(page->selectedLineItem()->id, "c2");
    EXPECT_EQ(page->selectionKind(), quillory::SelectionType::lineItem);

    // `deleteLineItem` stays pending until the dialog is answered, so its future is kept, the
    // confirmation is tapped, and only then is the future settled. Settling first would wait for
    // an answer that has not been given.
    auto remove = [&](const std::string& id) {
        auto done = page->deleteLineItem(itemOf(id));
        ASSERT_TRUE(pumpUntil([&] { return find("confirmation_dialog_delete") != nullptr; }));
        tap("confirmation_dialog_delete");
        settle(done);
    };
    // c1 is not the selected item, so c2 must still be selected after it is deleted.
    remove("c1");
    ASSERT_NE(page->selectedLineItem(), nullptr);
    EXPECT_EQ(page->selectionKind(), quillory::SelectionType::lineItem);
    remove("c2");
    EXPECT_EQ(page->selectedLineItem(), nullptr);
    EXPECT_EQ(page->selectionKind(), quillory::SelectionType::none);
    // Exactly one request: clearing the selection must not come from, or lead to, a second
    // deletion.
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/line-items/c2").size(), 1u);
}

// The two kinds of selection share one dialog, told apart by its title.
TEST_F(DetailItemsTest, TheItemDialogIsTitledForItsKindAndCloses) {
    tree = Json::array({treeItem("r")});
    auto* page = open(600);
    ASSERT_TRUE(pumpUntil([&] { return itemOf("r") != nullptr; }));
    struct Case {
        quillory::SelectionState selection;
        std::string title, panel;
    };
    auto damage = std::make_shared<vondi::DamageItem>("d1");
    // An empty panel name means that no details panel is looked for; only the line item case names
    // one.
    const std::vector<Case> cases{
        {quillory::SelectionState::ofLineItem(itemOf("r")), "Line Item", "DamageLineItemDetailsPanel"},
        {quillory::SelectionState::ofDamageItem(damage), "Damage Item", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        page->showItemDialog(c.selection, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return text("assessment-item-dialog-title") == c.title; }));
        if (!c.panel.empty()) EXPECT_NE(find(c.panel), nullptr);
        // The dialog must be gone before the next round, as both rounds look for it by the same
        // widget names.
        tap("assessment-item-dialog-close");
        ASSERT_TRUE(pumpUntil([&] { return find("assessment-item-dialog") == nullptr; }));
    }
}

// A snapshot is guarded at two levels: the list gets no editing callbacks, and a direct call to
// `deleteLineItem` does nothing.
TEST_F(DetailItemsTest, ASnapshotListOffersNoEditingAndIgnoresDeletes) {
    tree = Json::array({treeItem("r")});
    auto* page = open(600, true);
    page->mobileTabController()->setIndex(2);
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-items-list") != nullptr && itemOf("r") != nullptr; }));
    settle();
    auto* list = dynamic_cast<quillory::HierarchicalLineItemsList*>(find("assessment-items-list"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->inputs().readOnly);
    // An empty callback converts to false, so these checks mean that the list was handed no
    // handler for the action.
    EXPECT_FALSE(list->inputs().onEdit);
    EXPECT_FALSE(list->inputs().onAddChild);
    EXPECT_FALSE(list->inputs().onUpdate);
    // The future must complete without a dialog. Were one opened, there would be no tap here to
    // answer it.
    settle(page->deleteLineItem(itemOf("r")));
    EXPECT_EQ(find("confirmation_dialog_delete"), nullptr);
    EXPECT_TRUE(backend.requestsTo("DELETE", "/go-api/line-items/r").empty());
}

// Two photos of one room: the damage items of both are listed whichever is selected.
class DetailTwoPhotosTest : public DetailPageTest {
protected:
    // When true, photo p2 answers with no items, as if d2 had been deleted on the server. It is
    // read on each request, so it can be set while the page is open.
    bool secondPhotoEmpty = false;

    void SetUp() override {
        // Ahead of the fixture's empty list: the first matching route answers.
        backend.on("GET", "/go-api/assessments/:id/damage-items", [this](const LoggedRequest& request) {
            // The reply depends on the photo asked for: p1 gives d1 and p2 gives d2. A request
            // without an `imageId` gets an empty list.
            const auto photo = request.queryValue("imageId").value_or("");
            Json items = Json::array();
            if (photo == "p1") items.push_back(Json::object({{"id", "d1"}, {"name", "Crack"}}));
            if (photo == "p2" && !secondPhotoEmpty) items.push_back(Json::object({{"id", "d2"}, {"name", "Stain"}}));
            return Reply::json(200, Json::object({{"damageItems", items}}));
        });
        DetailPageTest::SetUp();
        // Both photos share the location "Kitchen". That makes them one room, so the page lists d1
        // and d2 together while only p1 is selected.
        images = Json::array({Json::object({{"id", "p1"}, {"location", "Kitchen"}}),
                              Json::object({{"id", "p2"}, {"location", "Kitchen"}})});
    }
};

class DetailPhotoSwitchTest : public DetailTwoPhotosTest, public ::testing::WithParamInterface<bool> {};

// The item is fetched again after the switch, or is gone then (the old object is selected).
TEST_P(DetailPhotoSwitchTest, ATagOnAnotherPhotoSwitchesThePhotoThenSelectsItsItem) {
    // False keeps d2 on the server, true removes it before the switch.
    const bool vanishes = GetParam();
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return read().selectedImage && read().damageItems.size() == 2u; }));
    ASSERT_EQ(read().selectedImage->id, "p1");
    // Keeps the old object alive, so the address comparison at the end cannot be fooled by reused
    // memory.
    const auto before = read().damageItems[1];
    ASSERT_EQ(before->id, "d2");
    secondPhotoEmpty = vanishes;
    // The key is the index into the listed damage items. Key 1 is d2, which belongs to p2 while p1
    // is selected, so the photo has to change first.
    quillory::DamageTag tag;
    tag.key = 1;
    page->onDamageTagSelected(tag);
    ASSERT_TRUE(pumpUntil([&] {
        frames(1);
        return page->selectionKind() == quillory::SelectionType::damageItem;
    }));
    EXPECT_EQ(read().selectedImage->id, "p2");
    ASSERT_NE(read().selectedDamageItem, nullptr);
    EXPECT_EQ(read().selectedDamageItem->id, "d2");
    // If d2 is still there, the fetch after the switch yields a new object with the same id, so
    // the pointers differ. If it has vanished, there is nothing new to select and the old object
    // itself must be used.
    EXPECT_EQ(read().selectedDamageItem == before, vanishes);
    EXPECT_EQ(page->selectedLineItem(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(KeptAndVanished, DetailPhotoSwitchTest, ::testing::Bool());

// The right panel must show the object now selected, even when it has the same id as the one
// before.
TEST_F(DetailTwoPhotosTest, TheRightPanelFollowsTheSelectedDamageItemFetchedAgain) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return read().damageItems.size() == 2u; }));
    quillory::DamageTag tag;
    tag.key = 0;
    page->onDamageTagSelected(tag);
    settle();
    // Returns the damage item the details panel currently holds, or null when there is no panel or
    // its selection is of another kind; `get_if` gives null for another alternative of the
    // variant.
    auto panelItem = [&]() -> vondi::DamageItemPtr {
        auto* panel = testing_support::findByType<quillory::FlexibleDetailsPanel>(*find("assessment-tab-Details"));
        if (!panel) return nullptr;
        const auto* item = std::get_if<vondi::DamageItemPtr>(&panel->inputs().selection.item);
        return item ? *item : nullptr;
    };
    ASSERT_EQ(page->selectionKind(), quillory::SelectionType::damageItem);
    ASSERT_EQ(panelItem(), read().damageItems[0]);

    // The same item as the server now holds it, as after an edit.
    auto again = std::make_shared<vondi::DamageItem>(*read().damageItems[0]);
    // The copy keeps the id d1 and differs in its name and address. A panel that compared ids
    // alone would go on showing the old name.
    again->name = "Wide crack";
    container->read(quillory::assessmentDetailControllerProvider("a1").notifier())->selectDamageItem(again);
    settle();
    EXPECT_EQ(panelItem(), again);
}

// The unit system is set in the server's record before opening, so it has to travel through the
// loaded state to the view.
TEST_F(DetailPageTest, TheMeasurePageHandsTheViewTheSelectedPhotoAndUnits) {
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    assessmentJson["unitSystem"] = "imperial";
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return read().selectedImage != nullptr; }));
    page->tabController()->setIndex(4);
    quillory::ImageMeasurementView* view = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        // The Measure tab's content is built after its index is set, so both the tab and the view
        // inside it may be missing on the first turns.
        frames(1);
        auto* measure = find("assessment-tab-Measure");
        view = measure ? testing_support::findByType<quillory::ImageMeasurementView>(*measure) : nullptr;
        return view != nullptr;
    }));
    ASSERT_NE(view->inputs().image, nullptr);
    EXPECT_EQ(view->inputs().image->id, "p1");
    EXPECT_EQ(view->inputs().unitSystem, std::optional<std::string>("imperial"));
}

// With no photos, `hasContent` must still follow the other sources: it goes true with a line item,
// false with an empty tree, and true again with a site visit.
TEST_F(DetailPageTest, LineItemsOrSiteVisitsWithoutPhotosAreContentThatTheTabsReach) {
    tree = Json::array({Json::object({{"id", "r"}, {"name", "Labour"}})});
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] {
        const auto& loaded = container->read(quillory::assessmentLineItemsProvider("a1"));
        return loaded.hasValue() && loaded.value().totalCount > 0;
    }));
    EXPECT_TRUE(read().images.empty());
    EXPECT_TRUE(page->headerInputs(read()).hasContent);
    // Content is what makes the header carry the tab controller; without it the tabs could not be
    // reached.
    EXPECT_NE(page->headerOptions(read(), page->headerInputs(read())).tabController, nullptr);

    tree = Json::array();
    container->invalidate(quillory::assessmentLineItemsProvider("a1"));
    ASSERT_TRUE(pumpUntil([&] {
        const auto& loaded = container->read(quillory::assessmentLineItemsProvider("a1"));
        return loaded.hasValue() && loaded.value().totalCount == 0;
    }));
    EXPECT_FALSE(page->headerInputs(read()).hasContent);

    // A site visit alone is content too.
    backend.on("GET", "/go-api/assessments/:id/inspections",
               Reply::json(200, Json::object({{"records", Json::array({Json::object({{"id", "v1"}})})}})));
    // The provider may already hold the earlier answer, so it is invalidated to make it ask the
    // route just added.
    container->invalidate(quillory::assessmentInspectionsProvider("a1"));
    ASSERT_TRUE(pumpUntil([&] { return page->headerInputs(read()).hasContent; }));
}

// The company record; loading until it arrives.
class HeldCompany : public quillory::CompanyNotifier {
public:
    // The future stays open until the test completes `arrival`, so the page can be checked while
    // the company is still loading.
    engine::Future<vondi::UserPtr> build() override { return arrival.future(); }
    engine::Completer<vondi::UserPtr> arrival;
};

// The tax must reach a details tab that is already built, not just one built after the company is
// known.
TEST_F(DetailPageTest, ACompanyArrivingLateGivesTheDetailsTabItsTax) {
    auto company = std::make_shared<HeldCompany>();
    // The override returns the very object the test holds, so completing `arrival` below acts on
    // the page's own provider.
    extraOverrides.push_back(quillory::companyProvider.overrideWith([company] { return company; }));
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    open();
    quillory::MainContent* main = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        main = testing_support::findByType<quillory::MainContent>(*find("assessment-tab-Details"));
        return main != nullptr;
    }));
    // No source has a rate while the company is loading, so the page has to show none and not a
    // zero.
    EXPECT_EQ(main->inputs().taxRate, std::nullopt);
    auto record = std::make_shared<vondi::User>("c1", "co@site.test", "Co", "", vondi::UserType::company);
    record->taxRate = 0.15;
    record->taxName = "GST";
    company->arrival.complete(record);
    settle();
    EXPECT_EQ(main->inputs().taxRate, std::optional<double>(0.15));
    EXPECT_EQ(main->inputs().taxName, std::optional<std::string>("GST"));
}

TEST_F(DetailPageTest, AResizeAcrossTheMobileWidthKeepsThePhotosMainContent) {
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    open();
    // Looks only inside the Details tab and gives null when that tab is missing, so it can be used
    // while a layout is changing.
    const auto shownMain = [&]() -> quillory::MainContent* {
        auto* details = find("assessment-tab-Details");
        return details ? testing_support::findByType<quillory::MainContent>(*details) : nullptr;
    };
    quillory::MainContent* main = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (main = shownMain()) != nullptr; }));
    resizeTo(600);
    // Kept in its place on the hidden wide layout.
    EXPECT_EQ(shownMain(), main);
    // Found but not mapped: the content still belongs to the wide layout, which is hidden.
    EXPECT_FALSE(main->get_mapped());
    resizeTo(1280);
    ASSERT_TRUE(pumpUntil([&] { return shownMain() != nullptr; }));
    EXPECT_EQ(shownMain(), main);

    // The photo gone while narrow: the wide page shows the placeholder and the content is let go.
    auto gone = std::make_shared<bool>(false);
    // The flag is shared with the callback, so it stays valid however late the widget is
    // destroyed. The subscription is kept in a local for the rest of the test.
    engine::Subscription watch = engine::ui::onWidgetDestroy(*main, [gone] { *gone = true; });
    resizeTo(600);
    // The photo goes while the wide layout is hidden. That layout must still have dropped its
    // content by the time it is shown again.
    images = Json::array();
    settle(container->read(quillory::assessmentDetailControllerProvider("a1").notifier())->refresh());
    ASSERT_EQ(read().selectedImage, nullptr);
    resizeTo(1280);
    ASSERT_NE(find("assessment-tab-Details"), nullptr);
    EXPECT_EQ(shownMain(), nullptr);
    // From here `main` may be a dangling pointer, so it is not used; the flag alone tells that the
    // widget has gone.
    EXPECT_TRUE(pumpUntil([&] { return *gone; }));
}

// Changes tabs on both widths between the resizes, so the main content and the photo panel are
// repeatedly without a visible place of their own.
TEST_F(DetailPageTest, TheMainContentAndPhotoPanelSurviveWidthChangesWhileOtherTabsAreShown) {
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    auto* page = open();
    quillory::MainContent* main = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (main = testing_support::findByType<quillory::MainContent>(*window)) != nullptr; }));
    auto* panel = testing_support::findByType<quillory::GroupedImagePanel>(*window);
    ASSERT_NE(panel, nullptr);
    // Pointer equality alone could miss a destroyed widget whose address was used again. The flags
    // record the destruction itself.
    auto mainGone = std::make_shared<bool>(false);
    auto panelGone = std::make_shared<bool>(false);
    engine::Subscription watchMain = engine::ui::onWidgetDestroy(*main, [mainGone] { *mainGone = true; });
    engine::Subscription watchPanel = engine::ui::onWidgetDestroy(*panel, [panelGone] { *panelGone = true; });

    // Narrow on another page than the photos; wide again on another tab than Details.
    resizeTo(600);
    // Index 2 is the narrow Items page. The next line sets the wide set to 4, Measure, while that
    // layout is hidden, so neither place for the widgets is on show after the next turn.
    page->mobileTabController()->setIndex(2);
    page->tabController()->setIndex(4);
    settle();
    resizeTo(1280);
    page->tabController()->setIndex(0);
    settle();
    ASSERT_NE(find("assessment-tab-Details"), nullptr);
    EXPECT_EQ(testing_support::findByType<quillory::MainContent>(*find("assessment-tab-Details")), main);
    // Narrow again, still on the Items page, and back to the photos.
    resizeTo(600);
    resizeTo(1280);
    page->tabController()->setIndex(0);
    settle();
    resizeTo(600);
    page->mobileTabController()->setIndex(0);
    settle();
    frames(2);
    EXPECT_FALSE(*mainGone);
    EXPECT_FALSE(*panelGone);
    // The panel has to return to its slot as well as survive, hence the check of place and size
    // and not just of the flags.
    EXPECT_TRUE(pumpUntil([&] {
        frames(1);
        return shownOver("assessment-mobile-image-panel", *panel);
    }));
    resizeTo(1280);
    EXPECT_EQ(testing_support::findByType<quillory::MainContent>(*find("assessment-tab-Details")), main);
    EXPECT_FALSE(*mainGone);
}

// The header and photo panel are single objects used by both widths, unlike the tab pages, of
// which each width has its own.
TEST_F(DetailPageTest, AResizeAcrossTheMobileWidthKeepsTheHeaderAndThePhotoPanel) {
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    open();
    ASSERT_TRUE(pumpUntil([&] { return find("image_tile_p1") != nullptr; }));
    auto* header = testing_support::findByType<quillory::AssessmentHeader>(*window);
    auto* panel = testing_support::findByType<quillory::GroupedImagePanel>(*window);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(panel, nullptr);
    // Ticks the photo for selection, which is state held by the panel. It would be lost if a width
    // change built a new panel.
    tap("image_tile_select_p1");
    settle();
    ASSERT_EQ(panel->selectedImageIds(), std::set<std::string>{"p1"});
    // The page starts at 1280, so the loop turns it narrow and then wide again, with the same
    // checks after each turn.
    for (int width : {600, 1280}) {
        SCOPED_TRACE(width);
        window->resize(width, 720);
        ASSERT_TRUE(pumpUntil([&] {
            frames(1);
            return widthShown(width);
        }));
        settle();
        EXPECT_EQ(testing_support::findByType<quillory::AssessmentHeader>(*window), header);
        EXPECT_EQ(testing_support::findByType<quillory::GroupedImagePanel>(*window), panel);
        EXPECT_TRUE(pumpUntil([&] {
            frames(1);
            return shownOver(width < 768 ? "assessment-mobile-image-panel" : "assessment-image-panel", *panel);
        }));
        // The selection made on the other width is still there.
        EXPECT_EQ(panel->selectedImageIds(), std::set<std::string>{"p1"});
        EXPECT_NE(find("site-visits-section"), nullptr);
    }
}

// Guards against a REST call having to wait behind long-lived streams: with three of them open, a
// refresh must still finish.
TEST_F(DetailPageTest, WithThreeEventStreamsOpenARestCallStillCompletes) {
    backend.on("GET", "/go-api/notifications/me/stream",
               Reply::eventStream({testing_support::StreamChunk{engine::Duration(0), ": hi\n"}}, false));
    backend.on("GET", "/go-api/agent/sessions/by-assessment/:id/stream",
               Reply::eventStream({testing_support::StreamChunk{engine::Duration(0), ": hi\n"}}, false));
    // The session is added before the page opens, so it is there to be found when the chat session
    // starts further down.
    agent->addSession("s-a1");
    open();
    auto notifications = container->read(vondi::systemNotificationStreamControllerProvider.notifier());
    // Not awaited, as the stream is meant to stay open; progress is judged by the number of open
    // streams instead.
    engine::unawaited(notifications->connect());
    auto session = container->read(vondi::goAgentSessionControllerProvider("a1").notifier());
    engine::unawaited(session->initSession());
    auto openStreams = [&] {
        int open = 0;
        for (const auto& stream : backend.streams()) open += stream->isOpen() ? 1 : 0;
        return open;
    };
    ASSERT_TRUE(pumpUntil([&] {
        // The clock is moved 50 ms on each turn, so work that waits on a timer before opening its
        // stream can go ahead.
        clock->advance(engine::milliseconds(50));
        return openStreams() >= 3;
    })) << openStreams();

    // Counted just before the refresh, so the `reads + 1` below means exactly one new request.
    const auto reads = backend.requestsTo("GET", "/go-api/assessments/a1").size();
    auto controller = container->read(quillory::assessmentDetailControllerProvider("a1").notifier());
    settle(controller->refresh());
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1").size(), reads + 1);
    // Checked again afterwards: the call must not have gone through because a stream was closed to
    // make room.
    EXPECT_GE(openStreams(), 3);
}

// An unmapped panel is not enough. In GTK 3 a widget can own a separate GDK window, and if that
// stays visible it takes the clicks meant for the page below.
TEST_F(DetailPageTest, ThePhotoPanelTakesNoInputWhileANarrowPageWithoutItIsShown) {
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    auto* page = open(600);
    auto* panel = testing_support::findByType<quillory::GroupedImagePanel>(*window);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        frames(1);
        return shownOver("assessment-mobile-image-panel", *panel);
    }));
    page->mobileTabController()->setIndex(1);
    settle();
    frames(2);
    EXPECT_FALSE(panel->get_mapped());
    // The window the panel draws into must not stay over the page now shown, taking its clicks.
    Glib::RefPtr<Gdk::Window> own = panel->get_window();
    Gtk::Widget* layer = find("assessment-photo-layer");
    ASSERT_NE(layer, nullptr);
    // Three states are fine: no window at all, the layer's own window because the panel has none
    // of its own, or a window that is hidden.
    EXPECT_TRUE(!own || own == layer->get_window() || !own->is_visible());
    // Nor once the layer is placed again at another narrow width, or after a wide turn.
    resizeTo(620);
    // Fetched again after each resize, as the panel may have been given another window since.
    own = panel->get_window();
    EXPECT_TRUE(!own || own == layer->get_window() || !own->is_visible());
    resizeTo(1280);
    EXPECT_TRUE(pumpUntil([&] {
        frames(1);
        return shownOver("assessment-image-panel", *panel);
    }));
    resizeTo(600);
    own = panel->get_window();
    EXPECT_TRUE(!own || own == layer->get_window() || !own->is_visible());
    page->mobileTabController()->setIndex(0);
    settle();
    EXPECT_TRUE(pumpUntil([&] {
        frames(1);
        // Back on the photo page the window must be visible again, otherwise the panel would have
        // its place but show and receive nothing.
        return shownOver("assessment-mobile-image-panel", *panel) && panel->get_window()->is_visible();
    }));
}

// Crosses the limit many times in one-pixel steps, to show that repeated turns neither pile up
// layouts nor lose the panel.
TEST_F(DetailPageTest, AWidthSwingingAcrossTheMobileWidthShowsOneLayoutAndKeepsThePanel) {
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    auto* page = open(1280);
    auto* panel = testing_support::findByType<quillory::GroupedImagePanel>(*window);
    ASSERT_NE(panel, nullptr);
    resizeTo(600);
    for (int round = 0; round < 6; ++round) {
        // 767 is the widest narrow width and 768 the smallest wide one. Six rounds of both give
        // twelve switches or starts right at the limit.
        for (int width : {767, 768}) {
            resizeTo(width);
            EXPECT_TRUE(widthShown(width)) << width;
            // Asks for the layout of the other side, so the two layouts can never be shown
            // together at either width.
            EXPECT_FALSE(widthShown(width < 768 ? 768 : 767)) << width;
            EXPECT_EQ(testing_support::findByType<quillory::GroupedImagePanel>(*window), panel);
            EXPECT_TRUE(pumpUntil([&] {
                frames(1);
                return shownOver(width < 768 ? "assessment-mobile-image-panel" : "assessment-image-panel", *panel);
            })) << width;
        }
    }
    EXPECT_EQ(page->mobileTabController()->index(), 0);
    // Each width's layout is built once.
    auto* layouts = dynamic_cast<Gtk::Container*>(find("assessment-width-layouts"));
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(layouts->get_children().size(), 2u);
}

TEST_F(DetailPageTest, TheOtherWidthIsBuiltAfterTheFirstFrameSoTheFirstResizeOnlySwitches) {
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    open(1280);
    auto* panel = testing_support::findByType<quillory::GroupedImagePanel>(*window);
    ASSERT_NE(panel, nullptr);
    auto* layouts = dynamic_cast<Gtk::Container*>(find("assessment-width-layouts"));
    ASSERT_NE(layouts, nullptr);
    // The narrow layout and the photos' place of its first page.
    ASSERT_TRUE(pumpUntil([&] {
        // The narrow layout comes some frames after the page opens, so frames are run until both
        // layouts and the narrow photo slot exist.
        frames(1);
        return layouts->get_children().size() == 2u && find("assessment-mobile-image-panel") != nullptr;
    }));
    auto* narrowSlot = find("assessment-mobile-image-panel");
    // Built out of sight: the wide page stays as it was, its photo panel in place.
    EXPECT_TRUE(widthShown(1280));
    EXPECT_FALSE(widthShown(600));
    EXPECT_TRUE(pumpUntil([&] {
        frames(1);
        return shownOver("assessment-image-panel", *panel);
    }));
    // Taken before the resize, like `narrowSlot`. Finding the same two objects afterwards shows
    // that the turn only switched layouts and built nothing again.
    auto* narrow = find("assessment-mobile-tab-pages");
    ASSERT_NE(narrow, nullptr);
    resizeTo(600);
    EXPECT_EQ(find("assessment-mobile-tab-pages"), narrow);
    EXPECT_EQ(find("assessment-mobile-image-panel"), narrowSlot);
    EXPECT_EQ(layouts->get_children().size(), 2u);
    EXPECT_TRUE(pumpUntil([&] {
        frames(1);
        return shownOver("assessment-mobile-image-panel", *panel);
    }));
}

// The narrow bar is kept hidden after the page turns wide: its open menu must not stay over the wide page.
TEST_F(DetailPageTest, AMenuOfTheNarrowBarClosesWhenTheWidthTurns) {
    // With content the wide bar carries the tabs, so each width has a bar of its own.
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    // Starts narrow, as the menu under test belongs to the narrow bar.
    open(600);
    tap("header-mobile-menu-button");
    settle();
    ASSERT_NE(find("header-menu-refresh"), nullptr);
    resizeTo(1280);
    // One bar per width is expected, which confirms that the narrow bar still exists. So the menu
    // was closed on purpose and did not just disappear along with its bar.
    EXPECT_EQ(testing_support::findAllByName(*window, "header-chrome").size(), 2u);
    EXPECT_EQ(find("header-menu-refresh"), nullptr);
    EXPECT_EQ(find("overlay-menu-panel"), nullptr);
}

// The narrow layout is built while the page is wide; its tab row must follow a later tab set.
TEST_F(DetailPageTest, TheNarrowTabRowFollowsATabSetChangedAfterItWasBuilt) {
    auto* page = open(1280);
    auto* layouts = dynamic_cast<Gtk::Container*>(find("assessment-width-layouts"));
    ASSERT_NE(layouts, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        frames(1);
        return layouts->get_children().size() == 2u;
    }));
    auto controller = container->read(quillory::assessmentDetailControllerProvider("a1").notifier());
    // The page opens as "general", so "basic" comes first and takes the Project tab away, and the
    // second round brings it back. Both directions are covered.
    for (const auto& [category, project] : std::vector<std::pair<std::string, bool>>{{"basic", false}, {"general", true}}) {
        SCOPED_TRACE(category);
        // Makes the page wide before the change, so the narrow row is hidden when the tab set
        // changes. The second round begins narrow and needs this.
        resizeTo(1280);
        assessmentJson["category"] = category;
        settle(controller->refresh());
        // The narrow set has one tab more than the wide one: 13 without Project, where the wide
        // set has 12, and 14 with it.
        const int tabs = project ? 14 : 13;
        ASSERT_TRUE(pumpUntil([&] { return page->mobileTabController()->length() == tabs; }));
        resizeTo(600);
        auto* row = find("assessment-mobile-tab-bar");
        ASSERT_NE(row, nullptr);
        std::vector<std::string> shown;
        for (Gtk::Widget* widget : testing_support::widgetTree(*row)) {
            // Only mapped buttons are collected, so a stale tab kept but hidden does not count.
            // The labels are gathered in tree order, so the final comparison checks their order as
            // well.
            if (auto* button = dynamic_cast<Gtk::Button*>(widget); button && button->get_mapped()) {
                shown.push_back(button->get_label());
            }
        }
        EXPECT_EQ(shown, quillory::assessmentMobileTabLabels(project));
    }
}

// The panel lies over the layout and is not a child of the split, so a moved divider reaches it
// only if the page places it again.
TEST_F(DetailPageTest, ThePhotoPanelFollowsTheDividerOfTheWideLayout) {
    images = Json::array({Json::object({{"id", "p1"}, {"name", "North"}})});
    auto* page = open(1280);
    auto* panel = testing_support::findByType<quillory::GroupedImagePanel>(*window);
    ASSERT_NE(panel, nullptr);
    // Waits for the restored divider positions first, as a restore that came after `setFlex` could
    // move the divider again.
    ASSERT_TRUE(pumpUntil([&] { return page->splitsRestored(); }));
    ASSERT_TRUE(pumpUntil([&] {
        frames(1);
        return shownOver("assessment-image-panel", *panel);
    }));
    const int before = panel->get_allocated_width();
    // Gives the photo side 0.3 of the width and the rest 0.7. The panel must end up wider than
    // before and still match its slot exactly.
    page->imagePanelSplit()->setFlex({{0, 0.3}, {1, 0.7}});
    EXPECT_TRUE(pumpUntil([&] {
        frames(1);
        return shownOver("assessment-image-panel", *panel) && panel->get_allocated_width() > before;
    })) << before << " " << panel->get_allocated_width();
}

}  // namespace
}  // namespace assessment_views_testing
