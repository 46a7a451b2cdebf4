// The app bar: leading button by width and route, the back rule, page
// actions, the module part and the empty bar while the theme loads.
#include "app/core/app_ui_preferences.h"
#include "app/core/navigation/tests/chrome_fixture.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "app/core/ui_preferences_controller.h"
#include "app/services/providers/route_providers.h"
#include "ovrin/src/ovrin_navigation.h"
#include "vondi_common/config/config.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/color/contrast.h"

#include <cmath>
#include <optional>

namespace quillory::navigation_testing {
namespace {

class AppBarTest : public ChromeTest {
protected:
    // Names of the published actions in the order they were pressed.
    std::vector<std::string> pressed;
    // The publishing page watches its own actions for as long as it is open.
    engine::Subscription page;

    // Publishes export, share and print, in that order, for one location. The provider is keyed by
    // location, so a bar showing another one does not see them.
    void publishActions(const std::string& location) {
        page = container->listen(pageActionsProvider(location), [](const std::vector<PageAction>&) {});
        std::vector<PageAction> actions;
        for (const char* name : {"export", "share", "print"}) {
            // Capturing the pointer by value is enough: it points to a string literal, which
            // outlives the callback.
            actions.push_back(PageAction{.name = name,
                                         .tooltip = std::string("Do ") + name,
                                         .materialIcon = "download",
                                         .onPressed = [this, name] { pressed.push_back(name); }});
        }
        // The previous list is ignored, so publishing replaces the actions and does not add to
        // them.
        read(pageActionsProvider(location).notifier())->update([&](const auto&) { return actions; });
        testing_support::pumpUntilIdle();
    }
    // Names of the widgets in the bar's action row, in child order. The result is empty both when
    // the row does not exist and when it has no children.
    std::vector<std::string> actionNames() {
        std::vector<std::string> out;
        if (auto* row = dynamic_cast<Gtk::Container*>(findByName(*window, "unified_app_bar_actions"))) {
            for (Gtk::Widget* child : row->get_children()) out.push_back(child->get_name());
        }
        return out;
    }
};

TEST_F(AppBarTest, NarrowWindowShowsBackOrTheMenuThatOpensTheDrawer) {
    show("/records/r1", 600);
    EXPECT_EQ(named("unified_app_bar_back").get_tooltip_text(), "Back");
    // On a narrow window the back arrow takes the place of both the logo and the menu button; the
    // dashboard below shows the reverse.
    EXPECT_EQ(findByName(*window, "quillory_logo"), nullptr);
    EXPECT_EQ(findByName(*window, "unified_app_bar_menu"), nullptr);
    EXPECT_TRUE(shown("system_notification_menu_button_slot"));

    router->go("/dashboard");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(findByName(*window, "unified_app_bar_back"), nullptr);
    EXPECT_TRUE(shown("quillory_logo"));
    EXPECT_EQ(named("unified_app_bar_menu").get_tooltip_text(), "Menu");
    testing_support::click(static_cast<Gtk::Button&>(named("unified_app_bar_menu")));
    EXPECT_EQ(drawerOpens, 1);

    // Wide again: no menu button, the logo, and the notification place empty and hidden.
    resize(1280);
    // The bar follows a new width only once the main loop has run, so the change is waited for and
    // not checked at once.
    waitFor([&] { return findByName(*window, "unified_app_bar_menu") == nullptr; });
    EXPECT_TRUE(shown("quillory_logo"));
    EXPECT_FALSE(shown("system_notification_menu_button_slot"));
}

TEST_F(AppBarTest, NarrowBarHoldsTheNotificationBellThatOpensTheDialog) {
    show("/dashboard", 600);
    // Searched inside the slot and not in the whole window, because the utility row can hold a
    // bell too.
    Gtk::Widget* bell = findByName(named("system_notification_menu_button_slot"), "system_notification_menu_button");
    ASSERT_TRUE(bell);
    EXPECT_EQ(bell->get_tooltip_text(), "Notifications");
    testing_support::click(static_cast<Gtk::Button&>(*bell));
    testing_support::pumpUntilIdle();
    // A narrow window opens the notifications as a dialog on the layer; the popover must not
    // appear as well.
    EXPECT_TRUE(findByName(*window, "system_notifications_dialog"));
    EXPECT_FALSE(findByName(*window, "system_notifications_popover"));
    EXPECT_EQ(layer->openDialogs(), 1u);

    // Wide windows keep the bell in the utility row instead.
    layer->closeTop();
    testing_support::pumpUntilIdle();
    resize(1280);
    waitFor([&] { return !shown("system_notification_menu_button_slot"); });
    // The slot itself stays in the bar; it is the bell inside that must be gone, not merely hidden
    // with it.
    EXPECT_FALSE(findByName(named("system_notification_menu_button_slot"), "system_notification_menu_button"));
}

TEST_F(AppBarTest, TheBellWithItsCountSitsAtTheBarsEnd) {
    restartWith({vondi::unreadSystemNotificationCountProvider.overrideWithValue(3)});
    show("/dashboard", 600);
    Gtk::Widget& slot = named("system_notification_menu_button_slot");
    // The count pill is part of what is measured, so the positions are read only once it is shown.
    waitFor([&] { return shown("system_notification_count_pill"); });
    const Gtk::Allocation bar = named("unified_app_bar_row").get_allocation();
    const Gtk::Allocation bell = slot.get_allocation();
    // Compares right edges, x plus width: a bar that starts at 0 and is 600 wide asks for a slot
    // that ends at 600.
    EXPECT_EQ(bell.get_x() + bell.get_width(), bar.get_x() + bar.get_width());
}

// A run against a service on this machine says so beside the logo; a deployment's run shows nothing there.
TEST_F(AppBarTest, ALocalServiceIsNamedBesideTheLogo) {
    show("/dashboard", 1280);
    EXPECT_EQ(findByName(*window, "unified_app_bar_local_service"), nullptr);
    // Works on a copy of the settings; nothing changes until the copy is handed back.
    auto settings = vondi::Config::deploymentSettings();
    settings.localServiceName = "Local demo service";
    vondi::Config::setDeploymentSettings(settings);
    router->go("/records/r1");
    testing_support::pumpUntilIdle();
    // Being shown is not enough: GTK gives a widget a width of 1 until its first real allocation,
    // and the position compared below would mean nothing before that.
    waitFor([&] {
        return shown("unified_app_bar_local_service") &&
               named("unified_app_bar_local_service").get_allocation().get_width() > 1;
    });
    EXPECT_EQ(static_cast<Gtk::Label&>(named("unified_app_bar_local_service")).get_text(), "Local demo service");
    const Gtk::Allocation logo = named("quillory_logo").get_allocation();
    EXPECT_GT(named("unified_app_bar_local_service").get_allocation().get_x(), logo.get_x() + logo.get_width());
    // These settings are static and outlive the test, so the name is cleared again for the tests
    // that follow in the same process.
    settings.localServiceName.clear();
    vondi::Config::setDeploymentSettings(settings);
}

// Takes the back rule from its last resort to its first choice: nothing to pop, a pushed page,
// then an action of the page's own.
TEST_F(AppBarTest, BackRunsTheGivenActionElsePopsElseGoesToTheDashboard) {
    show("/records/r1");
    testing_support::click(static_cast<Gtk::Button&>(named("unified_app_bar_back")));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(location(), "/dashboard") << "nothing to pop";

    // go replaces the current route while push stacks one on top, so only the second call leaves
    // something for back to pop.
    router->go("/records");
    (void)router->push("/records/r2");
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(router->canPop());
    testing_support::click(static_cast<Gtk::Button&>(named("unified_app_bar_back")));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(location(), "/records");

    int backs = 0;
    // Set before the route changes, so that the bar shown for the new route gets it.
    backAction = [&] { ++backs; };
    router->go("/settings/profile");
    testing_support::pumpUntilIdle();
    testing_support::click(static_cast<Gtk::Button&>(named("unified_app_bar_back")));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(backs, 1);
    // The given action replaces navigation altogether: it ran once and the route did not move.
    EXPECT_EQ(location(), "/settings/profile");
}

TEST_F(AppBarTest, PublishedActionsAllOnWideWindowsAndOnlyTheFirstOnNarrowOnes) {
    show("/reports");
    publishActions("/reports");
    // Checks the order as well as the names, since the narrow case below depends on which action
    // comes first.
    EXPECT_EQ(actionNames(), (std::vector<std::string>{"export", "share", "print"}));
    EXPECT_EQ(named("share").get_tooltip_text(), "Do share");
    testing_support::click(static_cast<Gtk::Button&>(named("share")));
    EXPECT_EQ(pressed, std::vector<std::string>{"share"});

    // Another location's actions are not this page's.
    router->go("/dashboard");
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(actionNames().empty());

    // No second publish is needed: the subscription in page has kept the actions for this location
    // alive meanwhile.
    router->go("/reports");
    resize(600);
    waitFor([&] { return actionNames().size() == 1; });
    // Of export, share and print only the first is left at 600 px.
    EXPECT_EQ(actionNames(), std::vector<std::string>{"export"});
}

TEST_F(AppBarTest, TheSameRouteHandedAgainKeepsTheBarsWidgets) {
    show("/reports");
    publishActions("/reports");
    // Keeps the address, so that the check below can tell the same widget from an equal one built
    // anew.
    Gtk::Widget* share = &named("share");
    // The shell hands the arguments on every route notice, the same ones too:
    // a menu opened from an action must survive that.
    setUnifiedAppBarArgs(*appBar, UnifiedAppBarArgs{.showBackButton = showsBack("/reports"), .location = "/reports"});
    testing_support::pumpUntilIdle();
    // The arguments were a new object with equal contents, so the bar has to compare values to
    // leave its widgets alone.
    EXPECT_EQ(&named("share"), share);

    setUnifiedAppBarArgs(*appBar, UnifiedAppBarArgs{.showBackButton = showsBack("/records/r1"), .location = "/records/r1"});
    testing_support::pumpUntilIdle();
    // A location that differs does rebuild the row, and nothing was published for this one.
    EXPECT_TRUE(actionNames().empty());
}

TEST_F(AppBarTest, ActionWithItsOwnViewIsShownUnchanged) {
    show("/reports");
    read(pageActionsProvider("/reports").notifier())->update([](const auto&) {
        // An action with build supplies its own GtkWidget. The row then holds that widget under
        // its own name, "custom_action", and the action's name "ignored" appears nowhere.
        return std::vector<PageAction>{PageAction{.name = "ignored", .build = [] {
                                                      GtkWidget* label = gtk_label_new("Custom");
                                                      gtk_widget_set_name(label, "custom_action");
                                                      return label;
                                                  }}};
    });
    testing_support::pumpUntilIdle();
    EXPECT_EQ(actionNames(), std::vector<std::string>{"custom_action"});
    EXPECT_EQ(static_cast<Gtk::Label&>(named("custom_action")).get_text(), "Custom");
}

TEST_F(AppBarTest, ModuleRoutesShowTheMenuBarWideAndTheHeadingNarrow) {
    show("/ovrin/projects");
    EXPECT_TRUE(shown("ovrin_embedded_menu_bar"));
    EXPECT_TRUE(shown("quillory_logo"));

    resize(600);
    waitFor([&] { return shown("unified_app_bar_module_heading"); });
    // The expected text comes from the module's own function, so a reworded heading does not break
    // this test.
    EXPECT_EQ(static_cast<Gtk::Label&>(named("unified_app_bar_module_heading")).get_text(),
              ovrin::ovrinHeadingForUri("/ovrin/projects"));
    EXPECT_EQ(findByName(*window, "quillory_logo"), nullptr);
    EXPECT_EQ(findByName(*window, "ovrin_embedded_menu_bar"), nullptr);
}

// Holds the theme settings' load until released.
class HeldTheme : public ThemeController {
public:
    explicit HeldTheme(std::shared_ptr<engine::Completer<void>> gate) : gate_(std::move(gate)) {}

protected:
    engine::Future<ThemeSettings> build() override {
        // Keeps the controller alive while the coroutine waits at the gate.
        auto self = shared_from_this();
        co_await gate_->future();
        co_return ThemeSettings{};
    }

private:
    std::shared_ptr<engine::Completer<void>> gate_;
};

TEST_F(AppBarTest, EmptyBarOfSixtyFourPixelsWhileTheThemeLoads) {
    auto gate = std::make_shared<engine::Completer<void>>();
    // Must come before show, so that the bar is built while the settings are still loading.
    restartWith({themeControllerProvider.overrideWith([gate] { return std::make_shared<HeldTheme>(gate); })});
    show("/records/r1");
    EXPECT_EQ(findByName(*appBar, "unified_app_bar_back"), nullptr);
    EXPECT_EQ(findByName(*appBar, "quillory_logo"), nullptr);
    // The empty bar already has its full height, so the page below does not jump when the contents
    // arrive.
    EXPECT_EQ(appBar->get_allocated_height(), 64);

    gate->complete();
    waitFor([&] { return findByName(*appBar, "unified_app_bar_back") != nullptr; });
    EXPECT_EQ(appBar->get_allocated_height(), 64);

    // Saving a new theme mode reloads over the settings: the bar stays.
    auto theme = read(themeControllerProvider.notifier());
    theme->setLoading();
    testing_support::pumpUntilIdle();
    // Unlike the first load, this one has earlier settings to go on showing, so loading alone must
    // not empty the bar.
    EXPECT_NE(findByName(*appBar, "unified_app_bar_back"), nullptr);
    EXPECT_NE(findByName(*appBar, "quillory_logo"), nullptr);

    // A failed save empties it.
    theme->setError(std::make_exception_ptr(std::runtime_error("disk full")));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(findByName(*appBar, "unified_app_bar_back"), nullptr);
    EXPECT_EQ(findByName(*appBar, "quillory_logo"), nullptr);
    EXPECT_EQ(appBar->get_allocated_height(), 64);
}

TEST_F(AppBarTest, TheTitleAndTheUtilityIconsReadOnTheChromesGradientInBothThemes) {
    signInAnn();
    // The default preferences' gradient serves as the background for both themes, so only the
    // foregrounds may differ between the two passes.
    const vondi::LinearGradient gradient = getActiveGradient(AppUIPreferences::defaults());
    // What a widget draws its text or glyph in: a label's own foreground, else its style's colour.
    auto colourOf = [&](const char* name) -> vondi::Argb {
        Gtk::Widget& widget = named(name);
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
            // Null when the label has no attributes; the colour then comes from the style below.
            if (PangoAttrList* attributes = gtk_label_get_attributes(label->gobj())) {
                // A new iterator stands at the first range of the text and is not moved on, so a
                // colour set only on a later range is not seen.
                PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
                const auto* foreground =
                    reinterpret_cast<const PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND));
                // Copied out by value, so that the iterator can be destroyed on one path before
                // the function returns.
                std::optional<vondi::Argb> found;
                if (foreground) {
                    const PangoColor& c = foreground->color;
                    // Pango's channels have 16 bits, and the shift keeps the high byte: 0x8080
                    // becomes 0x80. PangoColor has no alpha, so the colour is taken as opaque.
                    found = 0xFF000000u | (static_cast<vondi::Argb>(c.red >> 8) << 16) |
                            (static_cast<vondi::Argb>(c.green >> 8) << 8) | static_cast<vondi::Argb>(c.blue >> 8);
                }
                pango_attr_iterator_destroy(it);
                if (found) return *found;
            }
        }
        const Gdk::RGBA rgba = widget.get_style_context()->get_color(widget.get_state_flags());
        // GDK's channels run from 0 to 1 and are rounded, not cut off: 0.5 gives 127.5 and so 128.
        auto part = [](double c) { return static_cast<vondi::Argb>(std::lround(c * 255)); };
        return (part(rgba.get_alpha()) << 24) | (part(rgba.get_red()) << 16) | (part(rgba.get_green()) << 8) |
               part(rgba.get_blue());
    };
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before show, so that the widgets are built with the theme being tested.
        theme = vondi::AppTheme::getTheme(std::nullopt, vondi::AppStyle::material, dark, 1);
        show("/dashboard");
        for (const char* name : {"quillory_logo_text", "appearance_quick_picker", "global_utility_wiki"}) {
            const vondi::Argb colour = colourOf(name);
            // A widget may lie over any part of the gradient, so its colour has to stand out from
            // each stop; the closest one decides.
            for (const vondi::Argb stop : gradient.colors) {
                EXPECT_GE(vondi::contrastRatio(colour, stop), vondi::kReadableLargeTextContrast) << name;
            }
        }
    }
}

}  // namespace
}  // namespace quillory::navigation_testing
