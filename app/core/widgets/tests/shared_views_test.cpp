// The shared views under Xvfb: page insets by window width, the status and
// owner badges, the calibration dot, the logo and the text forms; the route
// location and page action holders.
#include "app/core/widgets/calibration_onboarding_dot.h"
#include "app/core/widgets/content_layout.h"
#include "app/core/widgets/enum_text.h"
#include "app/core/widgets/owner_scope_badge.h"
#include "app/core/widgets/quillory_logo.h"
#include "app/core/widgets/responsive_breakpoints.h"
#include "app/core/widgets/status_badge.h"
#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/calibration_provider.h"
#include "app/services/providers/company_providers.h"
#include "app/services/providers/route_providers.h"
#include "engine/async/clock.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/cards/card_surface.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::pumpUntilIdle;

class SharedViewsTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::vector<std::unique_ptr<Gtk::Window>> windows;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::registerIconFonts(ICON_FONTS_DIR);
        start({});
    }
    void TearDown() override {
        windows.clear();
        pumpUntilIdle();
        scope.reset();
        container.reset();
    }

    void start(std::vector<engine::Override> overrides) {
        windows.clear();
        pumpUntilIdle();
        scope.reset();
        container = std::make_shared<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = std::move(overrides)});
        // Somebody is signed in, as the user-scoped company holders see it.
        container->setUserScope("views-user");
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    engine::Ref ref() const { return scope->ref(); }

    Gtk::Window& show(Gtk::Widget* widget, int width, int height = 400) {
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->add(*widget);
        window->show_all();
        pumpUntilIdle();
        windows.push_back(std::move(window));
        return *windows.back();
    }

    static Gtk::Label& label(Gtk::Widget& root, const char* name) {
        auto* found = dynamic_cast<Gtk::Label*>(findByName(root, name));
        if (!found) throw std::runtime_error(std::string("no label ") + name);
        return *found;
    }
};

// The label's colour as its Pango attributes set it, 0xAARRGGBB.
vondi::Argb labelColor(Gtk::Label& label) {
    PangoAttrList* attributes = gtk_label_get_attributes(label.gobj());
    if (!attributes) return 0;
    PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
    vondi::Argb color = 0;
    if (auto* fg = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND))) {
        color = 0xFF000000u | (fg->color.red >> 8) << 16 | (fg->color.green >> 8) << 8 | (fg->color.blue >> 8);
    }
    if (auto* alpha = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND_ALPHA))) {
        color = (color & 0xFFFFFFu) | static_cast<vondi::Argb>(alpha->value >> 8) << 24;
    }
    pango_attr_iterator_destroy(it);
    return color;
}

TEST_F(SharedViewsTest, ContentLayoutInsetsByWindowWidthOrTheGivenInset) {
    const struct {
        int windowWidth;
        std::optional<double> inset;
        int expected;
    } cases[] = {{700, std::nullopt, 16}, {767, std::nullopt, 16}, {768, std::nullopt, 20}, {900, std::nullopt, 20},
                 {1024, std::nullopt, 24}, {1280, std::nullopt, 24}, {1024, 6.0, 6}, {700, 0.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowWidth);
        auto* child = Gtk::manage(new Gtk::Label("page"));
        Gtk::Widget* layout = makeContentLayout(ref(), child, c.inset);
        show(layout, c.windowWidth);
        const Gtk::Allocation outer = layout->get_allocation(), inner = child->get_allocation();
        EXPECT_EQ(layout->get_name(), "content_layout");
        EXPECT_EQ(outer.get_width(), c.windowWidth);
        EXPECT_EQ(inner.get_x() - outer.get_x(), c.expected);
        EXPECT_EQ(inner.get_y() - outer.get_y(), c.expected);
        EXPECT_EQ(outer.get_x() + outer.get_width() - (inner.get_x() + inner.get_width()), c.expected);
        EXPECT_EQ(outer.get_y() + outer.get_height() - (inner.get_y() + inner.get_height()), c.expected);
    }
}

TEST_F(SharedViewsTest, ContentLayoutFollowsAResizedWindow) {
    auto* child = Gtk::manage(new Gtk::Label("page"));
    Gtk::Widget* layout = makeContentLayout(ref(), child);
    Gtk::Window& window = show(layout, 1100);
    EXPECT_EQ(child->get_allocation().get_x() - layout->get_allocation().get_x(), 24);
    window.resize(700, 400);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return window.get_allocated_width() == 700; }));
    EXPECT_EQ(child->get_allocation().get_x() - layout->get_allocation().get_x(), 16);
}

TEST_F(SharedViewsTest, ContentCardIsAPlainCardInsetBy24OrTheGivenInset) {
    for (const std::optional<double> inset : {std::optional<double>(), std::optional<double>(10.0)}) {
        auto* child = Gtk::manage(new Gtk::Label("card body"));
        Gtk::Widget* card = makeContentCard(ref(), child, inset);
        auto* box = Gtk::manage(new Gtk::Box());
        box->pack_start(*card, Gtk::PACK_SHRINK);
        show(box, 600);
        auto* appCard = dynamic_cast<vondi::AppCard*>(card);
        ASSERT_NE(appCard, nullptr);
        EXPECT_EQ(card->get_name(), "content_card");
        const auto theme = vondi::appThemeOf(*card);
        EXPECT_EQ(appCard->decoration(), vondi::dec(theme)->card());
        const double border = appCard->decoration().border ? appCard->decoration().border->width : 0;
        EXPECT_EQ(child->get_allocation().get_x() - card->get_allocation().get_x(),
                  static_cast<int>(inset.value_or(24) + border));
    }
}

TEST_F(SharedViewsTest, StatusBadgeLabelAndColourForEveryStatus) {
    constexpr vondi::Argb amber = 0xFFF59E0B, blue = 0xFF3B82F6, green = 0xFF10B981, grey = 0xFF6B7280,
                          red = 0xFFEF4444;
    using S = vondi::ProcessingStatus;
    const struct {
        S status;
        const char* label;
        vondi::Argb color;
    } cases[] = {
        {S::notStarted, "Not Started", blue},     {S::itemExisted, "Existed", grey},
        {S::queued, "Queued", amber},             {S::inPreProcessing, "Pre-Processing", amber},
        {S::inProgress, "In Progress", amber},    {S::indexing, "Indexing", amber},
        {S::preprocessed, "Pre-Processed", green}, {S::succeeded, "Succeeded", green},
        {S::errored, "Error", red},               {S::cancelled, "Cancelled", grey},
        {S::expired, "Expired", red},             {S::draft, "Draft", blue},
        {S::archived, "Archived", grey},          {S::published, "Published", green},
        {S::submitted, "Submitted", grey},        {S::approved, "Approved", grey},
        {S::underReview, "Under Review", grey},   {S::rejected, "Rejected", red},
        {S::todayActive, "Today", amber},         {S::backlog, "Backlog", blue},
        {S::blocked, "Blocked", red},
    };
    ASSERT_EQ(std::size(cases), S::values().size());
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    std::vector<Gtk::Widget*> badges;
    for (const auto& c : cases) {
        badges.push_back(makeStatusBadge(ref(), c.status));
        column->pack_start(*badges.back(), Gtk::PACK_SHRINK);
    }
    show(column, 400, 800);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        Gtk::Label& text = label(*badges[i], "status_badge_label");
        EXPECT_EQ(text.get_text(), c.label);
        // The label at 80 % of the colour; the tint's fill at 10 %.
        EXPECT_EQ(labelColor(text), vondi::withOpacity(c.color, 0.8));
        auto* surface = dynamic_cast<vondi::CardSurface*>(text.get_parent());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->decoration().color, vondi::withOpacity(c.color, 0.1));
        EXPECT_EQ(surface->get_allocated_height(), 24);
    }
}

vondi::UserRolePtr companyRole(std::optional<std::string> firstName, bool withEntity = true) {
    auto role = std::make_shared<vondi::UserRole>("r1");
    if (withEntity) role->entity = std::make_shared<vondi::User>("e1", std::nullopt, firstName, std::nullopt, vondi::UserType::customer);
    return role;
}

TEST_F(SharedViewsTest, OwnerScopeBadgeNamesTheCompanyOrPersonal) {
    enum class Reply { role, failure, pending };
    const struct {
        const char* name;
        Reply reply;
        vondi::UserRolePtr role;
        const char* label;
        const char* tooltip;
        bool primary;
    } cases[] = {
        {"company name trimmed", Reply::role, companyRole("  Acme Builders "), "Acme Builders", "Shared with your company", true},
        {"blank first name", Reply::role, companyRole("   "), "Company", "Shared with your company", true},
        {"no first name", Reply::role, companyRole(std::nullopt), "Company", "Shared with your company", true},
        {"no company record", Reply::role, companyRole("x", false), "Company", "Shared with your company", true},
        {"no company", Reply::role, nullptr, "Personal", "Only visible to you", false},
        {"role failed", Reply::failure, nullptr, "Personal", "Only visible to you", false},
        {"role loading", Reply::pending, nullptr, "Personal", "Only visible to you", false},
    };
    auto pending = std::make_shared<engine::Completer<vondi::UserRolePtr>>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start({companyRoleProvider.overrideWith([&c, pending](engine::Ref&) -> engine::Future<vondi::UserRolePtr> {
            switch (c.reply) {
            case Reply::role: return engine::makeReadyFuture(c.role);
            case Reply::failure:
                return engine::makeErrorFuture<vondi::UserRolePtr>(std::runtime_error("company role failed"));
            case Reply::pending: break;
            }
            return pending->future();
        })});
        Gtk::Widget* badge = makeOwnerScopeBadge(ref());
        auto* box = Gtk::manage(new Gtk::Box());
        box->pack_start(*badge, Gtk::PACK_SHRINK);
        show(box, 400);
        pumpUntilIdle();
        EXPECT_EQ(badge->get_name(), "owner_scope_badge");
        Gtk::Label& text = label(*badge, "owner_scope_badge_label");
        EXPECT_EQ(text.get_text(), c.label);
        EXPECT_EQ(badge->get_tooltip_text(), c.tooltip);
        const auto& scheme = vondi::appThemeOf(*badge).colorScheme;
        EXPECT_EQ(labelColor(text), c.primary ? scheme.primary : scheme.secondary);
        EXPECT_NE(findByName(*badge, "owner_scope_badge_icon"), nullptr);
    }
}

TEST_F(SharedViewsTest, OwnerScopeBadgeTurnsToTheCompanyWhenTheRoleArrives) {
    auto pending = std::make_shared<engine::Completer<vondi::UserRolePtr>>();
    start({companyRoleProvider.overrideWith([pending](engine::Ref&) { return pending->future(); })});
    Gtk::Widget* badge = makeOwnerScopeBadge(ref());
    show(badge, 400);
    EXPECT_EQ(label(*badge, "owner_scope_badge_label").get_text(), "Personal");
    pending->complete(companyRole("Acme"));
    pumpUntilIdle();
    EXPECT_EQ(label(*badge, "owner_scope_badge_label").get_text(), "Acme");
    EXPECT_EQ(badge->get_tooltip_text(), "Shared with your company");
    // One icon, the company's, replaced the personal one.
    EXPECT_EQ(testing_support::findAllByName(*badge, "owner_scope_badge_icon").size(), 1u);
}

TEST_F(SharedViewsTest, CalibrationDotShowsOnlyWhileNotStartedOverTheTopRightCorner) {
    const struct {
        CalibrationStage stage;
        bool dot;
    } cases[] = {{CalibrationStage::unknown, false},
                 {CalibrationStage::notStarted, true},
                 {CalibrationStage::inProgress, false},
                 {CalibrationStage::calibrated, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.stage));
        start({calibrationStageProvider.overrideWithValue(c.stage)});
        auto* icon = Gtk::manage(new Gtk::Label("icon"));
        icon->set_size_request(24, 24);
        Gtk::Widget* view = makeCalibrationOnboardingDot(ref(), icon);
        auto* box = Gtk::manage(new Gtk::Box());
        box->set_border_width(10);
        box->pack_start(*view, Gtk::PACK_SHRINK);
        show(box, 200);
        EXPECT_EQ(view->get_name(), "calibration_onboarding_dot");
        EXPECT_TRUE(icon->get_mapped());
        Gtk::Widget* dot = findByName(*view, "calibration_dot");
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->get_mapped(), c.dot);
        if (!c.dot) continue;
        ASSERT_TRUE(testing_support::pumpUntil([&] { return dot->get_allocated_width() == 10; }));
        // 10 x 10, reaching 2 px past the child's top and right edges, and drawn there.
        const Gtk::Allocation child = icon->get_allocation(), spot = dot->get_allocation();
        EXPECT_EQ(spot.get_width(), 10);
        EXPECT_EQ(spot.get_height(), 10);
        EXPECT_EQ(spot.get_x() + spot.get_width(), child.get_x() + child.get_width() + 2);
        EXPECT_EQ(spot.get_y(), child.get_y() - 2);
        const Gtk::Allocation clip = view->get_clip();
        EXPECT_LE(clip.get_y(), spot.get_y());
        EXPECT_GE(clip.get_x() + clip.get_width(), spot.get_x() + spot.get_width());
    }
}

TEST_F(SharedViewsTest, CalibrationDotFollowsTheStageDerivedFromItsInputs) {
    using Files = engine::AsyncValue<std::vector<vondi::AssessmentFilePtr>>;
    for (const std::int64_t rates : {0, 3}) {
        SCOPED_TRACE(rates);
        start({calibrationReportProvider.overrideWithValue(std::nullopt),
               calibrationRateCountProvider.overrideWithValue(rates),
               calibrationRuleCountProvider.overrideWithValue(0),
               folderFilesProvider.overrideWith([](engine::Ref&, const std::string&) { return Files::data({}); })});
        Gtk::Widget* view = makeCalibrationOnboardingDot(ref(), Gtk::manage(new Gtk::Label("icon")));
        show(view, 200);
        Gtk::Widget* dot = findByName(*view, "calibration_dot");
        ASSERT_NE(dot, nullptr);
        EXPECT_TRUE(testing_support::pumpUntil([&] { return dot->get_mapped() == (rates == 0); }));
    }
}

TEST_F(SharedViewsTest, LogoShowsTheImageInAnOnPrimaryDiscAndTheName) {
    for (const bool withImage : {true, false}) {
        SCOPED_TRACE(withImage);
        Gtk::Widget* logo = makeQuilloryLogo(ref(), withImage ? SOURCE_LOGO_SMALL : "/nonexistent/logo_small.png");
        show(logo, 300);
        Gtk::Label& name = label(*logo, "quillory_logo_text");
        const auto& scheme = vondi::appThemeOf(*logo).colorScheme;
        EXPECT_EQ(name.get_text(), "Quillory");
        EXPECT_EQ(labelColor(name), scheme.onPrimary);
        Gtk::Widget* mark = findByName(*logo, "quillory_logo_mark");
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->get_allocated_width(), 32);

        // The disc's edge is on-primary; its middle is the image, or on-primary without one.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 32, 32);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(mark->gobj(), cr->cobj());
        surface->flush();
        const auto pixel = [&](int x, int y) {
            return reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride())[x];
        };
        EXPECT_EQ(pixel(16, 2), scheme.onPrimary);
        EXPECT_EQ(pixel(16, 16) != scheme.onPrimary, withImage);
    }
}

TEST(EnumerationTexts, TypeNameAPointAndTheValueName) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {enumText("UpdateNoticeStatus", "requiredUpdate"), "UpdateNoticeStatus.requiredUpdate"},
        {enumText("_AccountMenuAction", "signOut"), "_AccountMenuAction.signOut"},
        {toString(CalibrationStage::notStarted), "CalibrationStage.notStarted"},
        {toString(CalibrationStage::unknown), "CalibrationStage.unknown"},
        {vondi::ProcessingStatus(vondi::ProcessingStatus::underReview).toString(), "ProcessingStatus.underReview"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(ResponsiveBreakpointsTest, NarrowerThan600IsMobile) {
    for (const auto& [width, mobile] : {std::pair{320.0, true}, {599.5, true}, {600.0, false}, {767.0, false}}) {
        EXPECT_EQ(ResponsiveBreakpoints::isMobile(width), mobile) << width;
    }
}

TEST_F(SharedViewsTest, ResponsiveBreakpointsReadTheWindowWidth) {
    for (const auto& [width, mobile] : {std::pair{599, true}, {600, false}}) {
        auto* inside = Gtk::manage(new Gtk::Label("x"));
        auto* box = Gtk::manage(new Gtk::Box());
        box->pack_start(*inside, Gtk::PACK_SHRINK);
        show(box, width);
        EXPECT_EQ(ResponsiveBreakpoints::isMobile(*inside), mobile) << width;
    }
}

TEST_F(SharedViewsTest, ActiveLocationStartsEmptyAndIsKeptWithoutListeners) {
    EXPECT_EQ(container->read(activeRouteLocationProvider), "");
    {
        auto watching = container->listen(activeRouteLocationProvider, [](const std::string&) {});
        container->read(activeRouteLocationProvider.notifier())->setState("/records/r1");
    }
    pumpUntilIdle();
    EXPECT_EQ(container->read(activeRouteLocationProvider), "/records/r1");
}

TEST_F(SharedViewsTest, PageActionsAreKeptPerLocationAndDisposedWhenUnwatched) {
    int pressed = 0;
    std::vector<std::vector<std::string>> heard;
    auto watchingA = container->listen(pageActionsProvider("/a"), [&](const std::vector<PageAction>& actions) {
        std::vector<std::string> names;
        for (const auto& a : actions) names.push_back(a.name);
        heard.push_back(names);
    });
    auto watchingB = container->listen(pageActionsProvider("/b"), [](const std::vector<PageAction>&) {});
    EXPECT_TRUE(container->read(pageActionsProvider("/a")).empty());

    container->read(pageActionsProvider("/a").notifier())
        ->setState({PageAction{"export", "Export", "download", [&] { ++pressed; }, nullptr},
                    PageAction{"share", "Share", "", nullptr, [] { return gtk_label_new("share"); }}});
    EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{{"export", "share"}}));
    const auto actions = container->read(pageActionsProvider("/a"));
    actions[0].onPressed();
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(container->read(pageActionsProvider("/b")).empty());

    // Nobody watches "/a" any more: its actions go; "/b" stays.
    watchingA.cancel();
    pumpUntilIdle();
    EXPECT_FALSE(container->exists(pageActionsProvider("/a")));
    EXPECT_TRUE(container->exists(pageActionsProvider("/b")));
    auto again = container->listen(pageActionsProvider("/a"), [](const std::vector<PageAction>&) {});
    EXPECT_TRUE(container->read(pageActionsProvider("/a")).empty());
}

}  // namespace
}  // namespace quillory
