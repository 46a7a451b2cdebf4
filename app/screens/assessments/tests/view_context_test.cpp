// The context a screen hands to the operations it starts: alive while the
// view is, its notice and toasts on the layers above it, nothing once gone.
#include "app/screens/assessments/tests/views_fixture.h"
#include "app/widgets/shared/view_context.h"

namespace assessment_views_testing {
namespace {

class ViewContextTest : public ViewsTest {
protected:
    TestScreen* view = nullptr;
    std::shared_ptr<quillory::ViewContext> context;

    void open() {
        start();
        view = place(Gtk::manage(new TestScreen(screen->scopes().ref())));
        context = quillory::viewContextOf(*view);
    }
};

TEST_F(ViewContextTest, NoticeAndToastsWhileShownNothingOnceGone) {
    open();
    EXPECT_TRUE(context->mounted());
    EXPECT_EQ(quillory::viewContextWidget(*context), view);
    auto notice = context->showNotice("Image limit reached", "Only 5 images are allowed for rapid assessment.", "OK");
    ASSERT_TRUE(pumpUntil([&] { return find("view-notice") != nullptr; }));
    EXPECT_EQ(text("view-notice-title"), "Image limit reached");
    EXPECT_FALSE(notice.isDone());
    tap("view-notice-ok");
    settle();
    EXPECT_TRUE(notice.isDone());
    context->showToast(quillory::ViewToastLevel::success, "<b>2</b> site visits attached");
    settle();
    // Plain text: markup in a message is shown as it stands.
    EXPECT_EQ(toasts(), std::vector<std::string>{"<b>2</b> site visits attached"});

    screen->remove(*view);
    settle();
    EXPECT_FALSE(context->mounted());
    EXPECT_EQ(quillory::viewContextWidget(*context), nullptr);
    context->showToast(quillory::ViewToastLevel::error, "late");
    auto late = context->showNotice("Late", "late", "OK");
    settle();
    EXPECT_TRUE(late.isDone());
    EXPECT_EQ(find("view-notice"), nullptr);
    EXPECT_EQ(toasts().size(), 1u);
}

}  // namespace
}  // namespace assessment_views_testing
