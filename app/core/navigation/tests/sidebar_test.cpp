// The side navigation: selection, navigation, the collapse toggle and its
// 300 ms width animation on the virtual clock, the version label, and the
// icons-only choice kept in "ui_preferences".
#include "app/core/navigation/navigation_items.h"
#include "app/core/navigation/tests/chrome_fixture.h"
#include "app/core/ui_preferences_controller.h"
#include "app/core/updates/update_notice.h"

namespace quillory::navigation_testing {
namespace {

// The helpers look item widgets up by name at each call and keep no pointers to them, so they
// still work after a restart has built new chrome.
class SidebarTest : public ChromeTest {
protected:
    // Reads the requested width, the value set on the widget, rather than the allocated one, so no
    // layout pass has to finish before a check.
    int sidebarWidth() {
        int width = 0;
        int height = 0;
        sidebar->get_size_request(width, height);
        return width;
    }
    // Returns every selected item in navigation order, so a test comparing with a one-element list
    // also fails when two items are marked at once.
    std::vector<std::string> selectedLabels() {
        std::vector<std::string> out;
        for (const auto& item : globalNavigationItems()) {
            if (named("navigation_sidebar_item_" + item.route).get_style_context()->has_class("selected")) {
                out.push_back(item.label);
            }
        }
        return out;
    }
    Gtk::Label& label(const std::string& route) {
        return static_cast<Gtk::Label&>(named("navigation_sidebar_label_" + route));
    }
    std::string versionText() { return static_cast<Gtk::Label&>(named("navigation_sidebar_version")).get_text(); }
    std::string appVersion() { return testing_support::runUntilComplete(read(appVersionProvider.future())); }
    // Has three outcomes: empty when nothing is stored yet, else the stored flag. An empty
    // optional equals neither true nor false, so the waits below keep polling until the write
    // arrives.
    std::optional<bool> storedIconsOnly() {
        auto text = testing_support::runUntilComplete(preferences->getString("ui_preferences"));
        if (!text) return std::nullopt;
        return Json::parse(*text).at("showSidebarIconsOnly").get<bool>();
    }
    // Leaves the clock where it is, so callers see the state at the very start of the animation.
    void pressToggle() {
        testing_support::click(static_cast<Gtk::Button&>(named("navigation_sidebar_toggle")));
        testing_support::pumpUntilIdle();
    }
    // Every 16 ms of virtual time until the animation ends, checking the
    // label and version rules at each intermediate width.
    void stepThroughAnimation(bool iconsOnly) {
        const std::string version = appVersion();
        // Runs 21 rounds and advances 336 ms in total, past the 300 ms animation. The checks come
        // before each advance, so the width after the last one is left for the caller to check.
        for (int elapsed = 0; elapsed <= 320; elapsed += 16) {
            // The rules count the width inside the sidebar, 16 px less than its own. A 118 px
            // sidebar leaves 102 and may show labels; at 126 px it leaves 110 and the long version
            // text fits.
            const int available = sidebarWidth() - 16;
            SCOPED_TRACE("width " + std::to_string(sidebarWidth()));
            for (const auto& item : globalNavigationItems()) {
                // While collapsing, labels are hidden at any width; while expanding, they wait for
                // the room. The version text below follows the width alone, in both directions.
                EXPECT_EQ(label(item.route).is_visible(), !iconsOnly && available >= 102) << item.label;
            }
            EXPECT_EQ(versionText(), (available >= 110 ? "Version " : "v") + version);
            EXPECT_EQ(named("navigation_sidebar_version").get_tooltip_text(), "Version " + version);
            clock->advance(16ms);
            testing_support::pumpUntilIdle();
        }
    }
};

TEST_F(SidebarTest, SelectsTheDestinationHoldingTheLocationAndNavigates) {
    show("/reports/r1");
    EXPECT_EQ(selectedLabels(), std::vector<std::string>{"Reports"});

    // A settings page can belong to a destination too: the email page selects Mailbox, while the
    // profile page belongs to none and must clear the selection.
    router->go("/settings/email");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(selectedLabels(), std::vector<std::string>{"Mailbox"});
    router->go("/settings/profile");
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(selectedLabels().empty());

    testing_support::click(static_cast<Gtk::Button&>(named("navigation_sidebar_item_/records")));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(location(), "/records");
    EXPECT_EQ(selectedLabels(), std::vector<std::string>{"Records"});
}

TEST_F(SidebarTest, CollapsesAndExpandsOverThreeHundredMillisecondsAndStoresTheChoice) {
    show("/dashboard");
    // The sidebar is drawn expanded while preferences load, so without this wait the next width
    // check could pass on that placeholder state.
    waitFor([&] { return read(uiPreferencesControllerProvider).hasValue(); });
    ASSERT_EQ(sidebarWidth(), kSidebarExpandedWidth);
    // An empty version gives an empty text, not a bare "Version ", so the comparisons after this
    // need a real one.
    ASSERT_FALSE(appVersion().empty());
    EXPECT_EQ(versionText(), "Version " + appVersion());
    EXPECT_EQ(named("navigation_sidebar_toggle").get_tooltip_text(), "Collapse sidebar");

    pressToggle();
    // Labels go at once; the width follows the curve.
    for (const auto& item : globalNavigationItems()) {
        EXPECT_FALSE(label(item.route).is_visible()) << item.label;
        EXPECT_EQ(named("navigation_sidebar_item_" + item.route).get_tooltip_text(), item.label);
    }
    EXPECT_EQ(named("navigation_sidebar_toggle").get_tooltip_text(), "Expand sidebar");
    // Half of the 300 ms. The checks ask for a width strictly between the two ends, so they do not
    // depend on the exact curve.
    clock->advance(150ms);
    testing_support::pumpUntilIdle();
    EXPECT_GT(sidebarWidth(), kSidebarCollapsedWidth);
    EXPECT_LT(sidebarWidth(), kSidebarExpandedWidth);
    // Starts 150 ms into the collapse, so the first widths it checks are already partway down.
    stepThroughAnimation(/*iconsOnly=*/true);
    EXPECT_EQ(sidebarWidth(), kSidebarCollapsedWidth);
    // The choice is stored asynchronously, hence polling instead of one read.
    waitFor([&] { return storedIconsOnly() == true; });

    pressToggle();
    EXPECT_FALSE(label("/dashboard").is_visible()) << "no label before the item is 102 px wide";
    stepThroughAnimation(/*iconsOnly=*/false);
    EXPECT_EQ(sidebarWidth(), kSidebarExpandedWidth);
    EXPECT_TRUE(label("/dashboard").is_visible());
    // The tooltip stands in for a hidden label, so it has to go once the label is back.
    EXPECT_FALSE(named("navigation_sidebar_item_/dashboard").get_has_tooltip());
    waitFor([&] { return storedIconsOnly() == false; });
}

// Holds the preferences' first load until released.
class HeldPreferences : public UIPreferencesController {
public:
    // The test keeps the same gate, so completing it there resumes the build waiting here.
    explicit HeldPreferences(std::shared_ptr<engine::Completer<void>> gate) : gate_(std::move(gate)) {}

protected:
    engine::Future<AppUIPreferences> build() override {
        // Held in the coroutine frame, this keeps the controller alive while the gate is closed,
        // even if its container drops it. It requires an object owned by a shared_ptr, as the
        // override below makes.
        auto self = shared_from_this();
        co_await gate_->future();
        co_return co_await UIPreferencesController::build();
    }

private:
    std::shared_ptr<engine::Completer<void>> gate_;
};

TEST_F(SidebarTest, DrawnExpandedWhileLoadingThenComesUpCollapsedInANewContainer) {
    // Stored before the restart, so the new container finds icons-only already chosen when its
    // load is released.
    testing_support::runUntilComplete(preferences->setString(
        "ui_preferences", AppUIPreferences::defaults().copyWith({}, true).toJson().dump()));
    auto gate = std::make_shared<engine::Completer<void>>();
    restartWith({uiPreferencesControllerProvider.overrideWith(
        [gate] { return std::make_shared<HeldPreferences>(gate); })});
    show("/dashboard");
    EXPECT_TRUE(read(uiPreferencesControllerProvider).isLoading());
    EXPECT_EQ(sidebarWidth(), kSidebarExpandedWidth);
    EXPECT_TRUE(label("/dashboard").is_visible());

    gate->complete();
    waitFor([&] { return read(uiPreferencesControllerProvider).hasValue(); });
    // Longer than the 300 ms animation, so the final width is reached even if the loaded choice is
    // animated.
    clock->advance(320ms);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(sidebarWidth(), kSidebarCollapsedWidth);
    EXPECT_FALSE(label("/dashboard").is_visible());
}

class FixedVersion : public InstalledVersionSource {
public:
    explicit FixedVersion(std::string version) : version_(std::move(version)) {}
    engine::Future<std::string> installedVersion() const override { return engine::makeReadyFuture(version_); }

private:
    std::string version_;
};

TEST_F(SidebarTest, ShowsTheVersionOfTheInstalledVersionSourceInUse) {
    restartWith({installedVersionSourceProvider.overrideWithValue(std::make_shared<FixedVersion>("7.8.9-beta.2"))});
    show("/dashboard");
    // The version comes through a future, so the label may be filled after the sidebar is first
    // drawn.
    waitFor([&] { return versionText() == "Version 7.8.9-beta.2"; });
    EXPECT_EQ(named("navigation_sidebar_version").get_tooltip_text(), "Version 7.8.9-beta.2");
}

// Pins both sides of the limit: 110 gives the long form, 109 the short one. An empty version stays
// empty at any room, so no lone "v" appears.
TEST(SidebarVersionText, LongFormFromHundredTenPixels) {
    EXPECT_EQ(sidebarVersionText("2.3.1", 110), "Version 2.3.1");
    EXPECT_EQ(sidebarVersionText("2.3.1", 109), "v2.3.1");
    EXPECT_EQ(sidebarVersionText("", 200), "");
}

}  // namespace
}  // namespace quillory::navigation_testing
