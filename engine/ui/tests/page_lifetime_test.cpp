// What a routed page starts ends as the page leaves the stack, in the same
// turn; work a view starts never resumes into it once it is gone; a listener's
// failing first call does not cut a view's onMount short.
#include "engine/async/uncaught.h"
#include "engine/router/router_view.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

namespace {

const auto pageCounter = stateProvider<int>("pageCounter", [](Ref&) { return 0; });

// What the page under test did, kept outside it so a read after the page is gone is safe.
struct PageLog {
    int heard = 0;
    int resumed = 0;
    std::optional<std::optional<int>> dialogAnswer;
    int toastActions = 0;
    Completer<void> reply;
};

class PopupLog : public ui::PopupListener {
public:
    void popupOpened(const void*, std::uint64_t, ui::PopupKind kind) override { ++open[kind]; }
    void popupClosed(const void*, std::uint64_t, ui::PopupKind kind) override { --open[kind]; }
    std::map<ui::PopupKind, int> open;
};

// A screen as an author writes it: the dialog, popover and toast come from a
// button nested inside the page, not from the page itself.
class ProbePage : public ui::View<Gtk::Box> {
public:
    ProbePage(Ref ref, PageLog& log) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), log_(log) {
        set_name("probe-page");
        inner_.set_name("probe-inner");
        button_.set_name("probe-button");
        inner_.pack_start(button_);
        pack_start(inner_);
        show_all_children();
    }

    void openEverything() {
        spawn(askDialog());
        popover_ = ui::showPopover(button_, *Gtk::manage(new Gtk::Label("menu")));
        ui::ToastLayer::of(*this)->show(button_, {.text = "Saved", .duration = std::nullopt, .actionLabel = "Undo"},
                                        [this] { ++log_.toastActions; });
    }

private:
    void onMount() override {
        listen(pageCounter, [this](const int&) { ++log_.heard; });
        spawn(work());
    }
    Future<void> work() {
        co_await log_.reply.future();
        ++log_.resumed;
    }
    Future<void> askDialog() {
        ui::DialogSpec<int> dialog{.title = "Remove?", .buttons = {{"Remove", "probe-remove", 1}}};
        auto answer = co_await ui::showDialog(button_, dialog);
        log_.dialogAnswer = answer;
    }

    PageLog& log_;
    Gtk::Box inner_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button button_{"open"};
    Subscription popover_;
};

class PageLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        root.emplace(container);
        router = std::make_shared<Router>(RouterConfig{
            .routes = {Route{.path = "/",
                             .builder = [](const PageContext&) -> Gtk::Widget* {
                                 auto* label = Gtk::manage(new Gtk::Label("list"));
                                 label->set_name("list-page");
                                 return label;
                             }},
                       Route{.path = "/probe", .builder = [this](const PageContext& context) -> Gtk::Widget* {
                                 return Gtk::manage(new ProbePage(context.ref, log));
                             }}}});
        auto* routed = Gtk::manage(new RouterView(router, root->ref()));
        overlay.setContent(*routed);
        toasts.setContent(overlay);
        window.add(toasts);
        window.set_default_size(400, 300);
        window.show_all();
        pumpUntilIdle();
    }

    ProbePage* pushProbe() {
        unawaited(router->push("/probe"));
        pumpUntilIdle();
        auto pages = testing_support::findAllByName(window, "probe-page");
        return pages.empty() ? nullptr : dynamic_cast<ProbePage*>(pages.back());
    }

    ProviderContainer container;
    std::optional<ListenerScope> root;
    PageLog log;
    std::shared_ptr<Router> router;
    Gtk::Window window;
    ui::ToastLayer toasts;
    ui::OverlayLayer overlay;
};

// Popped, the page's listener, task, dialog, popover and toast action are all
// gone before the turn ends, although GTK destroys its widgets only later.
TEST_F(PageLifetimeTest, APoppedPageEndsEverythingItStartedInTheSameTurn) {
    auto popups = std::make_shared<PopupLog>();
    auto registration = ui::addPopupListener(popups);
    auto* page = pushProbe();
    ASSERT_NE(page, nullptr);
    page->openEverything();
    pumpUntilIdle();
    ASSERT_EQ(overlay.openDialogs(), 1u);
    ASSERT_EQ(toasts.visibleCount(), 1u);
    ASSERT_EQ(popups->open[ui::PopupKind::popover], 1);
    const int heardBefore = log.heard;

    ASSERT_TRUE(popSelf(*findByName(window, "probe-button")));
    // Same turn: nothing pumped yet.
    EXPECT_EQ(overlay.openDialogs(), 0u);
    EXPECT_EQ(popups->open[ui::PopupKind::dialog], 0);
    EXPECT_EQ(popups->open[ui::PopupKind::popover], 0);
    EXPECT_EQ(toasts.visibleCount(), 0u);
    container.read(pageCounter.notifier())->setState(7);
    EXPECT_EQ(log.heard, heardBefore);

    log.reply.complete();
    pumpUntilIdle();
    EXPECT_EQ(log.resumed, 0);
    EXPECT_FALSE(log.dialogAnswer.has_value());  // its coroutine ended with the page, answer unseen
    EXPECT_EQ(log.toastActions, 0);
    EXPECT_EQ(findByName(window, "probe-page"), nullptr);
}

// A listener that closes its page when two changes land in one turn: the
// second close is a no-op, not a pop of the page below.
TEST_F(PageLifetimeTest, APageThatPopsItselfTwiceInOneTurnPopsOnlyItself) {
    unawaited(router->push("/probe"));
    auto* page = pushProbe();  // a second probe on top of the first
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(router->root().pages.size(), 3u);
    auto* button = findByName(*page, "probe-button");
    EXPECT_TRUE(popSelf(*button));
    EXPECT_FALSE(popSelf(*button));
    EXPECT_EQ(router->root().pages.size(), 2u);
    pumpUntilIdle();
}

// The toast's action belongs to its owner: gone with it, and never run after.
TEST_F(PageLifetimeTest, AToastActionIsDroppedWithItsOwner) {
    int ran = 0;
    auto* owner = Gtk::manage(new Gtk::Button("owner"));
    toasts.show(*owner, {.text = "Removed", .duration = std::nullopt, .actionLabel = "Undo"}, [&ran] { ++ran; });
    auto* action = dynamic_cast<Gtk::Button*>(findByName(window, "toast-action"));
    ASSERT_NE(action, nullptr);
    delete owner;
    EXPECT_EQ(toasts.visibleCount(), 0u);
    action->clicked();
    pumpUntilIdle();
    EXPECT_EQ(ran, 0);

    auto* kept = Gtk::manage(new Gtk::Button("kept"));
    toasts.show(*kept, {.text = "Removed", .duration = std::nullopt, .actionLabel = "Undo"}, [&ran] { ++ran; });
    testing_support::click(window, "toast-action");
    pumpUntilIdle();
    EXPECT_EQ(ran, 1);
    delete kept;
}

class MemberTaskView : public ui::View<Gtk::Box> {
public:
    MemberTaskView(Ref ref, Completer<void> gate, int* resumed)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), gate_(std::move(gate)), resumed_(resumed) {}
    void startUnawaited() { engine::unawaited(wait()); }

private:
    Future<void> wait() {
        co_await gate_.future();
        ++*resumed_;
        label_.set_text("resumed");  // the view's own member: freed memory once the view is gone
    }
    Completer<void> gate_;
    int* resumed_;
    Gtk::Label label_;
};

// Fire-and-forget work of a view runs in the view's scope even when not spawned.
TEST_F(PageLifetimeTest, AnUnawaitedMemberCoroutineEndsWithItsView) {
    Completer<void> gate;
    int resumed = 0;
    auto* view = new MemberTaskView(root->ref(), gate, &resumed);
    view->startUnawaited();
    delete view;
    gate.complete();
    pumpUntilIdle();
    EXPECT_EQ(resumed, 0);

    auto* kept = Gtk::manage(new MemberTaskView(root->ref(), gate, &resumed));
    kept->startUnawaited();
    pumpUntilIdle();
    EXPECT_EQ(resumed, 1);
    delete kept;
}

const auto loadingForever = futureProvider("loadingForever", [](Ref&) { return Completer<int>().future(); });

class ThrowingFirstListenerView : public ui::View<Gtk::Box> {
public:
    using View::View;
    int later = 0;
    int loadingHeard = 0;

private:
    void onMount() override {
        listen(
            loadingForever,
            [this](const AsyncValue<int>& value) {
                ++loadingHeard;
                (void)value.value();  // throws while loading
            },
            {.fireImmediately = true});
        listen(pageCounter, [this](const int&) { ++later; });
    }
};

TEST_F(PageLifetimeTest, AListenerThrowingOnItsFirstCallIsReportedAndOnMountGoesOn) {
    std::vector<std::string> reported;
    setUncaughtErrorHandler([&](std::exception_ptr e, const std::string&) { reported.push_back(describeException(e)); });
    auto* view = Gtk::manage(new ThrowingFirstListenerView(root->ref(), Gtk::ORIENTATION_VERTICAL));
    EXPECT_NO_THROW(view->mount());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(view->loadingHeard, 1);
    container.read(pageCounter.notifier())->setState(3);
    EXPECT_EQ(view->later, 1);  // the listener after the throwing one was connected
    setUncaughtErrorHandler(nullptr);
    delete view;
}

}  // namespace
