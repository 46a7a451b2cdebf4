// The share dialog over a window's overlay and toast layers.
#include "app/widgets/share/share_dialog.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "plugins/clipboard/client/clipboard.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

namespace quillory {
namespace {

class HeldClipboard : public clipboard::ClipboardPlatform {
public:
    std::optional<std::string> text;
    engine::Future<void> setText(std::string value) override {
        text = std::move(value);
        co_return;
    }
    engine::Future<std::optional<std::string>> getText() override { co_return text; }
};

class ShareDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* content = nullptr;
    std::shared_ptr<HeldClipboard> board = std::make_shared<HeldClipboard>();

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        clipboard::ClipboardPlatform::setInstance(board);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1024, 720);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box());
        overlay->setContent(*content);
        toasts->setContent(*overlay);
        window->add(*toasts);
        window->show_all();
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget* find(const char* name) { return testing_support::findByName(*window, name); }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*window, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    }
};

TEST_F(ShareDialogTest, ACopyInFlightHoldsTheButtonAndATapOutsideEndsTheDialog) {
    engine::Completer<std::optional<std::string>> link;
    int loads = 0;
    ShareLinkSection section;
    section.canChangeMode = false;
    section.initialMode = ShareLinkMode::publicLink;
    section.publicDescription = "Anyone with this link can submit a quote";
    section.createPublicLink = [&] {
        ++loads;
        return link.future();
    };
    auto shown = ShareDialog::show(*content, ShareConfig{.title = "A very long contractor name that runs on", .link = section});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(find("share-dialog-title"))->get_ellipsize(), Pango::ELLIPSIZE_END);
    EXPECT_LE(find("share-dialog")->get_allocated_width(), ShareDialog::kMaxWidth);

    testing_support::click(*dynamic_cast<Gtk::Button*>(find("share-dialog-copy")));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(find("share-dialog-copy")->get_sensitive());
    EXPECT_TRUE(find("share-dialog-copy-progress")->get_visible());
    EXPECT_EQ(loads, 1);

    link.complete(std::optional<std::string>("https://quotes.test/s/1"));
    testing_support::pumpUntil([&] { return !toasts().empty(); });
    EXPECT_EQ(toasts(), std::vector<std::string>{"Public link copied — anyone who gets it can open this"});
    EXPECT_EQ(board->text, std::optional<std::string>("https://quotes.test/s/1"));
    EXPECT_TRUE(find("share-dialog-copy")->get_sensitive());
    EXPECT_FALSE(find("share-dialog-copy-progress")->get_visible());
    EXPECT_FALSE(shown.isDone());

    testing_support::tap(*find("share-dialog-frame-scrim"));
    testing_support::runUntilComplete(shown);
    EXPECT_EQ(find("share-dialog"), nullptr);
}

TEST_F(ShareDialogTest, ADialogClosedMidCopyCopiesAndSaysNothing) {
    engine::Completer<std::optional<std::string>> link;
    ShareLinkSection section;
    section.createPublicLink = [&] { return link.future(); };
    auto shown = ShareDialog::show(*content, ShareConfig{.title = "Acme", .link = section});
    testing_support::pumpUntilIdle();
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("share-dialog-copy")));
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("share-dialog-done")));
    testing_support::runUntilComplete(shown);
    link.complete(std::optional<std::string>("https://quotes.test/s/1"));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(board->text, std::nullopt);
    EXPECT_TRUE(toasts().empty());
}

}  // namespace
}  // namespace quillory
