// Split layout memory over the real preferences store, the divider's looks and
// the split view that calls it.
#include "app/core/layout/resizable_divider.h"
#include "app/core/layout/split_layout_memory.h"
#include "engine/ui/split_view.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::ui::SplitArea;
using engine::ui::SplitAxis;
using engine::ui::SplitViewController;
using quillory::SplitLayoutMemory;
using testing_support::runUntilComplete;

// Gives each test its own preferences file and log. The code under test reaches both through their
// global instances, so these are swapped in before the test and put back after it.
class SplitLayoutStore : public ::testing::Test {
protected:
    void SetUp() override {
        gchar* made = g_dir_make_tmp("split-layout-XXXXXX", nullptr);
        // The path copies the characters, so GLib's string can be freed at once.
        dir = made;
        g_free(made);
        // One folder below the temporary one, so that a test can put a plain file in that folder's
        // place and still leave dir for TearDown to remove.
        file = dir / "store" / "preferences.json";
        vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(file));
        previousLog = vondi::AppLoggingService::replaceInstanceForTesting(log);
        // Keeps the expected warnings out of the test's output; they are still read from the
        // buffer.
        log->setDiagnosticsPrinter([](const std::string&) {});
        log->initialize("test");
    }
    void TearDown() override {
        vondi::AppLoggingService::replaceInstanceForTesting(previousLog);
        vondi::Preferences::setInstance(nullptr);
        std::filesystem::remove_all(dir);
    }

    void store(const std::string& id, const std::string& text) {
        runUntilComplete(vondi::Preferences::instance()->setString(quillory::splitLayoutPreferenceKey(id), text));
    }
    std::optional<std::string> stored(const std::string& id) {
        return runUntilComplete(vondi::Preferences::instance()->getString(quillory::splitLayoutPreferenceKey(id)));
    }
    // Goes through all that was logged since SetUp. GoogleTest builds a new fixture for each test,
    // so the count starts at zero.
    std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (const vondi::Json& record : log->bufferedRecords()) {
            if (record["level"] == "warn") out.push_back(record["message"].get<std::string>());
        }
        return out;
    }
    static std::vector<std::optional<double>> flexes(const SplitViewController& controller) {
        std::vector<std::optional<double>> out;
        for (const SplitArea& area : controller.areas()) out.push_back(area.flex);
        return out;
    }

    std::filesystem::path dir;
    std::filesystem::path file;
    std::shared_ptr<vondi::AppLoggingService> log = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLog;
};

// Takes each stored text through load and apply. In "min" the stored 0.25 is raised to the minimum
// 0.3 while 0.75 stays: the sum becomes 1.05, as clamped weights aren't scaled back to 1. In "max"
// 0.9 is cut to 0.6 in the same way.
TEST_F(SplitLayoutStore, StoredTextToAppliedWeights) {
    struct Case {
        const char* id;
        std::optional<std::string> text;
        std::vector<SplitArea> areas;
        std::optional<std::vector<double>> applied;  // none: apply gives false, the areas stay
        bool warned;
    };
    const SplitArea half{.flex = 0.5};
    const std::vector<SplitArea> two{half, half};
    const Case cases[] = {
        {"min", "[0.25, 0.75]", {{.flex = 0.5, .minimum = 0.3}, half}, std::vector{0.3, 0.75}, false},
        {"max", "[0.9, 0.1]", {{.flex = 0.5, .maximum = 0.6}, half}, std::vector{0.6, 0.1}, false},
        {"integers", "[1, 3]", two, std::vector{1.0, 3.0}, false},
        {"three for two", "[0.2, 0.3, 0.5]", two, std::nullopt, false},
        {"all zero", "[0, 0]", two, std::nullopt, false},
        {"negative", "[0.5, -1]", two, std::nullopt, false},
        {"nothing stored", std::nullopt, two, std::nullopt, false},
        {"text element", R"([0.5, "x"])", two, std::nullopt, true},
        {"nested", "[[0.5], [0.5]]", two, std::nullopt, true},
        {"not a list", R"({"a": 1})", two, std::nullopt, true},
        {"not json", "0.5,0.5", two, std::nullopt, true},
    };
    // The cases share one store and one log, so each has its own id and therefore its own key.
    for (const Case& c : cases) {
        if (c.text) store(c.id, *c.text);
        auto controller = std::make_shared<SplitViewController>(c.areas);
        SplitLayoutMemory memory(controller, c.id);
        runUntilComplete(memory.load());
        EXPECT_EQ(memory.apply(), c.applied.has_value()) << c.id;
        std::vector<std::optional<double>> expected;
        if (c.applied) {
            for (double w : *c.applied) expected.push_back(w);
        } else {
            // A refused layout must leave the areas with the weights they began with.
            for (const SplitArea& area : c.areas) expected.push_back(area.flex);
        }
        EXPECT_EQ(flexes(*controller), expected) << c.id;
        EXPECT_EQ(stored(c.id), c.text) << c.id;  // never rewritten by a load
        const std::vector<std::string> logged = warnings();
        // The message must carry this case's id, so a warning left by an earlier case doesn't
        // count.
        const bool warned = !logged.empty() &&
                            logged.back().starts_with(std::string("Ignoring unreadable split layout for ") + c.id + ": ");
        EXPECT_EQ(warned, c.warned) << c.id << (logged.empty() ? "" : ": " + logged.back());
    }
    // One for each unreadable text: a text element, a nested list, an object and text that isn't
    // JSON. Unsuitable numbers stay silent.
    EXPECT_EQ(warnings().size(), 4u);
}

// Follows weights from one controller through the store into a second one, as when a screen is
// closed and opened again.
TEST_F(SplitLayoutStore, SaveStoresWeightsThatTheNextScreenRestores) {
    auto controller = std::make_shared<SplitViewController>(std::vector<SplitArea>{{.flex = 0.5}, {.flex = 0.5}});
    SplitLayoutMemory memory(controller, "tender_line_items_tab");
    EXPECT_FALSE(memory.apply());  // before any load or save

    controller->setFlex({{0, 0.3}, {1, 0.7}});
    runUntilComplete(memory.save());
    // Compared as text, which also fixes the stored form: a plain array without spaces.
    EXPECT_EQ(stored("tender_line_items_tab"), "[0.3,0.7]");
    // No load is needed here, as the save has left its weights pending.
    EXPECT_TRUE(memory.apply());

    controller->setFlex({{0, 0.0}, {1, 0.0}});
    runUntilComplete(memory.save());  // all zero: nothing stored
    EXPECT_EQ(stored("tender_line_items_tab"), "[0.3,0.7]");

    // Starts from 1 and 1, so 0.3 and 0.7 can only have come from the store.
    auto next = std::make_shared<SplitViewController>(std::vector<SplitArea>{{.flex = 1}, {.flex = 1}});
    SplitLayoutMemory reopened(next, "tender_line_items_tab");
    runUntilComplete(reopened.load());
    EXPECT_TRUE(reopened.apply());
    EXPECT_EQ(flexes(*next), (std::vector<std::optional<double>>{0.3, 0.7}));
    EXPECT_TRUE(warnings().empty());
}

// The first pane has a size of 240 and no weight. Loading still accepts the stored pair, since
// only its count and values are checked there; it is apply that refuses it, and save that leaves
// the store alone.
TEST_F(SplitLayoutStore, AFixedSizePaneIsNeverSavedNorRestored) {
    store("fixed", "[0.5, 0.5]");
    const std::vector<SplitArea> areas{{.size = 240}, {.flex = 1}};
    auto controller = std::make_shared<SplitViewController>(areas);
    SplitLayoutMemory memory(controller, "fixed");
    runUntilComplete(memory.load());
    EXPECT_FALSE(memory.apply());
    EXPECT_EQ(controller->areas(), areas);
    // Differs from the loaded pair, so a save that wrote either the pending or the current weights
    // would show.
    store("fixed", "[0.4, 0.6]");
    runUntilComplete(memory.save());
    EXPECT_EQ(stored("fixed"), "[0.4, 0.6]");
}

// The save handles the store's error itself: its future completes and the logged warning is what
// tells of the failure.
TEST_F(SplitLayoutStore, AFailingStoreIsLoggedAndKeepsNothingBack) {
    auto controller = std::make_shared<SplitViewController>(std::vector<SplitArea>{{.flex = 2}, {.flex = 1}});
    SplitLayoutMemory memory(controller, "damage_assessment.image_panel");
    // The store's folder becomes a plain file: the write cannot create its file.
    std::filesystem::remove_all(file.parent_path());
    { std::ofstream(file.parent_path()) << "blocked"; }
    runUntilComplete(memory.save());
    // Asserted, as the next check reads the first warning.
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_TRUE(warnings()[0].starts_with("Could not store split layout for damage_assessment.image_panel: "))
        << warnings()[0];
}

// Checks the look for all four pairs of flags, then the size request of built dividers. Dragging
// outranks highlighting, so the last two cases are alike. Half opacity changes only the alpha:
// 0xFF halves to 127.5, rounded to 0x80, and 2196F3 stays.
TEST(ResizableDivider, LooksByState) {
    vondi::AppThemeData theme;
    theme.colorScheme.primary = 0xFF2196F3u;
    theme.divider = 0x1F000000u;
    struct Case {
        bool dragging;
        bool highlighted;
        quillory::ResizableDividerLook look;
    };
    const Case cases[] = {
        {false, false, {1, 0x1F000000u}},
        {false, true, {4, 0x802196F3u}},
        {true, true, {4, 0xFF2196F3u}},
        {true, false, {4, 0xFF2196F3u}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quillory::resizableDividerLook(c.dragging, c.highlighted, theme), c.look)
            << c.dragging << c.highlighted;
    }
    // Thickness across the divider, its length left to the slot.
    Gtk::Widget* vertical = quillory::buildResizableDivider(SplitAxis::vertical, false, true, theme);
    // The other axis, for which the thickness is the height.
    Gtk::Widget* horizontal = quillory::buildResizableDivider(SplitAxis::horizontal, false, false, theme);
    int w = 0;
    int h = 0;
    vertical->get_size_request(w, h);
    EXPECT_EQ(w, 4);
    // In GTK -1 means no request of its own, which leaves the length to the container.
    EXPECT_EQ(h, -1);
    horizontal->get_size_request(w, h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, 1);
    // Neither was put in a container, so no parent will delete them.
    delete vertical;
    delete horizontal;
}

}  // namespace
