// Toasts by severity (look, duration, what reaches the log) and the width classes.
#include "app/core/build_context_extensions.h"
#include "engine/async/clock.h"
#include "engine/ui/toast_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using quillory::BuildContextExtensions;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

// The lower bounds are inclusive: 768 is already tablet and 1024 already desktop, while 767.9 and
// 1023.9 still belong to the class below. Spacing steps 16, 20, 24 with the classes, and the
// sidebar appears from tablet upwards.
TEST(WidthClasses, EdgesOfTheThreeClasses) {
    const struct {
        double width;
        bool mobile, tablet, desktop, sidebar;
        int spacing;
    } cases[] = {
        {767.9, true, false, false, false, 16},
        {768, false, true, false, true, 20},
        {1023.9, false, true, false, true, 20},
        {1024, false, false, true, true, 24},
        {320, true, false, false, false, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(BuildContextExtensions::isMobile(c.width), c.mobile);
        EXPECT_EQ(BuildContextExtensions::isTablet(c.width), c.tablet);
        EXPECT_EQ(BuildContextExtensions::isDesktop(c.width), c.desktop);
        EXPECT_EQ(BuildContextExtensions::hasSidebarNav(c.width), c.sidebar);
        EXPECT_EQ(BuildContextExtensions::responsiveSpacing(c.width), c.spacing);
    }
}

// Puts a toast layer with one label into a real window and swaps in a private logging service, so
// a test can check both what is on screen and what reached the log.
class ToastTest : public ::testing::Test {
protected:
    // Toast lifetimes run on this clock, so a test expires a toast by advancing it instead of
    // sleeping.
    engine::ScopedVirtualClock clock;
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    // Stays null when SetUp skips before the swap; TearDown still runs then and must not install a
    // null service.
    std::shared_ptr<vondi::AppLoggingService> previous;
    std::unique_ptr<Gtk::Window> window;
    // Raw pointers because the widget tree owns both; they dangle once the window is reset.
    engine::ui::ToastLayer* layer = nullptr;
    Gtk::Label* content = nullptr;

    void SetUp() override {
        // Without a display no GTK widget can be built, so the skip has to come before the window
        // and before the logging service is replaced.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        previous = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1024, 600);
        layer = Gtk::manage(new engine::ui::ToastLayer());
        // AFourthToastDismissesTheOldest depends on this limit of three.
        layer->setMaxVisible(3);
        content = Gtk::manage(new Gtk::Label("screen"));
        layer->setContent(*content);
        window->add(*layer);
        window->show_all();
        pumpUntilIdle();
    }
    void TearDown() override {
        // Destroying the window also destroys the managed layer and label. Pumping afterwards
        // finishes pending work while the test's own log is still installed.
        window.reset();
        pumpUntilIdle();
        if (previous) vondi::AppLoggingService::replaceInstanceForTesting(previous);
    }

    // Texts come oldest first, so back() is the newest toast. The cast relies on the name
    // "toast-text" being given to labels.
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (auto* w : findAllByName(*layer, "toast-text")) out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return out;
    }
    // "<level>: <message> [source]" of every record.
    std::vector<std::string> records(std::size_t from = 0) {
        // Pass the buffer size taken before an action as from to get just the records that action
        // added. A missing field becomes an empty string.
        std::vector<std::string> out;
        const auto& all = logs->bufferedRecords();
        for (std::size_t i = from; i < all.size(); ++i) {
            const auto& r = all[i];
            out.push_back(r.value("level", "") + ": " + r.value("message", "") + " [" + r.value("source", "") + "]");
        }
        return out;
    }
};

TEST_F(ToastTest, ErrorToastShowsFiveSecondsWithItsDescriptionAndLogsOnce) {
    BuildContextExtensions::showErrorToast(*content, "Save failed", std::string("timeout"));
    pumpUntilIdle();
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Save failed"});
    // The cast yields null both for a missing widget and for one that is not a label, so the
    // assertion below covers both before the pointer is used.
    auto* description = dynamic_cast<Gtk::Label*>(findByName(*layer, "toast-description"));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->get_text(), "timeout");
    const auto logged = records();
    // Counts exact matches instead of comparing the whole list, so unrelated records don't matter
    // but a second copy of this one fails. Title and description are joined by ": " in the log
    // although the toast shows them in separate labels.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "error: User-visible error: Save failed: timeout [quillory.toast]"), 1)
        << ::testing::PrintToString(logged);

    // 4900 ms leaves the toast up and 100 ms more reaches 5000 ms, which pins the duration to
    // within a tenth of a second.
    clock->advance(std::chrono::milliseconds(4900));
    pumpUntilIdle();
    EXPECT_EQ(layer->visibleCount(), 1u);
    clock->advance(std::chrono::milliseconds(100));
    pumpUntilIdle();
    EXPECT_EQ(layer->visibleCount(), 0u);
}

TEST_F(ToastTest, SeveritiesTheirDurationsAndLogRecords) {
    // Captureless lambdas convert to a plain function pointer, so rows calling different toast
    // functions fit one table.
    const struct {
        void (*show)(Gtk::Widget&, const std::string&);
        const char* styleClass;
        std::vector<std::string> logged;
    } cases[] = {
        {[](Gtk::Widget& c, const std::string& m) { BuildContextExtensions::showSuccessToast(c, m); },
         "quillory-toast-success",
         {}},
        {[](Gtk::Widget& c, const std::string& m) { BuildContextExtensions::showInfoToast(c, m); },
         "quillory-toast-info",
         {}},
        {[](Gtk::Widget& c, const std::string& m) { BuildContextExtensions::showWarningToast(c, m); },
         "quillory-toast-warning",
         {"warn: User-visible warning: Heads up [quillory.toast]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.styleClass);
        // Marks the end of the log so far. The comparison below is exact, so success and info
        // toasts must add no record at all.
        const std::size_t mark = logs->bufferedRecords().size();
        c.show(*content, "Heads up");
        pumpUntilIdle();
        auto* toast = findByName(*layer, "toast");
        ASSERT_NE(toast, nullptr);
        EXPECT_TRUE(toast->get_style_context()->has_class(c.styleClass));
        EXPECT_NE(findByName(*toast, "toast-icon"), nullptr);
        EXPECT_EQ(records(mark), c.logged);
        // These severities last 3000 ms, against 5000 ms for errors. Expiry also empties the
        // layer, so the next row's findByName cannot pick up this row's toast.
        clock->advance(std::chrono::milliseconds(2900));
        pumpUntilIdle();
        EXPECT_EQ(layer->visibleCount(), 1u);
        clock->advance(std::chrono::milliseconds(100));
        pumpUntilIdle();
        EXPECT_EQ(layer->visibleCount(), 0u);
    }
}

// A failure's text as the layers below hand it up: the toast shows its words, the log keeps all of it.
TEST_F(ToastTest, FailureToastsShowWordsWithoutErrorClassesOrCodes) {
    // In the first row "ApiError: " and " (code: HTTP_404)" are cut and the rest stays. A bare
    // "HTTP_404" leaves no words, so a general sentence replaces it.
    const struct {
        void (*show)(Gtk::Widget&, const std::string&);
        std::string message, shown;
    } cases[] = {
        {[](Gtk::Widget& c, const std::string& m) { BuildContextExtensions::showErrorToast(c, m); },
         "Error creating assessment: ApiError: assessment not found (code: HTTP_404)",
         "Error creating assessment: assessment not found"},
        {[](Gtk::Widget& c, const std::string& m) { BuildContextExtensions::showWarningToast(c, m); },
         "vondi::ApiError: Failed to fetch assessments (code: ASSESSMENT_FETCH_ERROR)", "Failed to fetch assessments"},
        {[](Gtk::Widget& c, const std::string& m) { BuildContextExtensions::showErrorToast(c, m); }, "HTTP_404",
         "Something went wrong. Please try again."},
        // Not a failure: shown as given.
        {[](Gtk::Widget& c, const std::string& m) { BuildContextExtensions::showInfoToast(c, m); }, "Copied JOB_42",
         "Copied JOB_42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::size_t mark = logs->bufferedRecords().size();
        c.show(*content, c.message);
        pumpUntilIdle();
        EXPECT_EQ(toastTexts().back(), c.shown);
        const auto logged = records(mark);
        // An info toast writes no record, so there may be nothing to search. Where a record exists
        // it must hold the uncut message, code included.
        if (!logged.empty()) EXPECT_NE(logged.back().find(c.message), std::string::npos) << logged.back();
        // Clears the layer for the next row; six seconds is past the longest toast duration tested
        // here.
        layer->dismissCurrent();
        clock->advance(std::chrono::seconds(6));
        pumpUntilIdle();
    }
}

TEST_F(ToastTest, AFourthToastDismissesTheOldest) {
    for (const char* text : {"one", "two", "three", "four"}) BuildContextExtensions::showInfoToast(*content, text);
    pumpUntilIdle();
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"two", "three", "four"}));
}

TEST_F(ToastTest, AWidgetOutsideAnyLayerUsesTheWindowsLayerAndTheWidthIsTheWindows) {
    // A second window with no toast layer of its own. Its toast is expected in the fixture's
    // layer, which is where toastTexts looks.
    Gtk::Window other;
    auto* label = Gtk::manage(new Gtk::Label("dialog"));
    other.add(*label);
    other.set_default_size(700, 300);
    other.show_all();
    pumpUntilIdle();
    BuildContextExtensions::showSuccessToast(*label, "Saved");
    pumpUntilIdle();
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Saved"});
    // Widths belong to the window that holds the widget: 1024 is the first desktop width, and 700
    // is below 768 and so mobile, even though that label's toast appears in the wide window.
    EXPECT_EQ(BuildContextExtensions::screenWidth(*content), 1024);
    EXPECT_TRUE(BuildContextExtensions::isDesktop(*content));
    EXPECT_TRUE(BuildContextExtensions::isMobile(*label));
}

}  // namespace
