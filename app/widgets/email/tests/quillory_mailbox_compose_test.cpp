// The compose stand-in over a window's overlay layer.
#include "app/widgets/email/quillory_mailbox_compose.h"

#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

namespace quillory {
namespace {

// SetUp makes no window, because the layout depends on the window's size; a test calls openWindow
// with the size it needs before it looks anything up.
class ComposeTest : public ::testing::Test {
protected:
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* content = nullptr;

    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no GTK widget is made without
        // a display.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    }
    void openWindow(int width, int height) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box());
        overlay->setContent(*content);
        window->add(*overlay);
        window->show_all();
        // The dialog takes its size from the window when it opens, so the content must have its
        // real width first.
        testing_support::pumpUntil([&] { return content->get_allocated_width() >= width; });
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget* find(const char* name) { return testing_support::findByName(*window, name); }
    vondi::MailboxComposePrefill prefill() {
        return {.to = {"a@roof.test", "b@roof.test"}, .subject = "Quote request: Roof", .body = "Hi,\nPlease price."};
    }
};

TEST_F(ComposeTest, ShowsThePrefillAndCloseOrATapOutsideAnswersNone) {
    openWindow(1280, 800);
    // Both ways out run in the same window, so the second round also shows that the first left
    // nothing behind. The scrim's name is the frame's name with "-scrim" added.
    for (const char* close : {"mailbox-compose-close", "MailboxComposeDialog-frame-scrim"}) {
        SCOPED_TRACE(close);
        auto result = showQuilloryMailboxCompose(*content, prefill());
        testing_support::pumpUntilIdle();
        EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("mailbox-compose-to"))->get_text(), "a@roof.test, b@roof.test");
        EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("mailbox-compose-subject"))->get_text(), "Quote request: Roof");
        EXPECT_EQ(dynamic_cast<Gtk::TextView*>(find("mailbox-compose-body"))->get_buffer()->get_text(),
                  "Hi,\nPlease price.");
        // What the user types stays editable.
        EXPECT_TRUE(dynamic_cast<Gtk::Entry*>(find("mailbox-compose-to"))->get_editable());
        testing_support::tap(*find(close));
        EXPECT_EQ(testing_support::runUntilComplete(result), std::nullopt);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(find("MailboxComposeDialog"), nullptr);
    }
}

// Expects the switch to floating somewhere above 979 and no later than 1280.
TEST_F(ComposeTest, FloatsAtMost640WideOnWideWindowsAndFillsNarrowOnes) {
    struct Case {
        int width;
        bool fills;
    };
    for (const Case c : {Case{1280, false}, Case{979, true}, Case{600, true}}) {
        SCOPED_TRACE(c.width);
        openWindow(c.width, 760);
        auto result = showQuilloryMailboxCompose(*content, prefill());
        // GTK reports a width of 1 for a widget not yet laid out, so anything above 1 means the
        // dialog has a real size.
        testing_support::pumpUntil([&] {
            Gtk::Widget* dialog = find("MailboxComposeDialog");
            return dialog && dialog->get_allocated_width() > 1;
        });
        testing_support::pumpUntilIdle();
        Gtk::Widget* dialog = find("MailboxComposeDialog");
        if (c.fills) {
            EXPECT_EQ(dialog->get_allocated_width(), c.width);
        } else {
            EXPECT_LE(dialog->get_allocated_width(), 640);
            EXPECT_LE(dialog->get_allocated_height(), 720);
            // The lower bound catches a card that shrinks to its natural width, which the two
            // upper bounds would let through.
            EXPECT_GE(dialog->get_allocated_width(), 600);
        }
        testing_support::tap(*find("mailbox-compose-close"));
        EXPECT_EQ(testing_support::runUntilComplete(result), std::nullopt);
        // The window goes before the next size is opened, so no widget of this round can be found
        // in the next.
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

}  // namespace
}  // namespace quillory
