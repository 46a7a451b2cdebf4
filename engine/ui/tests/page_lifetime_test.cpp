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
    std::shared_ptr<int> toastActions = std::make_shared<int>(0);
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
                                        [](std::shared_ptr<int> actions) { ++*actions; }, log_.toastActions);
    }
    void askOnly() { spawn(askDialog()); }
    const Gtk::Label& status() const { return status_; }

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
        status_.set_text("removed");  // the page's own member
        co_await log_.reply.future();
        ++log_.resumed;
    }

    PageLog& log_;
    Gtk::Box inner_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button button_{"open"};
    Gtk::Label status_;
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
    EXPECT_EQ(*log.toastActions, 0);
    EXPECT_EQ(findByName(window, "probe-page"), nullptr);
}

// The user chose Remove and Back came in the same turn: the page's task acts on
// the answer it was given (and goes at its next await) instead of losing it
// unsaid; a dialog the page's leaving closed gives nothing to act on.
TEST_F(PageLifetimeTest, AnAnswerTheUserGaveIsActedOnWhenThePageLeavesInTheSameTurn) {
    auto* page = pushProbe();
    ASSERT_NE(page, nullptr);
    page->askOnly();
    pumpUntilIdle();
    ASSERT_EQ(overlay.openDialogs(), 1u);
    // The click and Back in one turn: nothing runs between them.
    auto* remove = dynamic_cast<Gtk::Button*>(findByName(window, "probe-remove"));
    ASSERT_NE(remove, nullptr);
    remove->clicked();
    ASSERT_TRUE(popSelf(*findByName(window, "probe-button")));
    pumpUntilIdle();
    ASSERT_TRUE(log.dialogAnswer.has_value());
    EXPECT_EQ(*log.dialogAnswer, std::optional<int>(1));
    log.reply.complete();
    pumpUntilIdle();
    EXPECT_EQ(log.resumed, 0) << "no further than its next await";
    EXPECT_EQ(findByName(window, "probe-page"), nullptr);

    log.dialogAnswer.reset();
    log.reply = {};
    page = pushProbe();
    page->askOnly();
    pumpUntilIdle();
    ASSERT_TRUE(popSelf(*findByName(window, "probe-button")));
    pumpUntilIdle();
    EXPECT_FALSE(log.dialogAnswer.has_value()) << "closed unanswered with its page";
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
    auto ran = std::make_shared<int>(0);
    const auto count = [](std::shared_ptr<int> runs) { ++*runs; };
    auto* owner = Gtk::manage(new Gtk::Button("owner"));
    toasts.show(*owner, {.text = "Removed", .duration = std::nullopt, .actionLabel = "Undo"}, count, ran);
    auto* action = dynamic_cast<Gtk::Button*>(findByName(window, "toast-action"));
    ASSERT_NE(action, nullptr);
    delete owner;
    EXPECT_EQ(toasts.visibleCount(), 0u);
    action->clicked();
    pumpUntilIdle();
    EXPECT_EQ(*ran, 0);

    auto* kept = Gtk::manage(new Gtk::Button("kept"));
    toasts.show(*kept, {.text = "Removed", .duration = std::nullopt, .actionLabel = "Undo"}, count, ran);
    testing_support::click(window, "toast-action");
    pumpUntilIdle();
    EXPECT_EQ(*ran, 1);
    delete kept;
}

// An owner that outlives the page (here the layer itself): the action runs
// after the page went, with the container's Ref and the id it was given.
TEST_F(PageLifetimeTest, AToastActionOutlivingItsPageActsThroughTheRefItKept) {
    auto* page = pushProbe();
    ASSERT_NE(page, nullptr);
    toasts.show(toasts, {.text = "Removed", .duration = std::nullopt, .actionLabel = "Undo"},
                [](const Ref& ref, int restored) { ref.read(pageCounter.notifier())->setState(restored); },
                root->ref(), 42);
    ASSERT_TRUE(popSelf(*findByName(window, "probe-button")));
    pumpUntilIdle();
    EXPECT_EQ(findByName(window, "probe-page"), nullptr);
    testing_support::click(window, "toast-action");
    pumpUntilIdle();
    EXPECT_EQ(container.read(pageCounter), 42);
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

using Notes = std::vector<std::string>;
const auto userNotes = stateProvider<Notes>("userNotes", [](Ref&) { return Notes{}; }).userScoped();

// A screen's work in the forms an author writes it; what it saw, and the
// requests it started, are kept outside it so a test may look after it went.
struct WorkLog {
    std::vector<std::string> resumedWith;
    AbortSignal request;
};

class WorkView : public ui::View<Gtk::Box> {
public:
    WorkView(Ref ref, WorkLog& log) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), log_(log) {}

    // Awaits the reply, then adds it to the signed-in user's notes.
    void noteWhenReplied(Future<std::string> reply) { spawn(addNote(std::move(reply))); }
    // A save meant to outlive the screen, written as a member coroutine.
    void saveOutliving(Future<std::string> reply) { spawn(saveThroughOutliving(std::move(reply))); }
    // A lambda with captures, already called (with a parameter or without), and the same lambda handed over uncalled.
    void spawnCalledLambda(Future<std::string> reply) {
        spawn([this, reply]() -> Future<void> { log_.resumedWith.push_back(co_await reply); }());
    }
    void spawnCalledLambdaWithParameter(Future<std::string> reply) {
        spawn([this](Future<std::string> r) -> Future<void> { log_.resumedWith.push_back(co_await r); }(reply));
    }
    // Nothing captured, nothing to lose: a coroutine without parameters is the view's work as any other.
    void spawnCalledCapturelessLambda(Future<std::string> reply) {
        static Future<std::string> pending;
        pending = std::move(reply);
        spawn([]() -> Future<void> { co_await std::exchange(pending, {}); }());
    }
    void spawnLambda(Future<std::string> reply) {
        spawn([this, reply]() -> Future<void> { log_.resumedWith.push_back(co_await reply); });
    }
    // A request started by the view's own work, with no signal of its own:
    // from a spawned coroutine, a spawned lambda, or an unawaited member coroutine.
    void startRequest(int form, Future<std::string> reply) {
        if (form == 0) {
            spawn([](WorkView* self, Future<std::string> reply) -> Future<void> {
                self->log_.request = taskSignal();
                co_await reply;
            }(this, std::move(reply)));
        } else if (form == 1) {
            spawn([this, reply]() -> Future<void> {
                log_.request = taskSignal();
                co_await reply;
            });
        } else {
            unawaited(request(std::move(reply)));
        }
    }

private:
    Future<void> addNote(Future<std::string> reply) {
        std::string note = co_await reply;
        read(userNotes.notifier())->update([&](const Notes& all) {
            Notes more = all;
            more.push_back(note);
            return more;
        });
        log_.resumedWith.push_back(note);
    }
    Future<void> request(Future<std::string> reply) {
        log_.request = taskSignal();
        co_await reply;
    }
    Future<void> write(Future<std::string> reply) {
        log_.resumedWith.push_back(co_await reply);
    }
    Future<void> saveThroughOutliving(Future<std::string> reply) { co_await outlivingTheCaller(write(std::move(reply))); }

    WorkLog& log_;
};

class ViewWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        setUncaughtErrorHandler([this](std::exception_ptr e, const std::string&) { reported.push_back(describeException(e)); });
        root.emplace(container);
        view = Gtk::manage(new WorkView(root->ref(), log));
        view->mount();
    }
    void TearDown() override {
        delete view;
        pumpUntilIdle();
        setUncaughtErrorHandler(nullptr);
    }

    ProviderContainer container;
    std::optional<ListenerScope> root;
    WorkLog log;
    std::vector<std::string> reported;
    WorkView* view = nullptr;
};

// A view waits for a reply and then adds it to the signed-in user's notes;
// Ann signs out and Bob signs in meanwhile: Bob's holder is not given Ann's note.
TEST_F(ViewWorkTest, AReplyForTheUserWhoSignedOutMeanwhileReachesNobodysHolder) {
    container.setUserScope("ann");
    Completer<std::string> reply;
    view->noteWhenReplied(reply.future());
    pumpUntilIdle();
    container.setUserScope("bob");
    reply.complete("ann's note");
    pumpUntilIdle();
    EXPECT_EQ(container.read(userNotes), Notes{});
    EXPECT_TRUE(log.resumedWith.empty());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("SignedOutError"), std::string::npos) << reported[0];

    Completer<std::string> bobs;
    view->noteWhenReplied(bobs.future());
    bobs.complete("bob's note");
    pumpUntilIdle();
    EXPECT_EQ(container.read(userNotes), Notes{"bob's note"});
}

// A view's own member coroutine ends with the view: handed to
// outlivingTheCaller, it is refused at once, so the lost save is never silent.
TEST_F(ViewWorkTest, AViewsMemberCoroutineIsRefusedByOutlivingTheCaller) {
    Completer<std::string> reply;
    view->saveOutliving(reply.future());
    pumpUntilIdle();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("outlivingTheCaller was given a member coroutine of a view"), std::string::npos)
        << reported[0];
}

// A called lambda's captures are gone after the statement: spawn refuses it
// and ends it before it resumes; handed over uncalled, the view keeps it.
TEST_F(ViewWorkTest, ALambdaCoroutineWithCapturesIsRefusedCalledAndKeptUncalled) {
    Completer<std::string> reply;
    EXPECT_THROW(view->spawnCalledLambda(reply.future()), std::logic_error);
    EXPECT_THROW(view->spawnCalledLambdaWithParameter(reply.future()), std::logic_error);
    view->spawnLambda(reply.future());
    Completer<std::string> other;
    EXPECT_NO_THROW(view->spawnCalledCapturelessLambda(other.future()));
    reply.complete("saved");
    other.complete("other");
    pumpUntilIdle();
    EXPECT_EQ(log.resumedWith, std::vector<std::string>{"saved"}) << "once: the uncalled one";
    EXPECT_TRUE(reported.empty());
}

// The view's work passes the view's end on to the requests it started with
// no signal of their own: they end with it.
TEST_F(ViewWorkTest, ARequestTheViewsWorkStartedEndsWithTheView) {
    for (const auto& [form, name] : {std::pair{0, "spawned coroutine"}, {1, "spawned lambda"}, {2, "unawaited member"}}) {
        SCOPED_TRACE(name);
        if (!view) {
            view = Gtk::manage(new WorkView(root->ref(), log));
            view->mount();
        }
        log.request = {};
        Completer<std::string> reply;
        view->startRequest(form, reply.future());
        ASSERT_TRUE(log.request.canAbort());
        EXPECT_FALSE(log.request.aborted());
        delete std::exchange(view, nullptr);
        EXPECT_TRUE(log.request.aborted());
        reply.complete("late");
        pumpUntilIdle();
        EXPECT_TRUE(log.resumedWith.empty());
    }
}

}  // namespace
