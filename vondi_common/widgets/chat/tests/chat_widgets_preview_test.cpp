// The image preview: its size on the window, opened from a tile with an
// image, closed by its button or the barrier, and nothing for no image.

#include "vondi_common/widgets/chat/chat_widgets_preview.h"

#include "engine/ui/overlay_layer.h"
#include "testing/media_samples.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/tests/chat_widgets_fixture.h"

namespace vondi {
namespace {

using testing_support::findByName;

// Each side is the smaller of a cap and the window's side less 48. A 5000 by 500 window gives the
// 960 cap and 500 - 48 = 452; an 800 by 5000 one gives 800 - 48 = 752 and the 720 cap. Between
// them the two windows reach both the cap and the inset on each side.
TEST(ChatImagePreviewSizeTest, CappedAndInsetFromTheWindow) {
    EXPECT_EQ(chatImagePreviewSize(5000, 500), std::make_pair(960, 452));
    EXPECT_EQ(chatImagePreviewSize(800, 5000), std::make_pair(752, 720));
}

class ChatPreviewTest : public chat_testing::ChatViewTest {
protected:
    void SetUp() override {
        ChatViewTest::SetUp();
        // A skip in the base SetUp returns only from the base, so this one must stop too before it
        // touches the window.
        if (IsSkipped()) return;
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(png_.data()), png_.size());
        attachment_ = ChatAttachment{"a", "plan.png", true, std::string("data:image/png;base64,") + encoded, {}};
        // The encoded text is a GLib allocation. The data URL above has already copied it, so it
        // can go here.
        g_free(encoded);
        window_->set_default_size(1200, 900);
        window_->add(layer_);
    }
    void TearDown() override {
        // The layer is a member of the fixture and not a managed widget, so it leaves the window
        // before the base tears down. The check covers a test that ended without a window.
        if (window_) window_->remove();
        ChatViewTest::TearDown();
    }
    Gtk::Widget& showInLayer(Gtk::Widget* content) {
        layer_.setContent(*Gtk::manage(content));
        window_->show_all();
        // Waits until the content is mapped, so a tap or click that follows lands on a widget on
        // screen.
        testing_support::pumpUntil([&] { return content->get_mapped(); });
        return *content;
    }

    std::string png_ = testing_support::solidPicture(40, 30);
    ChatAttachment attachment_;
    engine::ui::OverlayLayer layer_;
};

TEST_F(ChatPreviewTest, TileOpensThePreviewAndItsButtonClosesIt) {
    ChatMessage m;
    m.id = "m1";
    m.role = "assistant";
    m.attachments = makeSharedList(std::vector<ChatAttachment>{attachment_});
    auto& view = showInLayer(new ChatMessageBubble(ref(), {.message = m}));
    Gtk::Widget* button = nullptr;
    // The button's name joins the message id and the attachment id, m1 and a. The poll also stores
    // the button it finds, for the lines below.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return (button = findByName(view, "chat_inline_image_m1_a_button")); }));
    EXPECT_EQ(button->get_tooltip_text(), "Preview plan.png");
    testing_support::tap(*button);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return findByName(*window_, "chat_image_preview_image_a") != nullptr; }));
    EXPECT_EQ(layer_.openDialogs(), 1u);
    auto* close = dynamic_cast<Gtk::Button*>(findByName(*window_, "chat_image_preview_close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->get_tooltip_text(), "Close image preview");
    testing_support::tap(*close);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return layer_.openDialogs() == 0; }));
}

TEST_F(ChatPreviewTest, BarrierCompletesTheFutureAndNoImageOpensNothing) {
    auto& screen = showInLayer(new Gtk::Label("screen"));
    auto shown = showChatImagePreview(screen, attachment_);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return layer_.openDialogs() == 1; }));
    auto* box = findByName(*window_, "chat_image_preview_box");
    ASSERT_NE(box, nullptr);
    int width = 0, height = 0;
    box->get_size_request(width, height);
    // The box requests the size worked out for the 1200 by 900 window set up above: 960 by 720,
    // both caps.
    EXPECT_EQ(std::make_pair(width, height), chatImagePreviewSize(1200, 900));
    auto input = testing_support::InputDriver::of(*window_);
    input.click(input.at(*findByName(*window_, "chat_image_preview_a-scrim"), 5, 5));
    // The click near the scrim's corner must complete the future, not just hide the dialog.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return shown.isDone(); }));

    // Malformed base64, and well-formed base64 of bytes that are no image.
    for (const char* url : {"data:image/png;base64,abc$", "data:image/png;base64,bm8gaW1hZ2U="}) {
        auto none = showChatImagePreview(screen, ChatAttachment{"b", "x.png", true, url, {}});
        EXPECT_TRUE(testing_support::pumpUntil([&] { return none.isDone(); })) << url;
        // Lets pending work run first, so a dialog that opened late would still be counted.
        testing_support::pumpUntilIdle();
        EXPECT_EQ(layer_.openDialogs(), 0u) << url;
    }
}

}  // namespace
}  // namespace vondi
