// The changelog reader and strict version order, the bundled resource, the
// What's New dialog and the greeting a dashboard page starts.
#include "app/core/changelog/changelog.h"
#include "app/core/changelog/changelog_greeting.h"
#include "app/core/changelog/whats_new_dialog.h"
#include "app/core/updates/update_notice.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/asset_path.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace quillory {

// GoogleTest finds this through the argument's namespace, so it has to stand in quillory itself
// and not in the unnamed namespace below. Failed comparisons then print versions and entries
// instead of raw bytes.
void PrintTo(const ChangelogVersion& version, std::ostream* out) {
    *out << version.version << " [";
    for (const auto& entry : version.entries) {
        *out << " (" << static_cast<int>(entry.category) << ") " << entry.description << ";";
    }
    *out << " ]";
}

namespace {

using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

// Keeps the list's order, so a comparison checks sorting as well as content.
std::vector<std::string> versionsOf(const Changelog& changelog) {
    std::vector<std::string> out;
    for (const auto& version : changelog) out.push_back(version.version);
    return out;
}

// A bundle data folder of its own holding assets/changelog.md (none when text is empty).
class AssetRoot {
public:
    // Each instance gets a new temporary folder. The reader caches text by path, so a fresh path
    // is what lets every test load its own changelog. With nullopt the folder stays without the
    // file, while an empty string would write an empty one.
    explicit AssetRoot(const std::optional<std::string>& changelog) {
        gchar* dir = g_dir_make_tmp("changelog-XXXXXX", nullptr);
        root_ = dir;
        // g_dir_make_tmp hands over an allocated string; root_ holds its own copy by now.
        g_free(dir);
        std::filesystem::create_directories(root_ / "assets");
        if (changelog) std::ofstream(root_ / "assets" / "changelog.md", std::ios::binary) << *changelog;
        // Saved before the switch, so the destructor can put back the root that was in force.
        previous_ = vondi::assetRoot();
        vondi::setAssetRoot(root_.string());
    }
    ~AssetRoot() {
        vondi::setAssetRoot(previous_);
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path file() const { return root_ / "assets" / "changelog.md"; }

private:
    std::filesystem::path root_;
    std::string previous_;
};

template <typename T>
T await(engine::Future<T> future) {
    // Runs the main loop until the future completes, so the tests can stay plain functions. A
    // failure in the coroutine is rethrown here, which the EXPECT_THROW tests depend on.
    return testing_support::runUntilComplete(future);
}

// The order in the text is not the version order, and 1.10.0 comes above 1.9.1 only when segments
// are compared as numbers; as text, "1.10" would sort below "1.9". The versions hold two, one, one
// and one entries.
const char* kFourVersions =
    "# Changelog\n"
    "## 1.9.0\n- [Fixed] Old fix\n"
    "## 1.10.0\n- [Added] New *feature*\n- [Update] Refreshed `data`\n"
    "## 1.8.0\n- [Improved] Older\n"
    "## 1.9.1\n- [Improved] Faster\n";

// Of the four lines below the heading one survives: the others have an unknown marker, no marker,
// and no description after the bracket.
TEST(ChangelogParse, OnlyKnownMarkersWithADescription) {
    const Changelog parsed = _parseChangelog(
        "## 1.2.0\n- [Added] Offline drafts\n- [security] Not a category\nA plain sentence.\n- [Fixed]\n");
    EXPECT_EQ(parsed, (Changelog{{"1.2.0", {{ChangeCategory::added, "Offline drafts"}}}}));
}

TEST(ChangelogParse, LinesAndHeadings) {
    struct Case {
        const char* name;
        const char* text;
        Changelog expected;
    };
    // Each text varies one rule of the parser. In the malformed list only the last line is kept,
    // since its first bracket closes a known marker and the rest counts as its description.
    const Case cases[] = {
        {"carriage returns, blanks and markers in any case",
         "\r\n  ## 2.0 \r\n\t- [ IMPROVED ]  Quicker **sync**  \r\n- [fixed] A [link](https://x.test)\r\n",
         {{"2.0",
           {{ChangeCategory::improved, "Quicker **sync**"}, {ChangeCategory::fixed, "A [link](https://x.test)"}}}}},
        {"before the first heading, sub-headings and titles are skipped",
         "# Title\n- [Added] orphan\n## 1.0\n### Notes\n- [update] Kept\n#### 1.1\n##1.2\n",
         {{"1.0", {{ChangeCategory::update, "Kept"}}}}},
        {"a version without entries stays",
         "## 3.0\n## 2.0\n- [Added] x\n",
         {{"3.0", {}}, {"2.0", {{ChangeCategory::added, "x"}}}}},
        {"a repeated heading starts over in its first place",
         "## 1.0\n- [Added] lost\n## 0.9\n- [Fixed] kept\n## 1.0\n- [Fixed] again\n",
         {{"1.0", {{ChangeCategory::fixed, "again"}}}, {"0.9", {{ChangeCategory::fixed, "kept"}}}}},
        {"malformed entries",
         "## 1.0\n- [Added no bracket\n-[Added] no blank\n* [Added] star\n- [] empty\n- [Added]   \n- [Added]] two]\n",
         {{"1.0", {{ChangeCategory::added, "] two]"}}}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(_parseChangelog(c.text), c.expected) << c.name;
}

TEST(ChangelogCategories, MaterialColoursAndMarkers) {
    EXPECT_EQ(changeCategoryColor(ChangeCategory::added), 0xFF4CAF50u);
    EXPECT_EQ(changeCategoryColor(ChangeCategory::improved), 0xFF2196F3u);
    EXPECT_EQ(changeCategoryColor(ChangeCategory::fixed), 0xFFFF9800u);
    EXPECT_EQ(changeCategoryColor(ChangeCategory::update), 0xFF9C27B0u);
    EXPECT_EQ(parseChangeCategory("UpDaTe"), ChangeCategory::update);
    // The whole marker has to match, so a longer word beginning with a known one is no category.
    EXPECT_EQ(parseChangeCategory("updated"), std::nullopt);
    for (auto category : {ChangeCategory::added, ChangeCategory::improved, ChangeCategory::fixed, ChangeCategory::update}) {
        // Looks the name up in the icon table, so a misspelt icon name fails here and not as a
        // blank glyph on screen.
        EXPECT_TRUE(vondi::materialIconCodepoint(changeCategoryIcon(category)).has_value());
    }
}

TEST(CompareVersions, StrictDottedIntegers) {
    struct Case {
        const char* left;
        const char* right;
        long long expected;
    };
    // The expected values are the exact differences, not just signs: "1.2.3" against "1.2.10" is 3
    // - 10 = -7. Missing segments count as 0, so "1.4" equals "1.4.0", and a leading zero does not
    // matter.
    const Case ordered[] = {
        {"1.4", "1.4.0", 0},     {"1.4.0", "1.4", 0},     {"1.10.0", "1.9.1", 1}, {"1.9.0", "1.10", -1},
        {"2", "1.99.99", 1},     {"1.2.3", "1.2.10", -7}, {"0.0.1", "0", 1},      {"01.2", "1.2", 0},
        {"1.0.0.0.1", "1", 1},
    };
    for (const Case& c : ordered) EXPECT_EQ(compareVersions(c.left, c.right), c.expected) << c.left << " " << c.right;

    const char* malformed[] = {"2.0.0-beta", "1.0.0+5", "", "1..2", "1.", ".1", "v1.0", " 1.0", "1.x", "-", "+-1",
                               "99999999999999999999.0"};
    // Tried on both sides, because each side is parsed on its own and either must be able to raise
    // the error.
    for (const char* bad : malformed) {
        EXPECT_THROW(compareVersions(bad, "1.0"), VersionFormatError) << bad;
        EXPECT_THROW(compareVersions("1.0", bad), VersionFormatError) << bad;
    }
    // Far-apart segments keep their order instead of wrapping.
    EXPECT_GT(compareVersions("9223372036854775807", "-9223372036854775808"), 0);
    // The true difference does not fit in int64; only the sign is checked, as the result is
    // clamped.
    EXPECT_LT(compareVersions("-9223372036854775808", "9223372036854775807"), 0);
}

TEST(ChangelogLoad, NewestAndNewerThan) {
    AssetRoot assets{std::string(kFourVersions)};
    // loadChangelog keeps the order of the text; the two queries below sort.
    EXPECT_EQ(versionsOf(await(loadChangelog())), (std::vector<std::string>{"1.9.0", "1.10.0", "1.8.0", "1.9.1"}));
    EXPECT_EQ(versionsOf(await(getLatestChanges())), (std::vector<std::string>{"1.10.0", "1.9.1", "1.9.0"}));
    EXPECT_EQ(versionsOf(await(getChangesSince("1.9.0"))), (std::vector<std::string>{"1.10.0", "1.9.1"}));
    // "1.10" equals the listed 1.10.0 when padded with a zero, so nothing is strictly newer.
    EXPECT_TRUE(await(getChangesSince("1.10")).empty());
    EXPECT_EQ(versionsOf(await(getChangesSince("0"))),
              (std::vector<std::string>{"1.10.0", "1.9.1", "1.9.0", "1.8.0"}));
    // The bad text is the caller's argument here, and the error passes through the future with its
    // type intact.
    EXPECT_THROW(await(getChangesSince("1.9.0-rc.1")), VersionFormatError);

    // The bundle's text is read once.
    std::ofstream(assets.file(), std::ios::binary | std::ios::trunc) << "## 9.9.9\n";
    // The file on disk now holds only 9.9.9, yet the old versions come back, because this path was
    // cached by the first load.
    EXPECT_EQ(versionsOf(await(getLatestChanges())), (std::vector<std::string>{"1.10.0", "1.9.1", "1.9.0"}));
}

TEST(ChangelogLoad, FewerThanThreeAndFailures) {
    {
        AssetRoot assets(std::string("## 1.0.0\n- [Added] First\n"));
        // With a single version the cut to three must leave the list alone and not pad it with
        // empty versions.
        EXPECT_EQ(versionsOf(await(getLatestChanges())), (std::vector<std::string>{"1.0.0"}));
    }
    {
        AssetRoot missing(std::nullopt);
        EXPECT_ANY_THROW(await(loadChangelog()));
    }
    {
        // The bytes FF and FE never occur in UTF-8, so the check fails before any parsing.
        AssetRoot invalid(std::string("## 1.0.0\n- [Added] \xff\xfe\n"));
        EXPECT_ANY_THROW(await(loadChangelog()));
    }
    {
        AssetRoot beta(std::string("## 1.0.0\n## 2.0.0-beta\n"));
        // Sorting two versions has to compare them, so the beta heading throws. Loading alone
        // compares nothing and still returns both.
        EXPECT_THROW(await(getLatestChanges()), VersionFormatError);
        EXPECT_EQ(await(loadChangelog()).size(), 2u);
    }
}

TEST(ShippedChangelog, HoldsTheInstalledVersionAsItsNewest) {
    // Reads the file named by the build directly, without the asset root or the cache.
    std::ifstream in(SHIPPED_CHANGELOG, std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    Changelog shipped = _parseChangelog(text.str());
    ASSERT_FALSE(shipped.empty());
    for (const auto& version : shipped) {
        // The comparison result does not matter; comparing with "0" makes every segment go through
        // the strict parser.
        EXPECT_NO_THROW(compareVersions(version.version, "0")) << version.version;
        EXPECT_FALSE(version.entries.empty()) << version.version;
    }
    // The first version in the file must be the installed one, and the loop below makes sure that
    // no later entry is higher. Raising the program's version without a changelog entry therefore
    // fails here.
    EXPECT_EQ(shipped.front().version, INSTALLED_VERSION);
    for (const auto& version : shipped) EXPECT_LE(compareVersions(version.version, INSTALLED_VERSION), 0);
}

// The process-wide log replaced for one test.
class LogCapture {
public:
    // The replacement goes in before it is initialised, and the former instance is kept for the
    // destructor to put back.
    LogCapture() : logs_(std::make_shared<vondi::AppLoggingService>()) {
        previous_ = vondi::AppLoggingService::replaceInstanceForTesting(logs_);
        logs_->initialize("test");
    }
    ~LogCapture() { vondi::AppLoggingService::replaceInstanceForTesting(previous_); }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& record : logs_->bufferedRecords()) {
            const std::string message = record.value("message", "");
            // Only messages that begin with the changelog prefix count, so records from other
            // parts of the program do not disturb the tests.
            if (message.rfind("[Changelog]", 0) == 0) out.push_back(message);
        }
        return out;
    }

private:
    std::shared_ptr<vondi::AppLoggingService> logs_;
    std::shared_ptr<vondi::AppLoggingService> previous_;
};

// Holds what a dashboard page needs: in-memory preferences, a provider container with a listener
// scope, and a window with an overlay layer. layer and dashboard are plain pointers to managed
// widgets, so they are valid only while window is.
class GreetingTest : public ::testing::Test {
protected:
    std::shared_ptr<vondi::Preferences> preferences = vondi::Preferences::inMemory();
    std::unique_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* dashboard = nullptr;

    void SetUp() override {
        // GoogleTest calls TearDown even after a skip, which works because resetting empty
        // pointers does nothing.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::registerIconFonts(ICON_FONTS_DIR);
        vondi::Preferences::setInstance(preferences);
    }
    void TearDown() override {
        // The window goes first, which destroys the dashboard and with it the greeting's scopes.
        // Pending work is then drained while the provider container still exists, and the scope is
        // released before the container it was built on. Tests also call this by hand between
        // cases, so it has to bear being run twice.
        window.reset();
        pumpUntilIdle();
        scope.reset();
        container.reset();
        vondi::Preferences::setInstance(nullptr);
    }

    // Stores the last seen version, builds the page and starts the greeting, then lets it run as
    // far as it can. Without lastSeen nothing is stored, which stands for a first run.
    void start(const std::string& installed, std::optional<std::string> lastSeen, bool showDashboard = true) {
        if (lastSeen) await(preferences->setString(kLastSeenVersionKey, *lastSeen));
        // The override gives the greeting a fixed installed version in place of the real one.
        container = std::make_unique<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {appVersionProvider.overrideWithValue(installed)}});
        scope = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        dashboard = Gtk::manage(new Gtk::Box());
        dashboard->set_name("DashboardScreen");
        layer->setContent(*dashboard);
        window->add(*layer);
        window->show_all();
        // Hidden after show_all, which would otherwise make it visible again.
        if (!showDashboard) dashboard->hide();
        greetAfterUpdate(scope->ref(), *dashboard);
        settle();
    }
    // The condition never holds, so each round runs its full 40 ms, about 200 ms in all. That
    // gives the coroutine several frames and timers to move through its awaits, also where the
    // test expects that nothing happens.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(40));
        }
    }
    std::optional<std::string> stored() { return await(preferences->getString(kLastSeenVersionKey)); }
    Gtk::Widget* dialog() { return findByName(*window, "whats_new_dialog"); }
    std::vector<std::string> shownVersions() {
        std::vector<std::string> out;
        for (Gtk::Widget* section : findAllByName(*window, "whats_new_version")) {
            auto* box = dynamic_cast<Gtk::Box*>(section);
            // Relies on the heading being the first child of each version's box.
            auto* heading = dynamic_cast<Gtk::Label*>(box->get_children().front());
            out.push_back(heading->get_text());
        }
        return out;
    }
};

TEST_F(GreetingTest, WhenItStoresAndWhenItShows) {
    struct Case {
        const char* name;
        std::optional<std::string> changelog;
        std::string installed;
        std::optional<std::string> lastSeen;
        std::optional<std::string> storedAfter;
        bool logsError;
    };
    const std::string nothingNewer = "## 1.10.0\n- [Added] x\n## 1.9.0\n- [Fixed] y\n";
    // The first three cases end without a dialog but with the installed version stored. In the
    // third, 1.10.1 is installed and the changelog stops at 1.10.0, so nothing is newer. The last
    // three fail on a bad heading, a bad stored version and an absent file; each leaves the stored
    // value as it was and logs one error.
    const Case cases[] = {
        {"first run stores the installed version", std::string(kFourVersions), "1.10.0", std::nullopt, "1.10.0", false},
        {"already greeted", std::string(kFourVersions), "1.10.0", "1.10.0", "1.10.0", false},
        {"nothing newer than the last greeting", nothingNewer, "1.10.1", "1.10.0", "1.10.1", false},
        {"a pre-release heading", std::string("## 2.0.0-beta\n- [Added] x\n## 1.9.0\n"), "2.0.0", "1.9.0", "1.9.0",
         true},
        {"a stored pre-release", std::string(kFourVersions), "1.10.0", "1.9.0-rc.1", "1.9.0-rc.1", true},
        {"no resource", std::nullopt, "1.10.0", "1.9.0", "1.9.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with empty preferences, or the version stored by the one before would
        // decide its outcome.
        preferences = vondi::Preferences::inMemory();
        vondi::Preferences::setInstance(preferences);
        LogCapture logs;
        AssetRoot assets(c.changelog);
        start(c.installed, c.lastSeen);
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(stored(), c.storedAfter);
        const auto errors = logs.errors();
        if (c.logsError) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].rfind("[Changelog] error: ", 0), 0u) << errors[0];
            // Something must follow the prefix, so an error without any text fails the case.
            EXPECT_GT(errors[0].size(), std::string("[Changelog] error: ").size());
        } else {
            // The streamed part is evaluated only when the expectation fails, that is when there
            // is a first element.
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
        // Taken down while this case's log and assets are still in place, as both are restored at
        // the end of the loop body.
        TearDown();
    }
}

TEST_F(GreetingTest, AfterAnUpdateShowsTheThreeNewestUntilGotIt) {
    AssetRoot assets{std::string(kFourVersions)};
    start("1.10.0", "1.9.0");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_NE(testing_support::findLabelByText(*dialog(), "What's New"), nullptr);
    // 1.9.0 is listed although it was already seen: newer versions decide whether to greet, but
    // the dialog shows the three newest.
    EXPECT_EQ(shownVersions(), (std::vector<std::string>{"Version 1.10.0", "Version 1.9.1", "Version 1.9.0"}));
    // Two entries for 1.10.0 and one each for 1.9.1 and 1.9.0 make four.
    EXPECT_EQ(findAllByName(*dialog(), "whats_new_entry").size(), 4u);
    // Entries are Markdown: the emphasis is not shown as asterisks.
    EXPECT_NE(testing_support::findLabelByText(*dialog(), "New feature"), nullptr);
    // While the dialog is open the old version is still stored; it changes only after the click
    // below.
    EXPECT_EQ(stored(), "1.9.0");

    testing_support::click(*window, "whats_new_got_it_button");
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(stored(), "1.10.0");
}

TEST_F(GreetingTest, ATapOutsideClosesAndCountsAsSeen) {
    AssetRoot assets{std::string(kFourVersions)};
    start("1.10.0", "1.9.0");
    ASSERT_NE(dialog(), nullptr);
    // The scrim is the area around the card, so a tap on it dismisses the dialog without the
    // button. The greeting only waits for the dialog to close and stores the version either way.
    Gtk::Widget* scrim = findByName(*window, "whats_new_dialog_entry-scrim");
    ASSERT_NE(scrim, nullptr);
    testing_support::tap(*scrim);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(stored(), "1.10.0");
}

TEST_F(GreetingTest, NotOverAHiddenOrClosedDashboard) {
    {
        AssetRoot assets{std::string(kFourVersions)};
        start("1.10.0", "1.9.0", /*showDashboard=*/false);
        EXPECT_EQ(dialog(), nullptr);
        // The old version is kept, so a later visit to the dashboard can still greet.
        EXPECT_EQ(stored(), "1.9.0");
        TearDown();
    }
    {
        // The page goes before its first frame: nothing shown, nothing stored.
        AssetRoot assets{std::string(kFourVersions)};
        // Set up by hand because start() shows the window and lets the loop run, whereas here the
        // page must be gone before either happens.
        preferences = vondi::Preferences::inMemory();
        vondi::Preferences::setInstance(preferences);
        await(preferences->setString(kLastSeenVersionKey, "1.9.0"));
        container = std::make_unique<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {appVersionProvider.overrideWithValue(std::string("1.10.0"))}});
        scope = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        dashboard = Gtk::manage(new Gtk::Box());
        layer->setContent(*dashboard);
        window->add(*layer);
        greetAfterUpdate(scope->ref(), *dashboard);
        // Destroys the dashboard straight after the greeting was started, so its scopes end before
        // the loop runs again in settle.
        window.reset();
        settle();
        EXPECT_EQ(stored(), "1.9.0");
    }
}

TEST_F(GreetingTest, DialogIsAtMost480WideAndItsListAtMost360High) {
    std::string longText;
    // Thirty words make 180 characters, which need more than one line at the dialog's width.
    for (int i = 0; i < 30; ++i) longText += "words ";
    struct Case {
        Changelog changelog;
        int width;
        bool listCapped;
    };
    Changelog many;
    // Six versions with four long entries each give 24 wrapped paragraphs, well beyond the 360
    // pixel limit.
    for (int v = 0; v < 6; ++v) {
        many.push_back({"1." + std::to_string(v), {}});
        for (int e = 0; e < 4; ++e) many.back().entries.push_back({ChangeCategory::fixed, longText});
    }
    const Case cases[] = {
        {{{"1.0", {{ChangeCategory::added, longText}}}}, 480, false},
        {many, 480, true},
    };
    AssetRoot assets{std::string(kFourVersions)};
    // Installed and last seen are equal, so the greeting returns early and the dialogs measured
    // below are those opened by the test.
    start("1.0", "1.0");
    for (const Case& c : cases) {
        auto closed = WhatsNewDialog::show(*dashboard, c.changelog);
        settle();
        Gtk::Widget* card = dialog();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->get_allocated_width(), c.width);
        Gtk::Widget* scroller = findByName(*card, "whats_new_scroller");
        Gtk::Widget* list = findByName(*card, "whats_new_list");
        // A long list is held at the limit and scrolls. A short one must not leave blank space, so
        // the scroller has to be exactly as high as its content.
        if (c.listCapped) {
            EXPECT_EQ(scroller->get_allocated_height(), 360);
        } else {
            EXPECT_EQ(scroller->get_allocated_height(), list->get_allocated_height());
        }
        testing_support::click(*card, "whats_new_got_it_button");
        settle();
        // The future returned by show completes on closing, which is what lets the greeting store
        // the version afterwards.
        EXPECT_TRUE(closed.isDone());
        EXPECT_EQ(dialog(), nullptr);
    }
}

}  // namespace
}  // namespace quillory
