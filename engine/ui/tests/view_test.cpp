// The View base: work outliving the view, hidden subtrees pausing polls,
// scoped values, the error surface, after-frame callbacks.
#include "engine/async/clock.h"
#include "engine/async/task_scope.h"
#include "engine/state/state.h"
#include "engine/ui/error_surface.h"
#include "engine/ui/lifecycle.h"
#include "engine/ui/scoped_value.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <optional>
#include <string>
#include <vector>

using namespace engine;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

namespace {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    }
};

// The state holder: a save it starts runs to the end in its own scope.
class DraftNotifier : public Notifier<std::string> {
public:
    Completer<std::string> reply;
    int saves = 0;
    std::string* stateAfterSave = nullptr;
    Future<void> save() {
        ++saves;
        auto self = shared_from_this();
        auto answer = co_await reply.future();
        if (!mounted()) co_return;
        setState(answer);
        if (stateAfterSave) *stateAfterSave = state();
    }

protected:
    std::string build() override { return "draft"; }
};

const auto draftProvider = notifierProvider<DraftNotifier>("draftProvider").autoDispose();

class DraftView : public ui::View<Gtk::Box> {
public:
    DraftView(Ref ref, std::vector<std::string>* log) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), log_(log) {
        save_.set_name("save");
        status_.set_name("status");
        pack_start(save_);
        pack_start(status_);
    }

private:
    void onMount() override {
        listen(draftProvider, [this](const std::string& text) { status_.set_text(text); }, {.fireImmediately = true});
        save_.signal_clicked().connect([this] { spawn(saveClicked()); });
    }
    Future<void> saveClicked() {
        auto notifier = read(draftProvider.notifier());
        auto saving = notifier->save();
        notifier->runToCompletion(saving);
        co_await saving;
        log_->push_back("view resumed");
        status_.set_text("Saved");
    }

    std::vector<std::string>* log_;
    Gtk::Button save_{"Save"};
    Gtk::Label status_;
};

class PollingView : public ui::View<Gtk::Box> {
public:
    explicit PollingView(int* ticks) : View(Ref()), ticks_(ticks) {}

private:
    void onMount() override { poll_ = every(seconds(1), [this] { ++*ticks_; }); }
    int* ticks_;
    Subscription poll_;
};

// A view whose own button drops it, as a row rebuilt from its own click is.
class SelfDroppingView : public ui::View<Gtk::Box> {
public:
    SelfDroppingView(int* ticks, bool* handlerFinished) : View(Ref()), ticks_(ticks) {
        drop_.set_name("drop");
        pack_start(drop_);
        drop_.signal_clicked().connect([this, handlerFinished] {
            ui::destroyOnIdle(*this);
            drop_.set_label("dropped");  // the handler goes on with its own widget
            *handlerFinished = true;
        });
    }

private:
    void onMount() override { poll_ = every(seconds(1), [this] { ++*ticks_; }); }
    int* ticks_;
    Gtk::Button drop_{"Drop"};
    Subscription poll_;
};

}  // namespace

TEST_F(UiTest, ASaveStartedFromAViewFinishesInItsHolderAfterTheViewIsGone) {
    ProviderContainer container;
    ListenerScope root(container);
    std::vector<std::string> log;
    Gtk::Window window;
    auto* view = Gtk::manage(new DraftView(root.ref(), &log));
    window.add(*view);
    window.show_all();
    pumpUntilIdle();
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(findByName(window, "status"))->get_text(), "draft");
    auto notifier = container.read(draftProvider.notifier());
    std::string saved;
    notifier->stateAfterSave = &saved;

    testing_support::click(window, "save");
    EXPECT_EQ(notifier->saves, 1);
    window.remove();
    delete view;  // the screen closes while the save waits
    pumpUntilIdle();
    EXPECT_TRUE(container.exists(draftProvider));  // the running save keeps its holder

    notifier->reply.complete("saved on the server");
    pumpUntilIdle();
    EXPECT_EQ(saved, "saved on the server");
    EXPECT_TRUE(log.empty());  // no code of the view ran
    EXPECT_FALSE(container.exists(draftProvider));  // and then it lets go
}

TEST_F(UiTest, AHiddenTabsPollWaitsUntilTheTabIsShown) {
    ScopedVirtualClock clock;
    int ticks = 0;
    Gtk::Window window;
    Gtk::Stack tabs;
    auto* first = Gtk::manage(new Gtk::Label("first"));
    auto* polling = Gtk::manage(new PollingView(&ticks));
    tabs.add(*first, "first");
    tabs.add(*polling, "polling");
    window.add(tabs);
    window.show_all();
    tabs.set_visible_child("first");
    polling->mount();
    pumpUntilIdle();
    clock->advance(seconds(5));
    EXPECT_EQ(ticks, 0);
    tabs.set_visible_child("polling");
    pumpUntilIdle();
    clock->advance(seconds(3));
    EXPECT_EQ(ticks, 3);
    tabs.set_visible_child("first");
    pumpUntilIdle();
    clock->advance(seconds(3));
    EXPECT_EQ(ticks, 3);
}

TEST_F(UiTest, ScopedValuesAreFoundFromInsideTheirSubtreeAndTellTheirChanges) {
    static const ui::ScopeKey<std::string> currencyKey("currency");
    Gtk::Box outer, inner;
    Gtk::Label label;
    outer.add(inner);
    inner.add(label);
    EXPECT_EQ(ui::lookupScoped(label, currencyKey), nullptr);
    ui::provideScoped(outer, currencyKey, std::string("GBP"));
    ASSERT_NE(ui::lookupScoped(label, currencyKey), nullptr);
    EXPECT_EQ(*ui::lookupScoped(label, currencyKey), "GBP");
    std::vector<std::string> seen;
    auto sub = ui::listenScoped<std::string>(label, currencyKey, [&](const std::string& v) { seen.push_back(v); });
    ui::provideScoped(outer, currencyKey, std::string("EUR"));
    ui::provideScoped(inner, currencyKey, std::string("USD"));  // nearer provider wins for lookups
    EXPECT_EQ(*ui::lookupScoped(label, currencyKey), "USD");
    EXPECT_EQ(*ui::lookupScoped(outer, currencyKey), "EUR");
    EXPECT_EQ(seen, std::vector<std::string>{"EUR"});
    // Provided only when it differs from the widget's own value.
    EXPECT_FALSE(ui::provideScopedIfChanged(outer, currencyKey, std::string("EUR")));
    EXPECT_TRUE(ui::provideScopedIfChanged(outer, currencyKey, std::string("CHF")));
    EXPECT_EQ(seen, (std::vector<std::string>{"EUR", "CHF"}));
    // An equal value further up is not the widget's own.
    EXPECT_TRUE(ui::provideScopedIfChanged(label, currencyKey, std::string("USD")));
    EXPECT_FALSE(ui::provideScopedIfChanged(label, currencyKey, std::string("USD")));
}

TEST_F(UiTest, AViewWhoseConstructionThrowsShowsTheErrorPanelAndTheWindowStillWorks) {
    std::vector<std::string> reported;
    setUncaughtErrorHandler([&](std::exception_ptr e, const std::string&) { reported.push_back(describeException(e)); });
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    int clicks = 0;
    Gtk::Button other("Other");
    other.set_name("other");
    other.signal_clicked().connect([&] { ++clicks; });
    box.pack_start(other);
    box.pack_start(*ui::buildOrErrorPanel([]() -> Gtk::Widget* { throw std::runtime_error("no records table"); },
                                          "Records"));
    window.add(box);
    window.show_all();
    pumpUntilIdle();
    setUncaughtErrorHandler(nullptr);
    auto* message = dynamic_cast<Gtk::Label*>(findByName(window, "error-panel-message"));
    ASSERT_NE(message, nullptr);
    EXPECT_NE(std::string(message->get_text()).find("no records table"), std::string::npos);
    EXPECT_EQ(reported.size(), 1u);
    testing_support::click(window, "other");
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, AfterFrameRunsOnceTheWidgetWasDrawn) {
    Gtk::Window window;
    auto* view = Gtk::manage(new ui::View<Gtk::Box>(Ref()));
    window.add(*view);
    int calls = 0;
    auto sub = view->scopes().afterFrame([&] { ++calls; });
    window.show_all();
    EXPECT_TRUE(testing_support::pumpUntil([&] { return calls == 1; }));
    pumpUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST_F(UiTest, AfterFrameFindsWhatWasPutInPlaceBeforeTheFrameOnScreen) {
    Gtk::Window window;
    auto* view = Gtk::manage(new ui::View<Gtk::Box>(Ref()));
    window.add(*view);
    window.show_all();
    pumpUntilIdle();
    // Put in place outside a frame, as a page built on a loop turn is.
    auto* welcome = Gtk::manage(new Gtk::Label("Welcome"));
    bool drawn = false;
    welcome->signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
    }, false);
    view->pack_start(*welcome);
    welcome->show();
    std::optional<bool> drawnWhenCalled;
    auto sub = view->scopes().afterFrame([&] { drawnWhenCalled = drawn; });
    ASSERT_TRUE(testing_support::pumpUntil([&] { return drawnWhenCalled.has_value(); }));
    EXPECT_TRUE(*drawnWhenCalled) << "called before the frame that draws the label was painted";

    // Cancelled before its frame: never called.
    int calls = 0;
    view->scopes().afterFrame([&] { ++calls; }).cancel();
    welcome->queue_draw();
    pumpUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST_F(UiTest, TheLifecycleFollowsTheWindow) {
    auto& lifecycle = ui::appLifecycle();
    std::vector<std::string> states;
    auto sub = lifecycle.addListener([&] { states.push_back(ui::toString(lifecycle.state())); });
    {
        Gtk::Window window;
        lifecycle.attach(window);
        window.show();
        pumpUntilIdle();
        EXPECT_NE(lifecycle.state(), ui::AppLifecycleState::detached);
        window.hide();
        EXPECT_EQ(lifecycle.state(), ui::AppLifecycleState::detached);
    }
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.back(), "detached");
}

TEST_F(UiTest, AViewDroppedFromItsOwnHandlerLeavesAtOnceAndIsDestroyedOnTheIdleTurn) {
    ScopedVirtualClock clock;
    int ticks = 0;
    bool handlerFinished = false;
    Gtk::Window window;
    Gtk::Box holder;
    auto* view = Gtk::manage(new SelfDroppingView(&ticks, &handlerFinished));
    holder.pack_start(*view);
    window.add(holder);
    window.show_all();
    view->mount();
    pumpUntilIdle();
    bool destroyed = false;
    auto gone = ui::onWidgetDestroy(*view, [&] { destroyed = true; });

    testing_support::click(window, "drop");
    EXPECT_TRUE(handlerFinished);
    EXPECT_TRUE(holder.get_children().empty());
    EXPECT_FALSE(destroyed);
    pumpUntilIdle();
    EXPECT_TRUE(destroyed);
    clock->advance(seconds(3));
    EXPECT_EQ(ticks, 0);  // its timer went with it

    // Destroyed some other way before the idle turn: the turn finds nothing left to do.
    auto* label = Gtk::manage(new Gtk::Label("gone early"));
    holder.pack_start(*label);
    ui::destroyOnIdle(*label);
    delete label;
    pumpUntilIdle();
    EXPECT_TRUE(holder.get_children().empty());
}
