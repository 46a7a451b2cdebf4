// The two toasts: recorded as shown to the user, floating on the toast layer.
#include "vondi_common/project_management/toasts/project_management_toasts.h"

#include "engine/async/clock.h"
#include "engine/ui/toast_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

using namespace vondi;
using testing_support::findAllByName;

namespace {

// The widgets nest as window, layer, content box, button, so a toast call given the button has a
// layer above it to find. Logging goes to a fresh service, which lets the tests count records from
// zero.
class ProjectToasts : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previous;
    // Destruction runs in reverse order of declaration: the button goes first and the window after
    // everything it holds.
    Gtk::Window window;
    engine::ui::ToastLayer layer;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button inner{"x"};

    void SetUp() override {
        // The returned service is kept so that TearDown can put it back; otherwise later tests
        // would log into this fixture's service.
        previous = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        content.add(inner);
        layer.setContent(content);
        // The tests show two toasts at most, so this limit pushes none of them out.
        layer.setMaxVisible(3);
        window.add(layer);
        window.show_all();
    }
    void TearDown() override { AppLoggingService::replaceInstanceForTesting(previous); }

    std::vector<Json> userVisible() const {
        std::vector<Json> out;
        for (const Json& record : logs->bufferedRecords()) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. Other records in the buffer are passed over.
            if (record.value("message", "").rfind("User-visible", 0) == 0) out.push_back(record);
        }
        return out;
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (Gtk::Widget* widget : findAllByName(layer, "toast-text")) {
            // The cast is unchecked and holds only while widgets named "toast-text" are labels.
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
};

TEST_F(ProjectToasts, ErrorIsRecordedAndInfoIsNotBothShow) {
    ProjectManagementBuildContextExtensions::showInfoToast(inner, "Saved");
    EXPECT_TRUE(userVisible().empty());

    ProjectManagementBuildContextExtensions::showErrorToast(inner, "Could not save");
    const auto records = userVisible();
    // Guards the index below: with no record, records[0] would be out of range.
    ASSERT_EQ(records.size(), 1u);
    // The logger puts the prefix in front; the toast text checked further down is the bare
    // message.
    EXPECT_EQ(records[0].value("message", ""), "User-visible error: Could not save");
    EXPECT_EQ(records[0].value("level", ""), "error");
    EXPECT_EQ(records[0].value("source", ""), "project_management.toast");
    EXPECT_EQ(records[0].value("visibleToUser", ""), "true");

    // The order matters as well as the words: the style checks below take index 0 for the info
    // toast and index 1 for the error.
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Saved", "Could not save"}));
    auto toasts = findAllByName(layer, "toast");
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_FALSE(toasts[0]->get_style_context()->has_class("error"));
    EXPECT_TRUE(toasts[1]->get_style_context()->has_class("error"));
    // The error colour comes from the theme.
    EXPECT_FALSE(toasts[0]->get_style_context()->has_class(themeRoleClass(ThemeRole::errorFill)));
    EXPECT_TRUE(toasts[1]->get_style_context()->has_class(themeRoleClass(ThemeRole::errorFill)));

    // Floating, not persistent: both go by themselves.
    clock->advance(std::chrono::seconds(5));
    // Advancing the clock makes the toasts' timers due; pumping then lets the loop carry out the
    // removal before the layer is searched again.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(ProjectToasts, SuccessFloatsOnTheStatusGreenAndIsNotAFailure) {
    ProjectManagementBuildContextExtensions::showSuccessToast(inner, "Connected");
    // The logger keeps warnings and errors only: a success, like info, leaves no record.
    EXPECT_TRUE(userVisible().empty());
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Connected"}));
    auto toasts = findAllByName(layer, "toast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0]->get_style_context()->has_class("project-toast-success"));
    EXPECT_FALSE(toasts[0]->get_style_context()->has_class("error"));
    GdkRGBA* fill = nullptr;
    auto context = toasts[0]->get_style_context();
    // Reads the colour that the style rules resolve to, so a class without working CSS would not
    // pass. The call allocates the colour, which is why it is freed at the end, and the null
    // pointer closes the argument list.
    gtk_style_context_get(context->gobj(), gtk_style_context_get_state(context->gobj()), "background-color", &fill,
                          nullptr);
    ASSERT_TRUE(fill);
    // GTK channels run from 0 to 1, so the hex bytes are divided by 255: 0x10 is 16, about 0.063,
    // and 0xB9 is 185, about 0.725. The tolerance of 0.01 allows about two and a half byte steps.
    EXPECT_NEAR(fill->red, 0x10 / 255.0, 0.01);
    EXPECT_NEAR(fill->green, 0xB9 / 255.0, 0.01);
    EXPECT_NEAR(fill->blue, 0x81 / 255.0, 0.01);
    gdk_rgba_free(fill);
}

TEST_F(ProjectToasts, WithoutALayerTheErrorIsStillRecorded) {
    // This button has no parent, so the search for a layer finds nothing. The fixture's own layer
    // is still on its window, and its empty list shows that the toast did not fall back to it.
    Gtk::Button loose("loose");
    ProjectManagementBuildContextExtensions::showErrorToast(loose, "Lost");
    EXPECT_EQ(userVisible().size(), 1u);
    EXPECT_TRUE(toastTexts().empty());
}

}  // namespace
