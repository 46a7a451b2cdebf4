// The View base: work outliving the view, hidden subtrees pausing polls,
// scoped values, the error surface, after-frame callbacks, and every way a
// view goes ending what it started.
#include "engine/async/clock.h"
#include "engine/async/task_scope.h"
#include "engine/async/timer.h"
#include "engine/router/page_scope.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/state.h"
#include "engine/ui/error_surface.h"
#include "engine/ui/lifecycle.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/scoped_value.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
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
            get_parent()->remove(*this);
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
    // What the turn of the click saw, after the view's own handler.
    bool leftAtOnce = false;
    bool destroyedInTurn = true;
    testing_support::findByType<Gtk::Button>(*view)->signal_clicked().connect([&] {
        leftAtOnce = holder.get_children().empty();
        destroyedInTurn = destroyed;
    });

    testing_support::click(window, "drop");
    EXPECT_TRUE(handlerFinished);
    EXPECT_TRUE(leftAtOnce);
    EXPECT_FALSE(destroyedInTurn);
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

// --- how a view goes ---

namespace {

const auto probeCounter = stateProvider("probeCounter", [](Ref&) { return 0; });

// What a probe view did, kept outside it so a test reads it after the view is gone.
struct ProbeRecord {
    int heard = 0;
    int resumed = 0;
    int delayed = 0;
    int ticks = 0;
    bool destroyed = false;
    bool endedBeforeMembers = false;
    Completer<void> reply;
};

// Listens, waits on a reply and on a delay, and polls; each touches a member.
class ProbeView : public ui::View<Gtk::Box> {
public:
    ProbeView(Ref ref, ProbeRecord* record) : View(std::move(ref)), record_(record) {
        label_.set_name("probe");
        pack_start(label_);
    }
    ~ProbeView() override {
        record_->destroyed = true;
        record_->endedBeforeMembers = scopes().ended();
    }

private:
    void onMount() override {
        listen(probeCounter, [this](const int& value) {
            label_.set_text(std::to_string(value));
            ++record_->heard;
        });
        spawn(waitForReply());
        spawn(waitForDelay());
        poll_ = every(seconds(1), [this] {
            label_.set_text("tick");
            ++record_->ticks;
        });
    }
    Future<void> waitForReply() {
        co_await record_->reply.future();
        label_.set_text("replied");
        ++record_->resumed;
    }
    Future<void> waitForDelay() {
        co_await delay(seconds(5), signal());
        label_.set_text("delayed");
        ++record_->delayed;
    }

    ProbeRecord* record_;
    Gtk::Label label_;
    Subscription poll_;
};

enum class Way { removed, replaced, pagePopped, dialogClosed, windowClosed, deletedDirectly };

std::string describe(Way way) {
    switch (way) {
    case Way::removed: return "removed";
    case Way::replaced: return "replaced";
    case Way::pagePopped: return "its page popped";
    case Way::dialogClosed: return "its dialog closed";
    case Way::windowClosed: return "its window closed";
    case Way::deletedDirectly: return "deleted directly";
    }
    return "?";
}

class ViewEndTest : public UiTest {
protected:
    ProbeView* makeProbe(Ref ref) { return Gtk::manage(new ProbeView(std::move(ref), &record)); }

    // Everything a live probe would answer to, after the idle turn.
    void pokeAfterIdle() {
        pumpUntilIdle();
        container.read(probeCounter.notifier())->setState(++value);
        if (!record.reply.isCompleted()) record.reply.complete();
        clock->advance(seconds(6));
        pumpUntilIdle();
    }

    ScopedVirtualClock clock;
    ProviderContainer container;
    ListenerScope root{container};
    ProbeRecord record;
    int value = 0;
};

}  // namespace

TEST_F(ViewEndTest, AViewThatGoesAnyWayEndsItsListenerTaskTimerAndPollByTheNextIdleTurn) {
    for (Way way : {Way::removed, Way::replaced, Way::pagePopped, Way::dialogClosed, Way::windowClosed,
                    Way::deletedDirectly}) {
        SCOPED_TRACE(describe(way));
        record = ProbeRecord{};
        const std::size_t viewsBefore = ui::liveViewCount();
        auto window = std::make_unique<Gtk::Window>();
        Gtk::EventBox* slot = nullptr;
        ui::OverlayLayer layer;
        std::shared_ptr<Router> router;
        std::function<void()> go;
        ProbeView* probe = nullptr;

        switch (way) {
        case Way::removed:
        case Way::replaced:
        case Way::windowClosed:
        case Way::deletedDirectly:
            probe = makeProbe(root.ref());
            slot = Gtk::manage(new Gtk::EventBox());
            slot->add(*probe);
            window->add(*slot);
            go = [&, way] {
                if (way == Way::windowClosed) {
                    window.reset();
                } else if (way == Way::deletedDirectly) {
                    delete probe;
                } else {
                    slot->remove();
                    if (way == Way::replaced) slot->add(*Gtk::manage(new Gtk::Label("next")));
                }
            };
            break;
        case Way::pagePopped: {
            RouterConfig config;
            config.routes = {
                Route{.path = "/", .builder = [](const PageContext&) { return Gtk::manage(new Gtk::Label("home")); }},
                Route{.path = "/probe",
                      .builder = [&](const PageContext& page) -> Gtk::Widget* { return probe = makeProbe(page.ref); }}};
            router = std::make_shared<Router>(std::move(config));
            window->add(*Gtk::manage(new RouterView(router, root.ref())));
            unawaited(router->push("/probe"));
            go = [&] { router->pop(); };
            break;
        }
        case Way::dialogClosed: {
            auto* content = Gtk::manage(new Gtk::Label("content"));
            layer.setContent(*content);
            window->add(layer);
            probe = makeProbe(root.ref());
            const auto id = layer.openEntry(*content, *probe, {.name = "probe-entry"}, [] {});
            go = [&layer, id] { layer.closeEntry(id); };
            break;
        }
        }
        if (window) window->show_all();
        pumpUntilIdle();
        ASSERT_NE(probe, nullptr);
        probe->mount();
        container.read(probeCounter.notifier())->setState(++value);
        clock->advance(seconds(1));
        pumpUntilIdle();
        ASSERT_EQ(record.heard, 1);
        ASSERT_EQ(record.ticks, 1);
        const ProbeRecord before = record;

        go();
        pokeAfterIdle();
        EXPECT_TRUE(record.destroyed);
        EXPECT_TRUE(record.endedBeforeMembers);
        EXPECT_EQ(record.heard, before.heard);
        EXPECT_EQ(record.resumed, 0);
        EXPECT_EQ(record.delayed, 0);
        EXPECT_EQ(record.ticks, before.ticks);
        if (window) window.reset();
        pumpUntilIdle();
        EXPECT_EQ(ui::liveViewCount(), viewsBefore);
    }
}

TEST_F(ViewEndTest, AViewMovedWithinTheTurnOrHeldByItsOwnerGoesOn) {
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    Gtk::EventBox first, second;
    column.pack_start(first);
    column.pack_start(second);
    window.add(column);
    auto* probe = makeProbe(root.ref());
    first.add(*probe);
    window.show_all();
    pumpUntilIdle();

    // Moved: out of one parent and into another before the idle turn.
    first.remove();
    second.add(*probe);
    pokeAfterIdle();
    EXPECT_FALSE(record.destroyed);
    EXPECT_EQ(record.heard, 1);
    EXPECT_EQ(record.resumed, 1);
    EXPECT_EQ(record.delayed, 1);

    // Held: its owner keeps a reference while it is out of every window, and puts it back.
    g_object_ref(probe->gobj());
    second.remove();
    pokeAfterIdle();
    EXPECT_FALSE(record.destroyed);
    EXPECT_EQ(record.heard, 2);
    first.add(*probe);
    g_object_unref(probe->gobj());
    pokeAfterIdle();
    EXPECT_EQ(record.heard, 3);
    EXPECT_GT(record.ticks, 0);
}

namespace {

// The rows of a list that a save takes out: the list's listener deletes the
// saved row in the very turn the row's own task records the save.
class UnsavedRowsNotifier : public Notifier<std::vector<std::string>> {
public:
    void saved(const std::string& id) {
        std::vector<std::string> rows = state();
        std::erase(rows, id);
        setState(std::move(rows));
    }

protected:
    std::vector<std::string> build() override { return {"r1", "r2"}; }
};

const auto unsavedRowsProvider = notifierProvider<UnsavedRowsNotifier>("unsavedRowsProvider").autoDispose();

class SavingRow : public ui::View<Gtk::Box> {
public:
    SavingRow(Ref ref, std::string id, Completer<void> reply, std::vector<std::string>* log)
        : View(std::move(ref)), id_(std::move(id)), reply_(std::move(reply)), log_(log) {
        pack_start(status_);
    }
    ~SavingRow() override { log_->push_back(id_ + " destroyed"); }

    Future<void> save() {
        co_await reply_.future();
        read(unsavedRowsProvider.notifier())->saved(id_);  // the list deletes this row in here
        // Still this row's own code, between its awaits: its members are all there.
        status_.set_text("saved");
        log_->push_back(id_ + " " + status_.get_text().raw());
        co_await reply_.future();
        log_->push_back(id_ + " resumed after its delete");
    }
    void start() { spawn(save()); }

private:
    std::string id_;
    Completer<void> reply_;
    std::vector<std::string>* log_;
    Gtk::Label status_{"unsaved"};
};

// The same row with its saving code in a part it holds as a member: deleting
// the row takes the part, whose own task is the one running.
class RowWithSavingPart : public ui::View<Gtk::Box> {
public:
    RowWithSavingPart(Ref ref, std::string id, Completer<void> reply, std::vector<std::string>* log)
        : View(std::move(ref)), id_(id), log_(log), part_(containerRef(), std::move(id), std::move(reply), log) {
        pack_start(part_);
    }
    ~RowWithSavingPart() override { log_->push_back(id_ + " row destroyed"); }
    void start() { part_.start(); }

private:
    std::string id_;
    std::vector<std::string>* log_;
    SavingRow part_;
};

template <typename Row>
class SavingRowList : public ui::View<Gtk::Box> {
public:
    SavingRowList(Ref ref, bool destroyThroughGtk, Completer<void> reply, std::vector<std::string>* log)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), destroyThroughGtk_(destroyThroughGtk), log_(log) {
        for (const char* id : {"r1", "r2"}) {
            auto* row = Gtk::manage(new Row(containerRef(), id, reply, log));
            rows_[id] = row;
            pack_start(*row);
        }
    }
    Row& row(const std::string& id) { return *rows_.at(id); }

private:
    void onMount() override {
        listen(unsavedRowsProvider, [this](const std::vector<std::string>& unsaved) {
            for (auto it = rows_.begin(); it != rows_.end();) {
                if (std::find(unsaved.begin(), unsaved.end(), it->first) != unsaved.end()) {
                    ++it;
                    continue;
                }
                Row* gone = it->second;
                it = rows_.erase(it);
                if (destroyThroughGtk_) {
                    gtk_widget_destroy(GTK_WIDGET(gone->gobj()));
                } else {
                    remove(*gone);
                    delete gone;
                }
                log_->push_back("list dropped a row");
            }
        });
    }

    bool destroyThroughGtk_;
    std::vector<std::string>* log_;
    std::map<std::string, Row*> rows_;
};

// Saves row r1 of a list of Rows, which the list then deletes (or destroys
// through GTK) in the turn of the save; gives what each way logged.
template <typename Row>
void saveTheRowTheListDeletes(const std::vector<std::string>& expected) {
    for (const bool throughGtk : {false, true}) {
        SCOPED_TRACE(throughGtk ? "destroyed through GTK" : "deleted");
        ProviderContainer container;
        ListenerScope root(container);
        std::vector<std::string> log;
        Completer<void> reply;
        const std::size_t viewsBefore = ui::liveViewCount();
        {
            Gtk::Window window;
            auto* list = Gtk::manage(new SavingRowList<Row>(root.ref(), throughGtk, reply, &log));
            window.add(*list);
            window.show_all();
            pumpUntilIdle();
            list->row("r1").start();
            reply.complete();
            pumpUntilIdle();
            EXPECT_EQ(log, expected);
            ASSERT_EQ(list->get_children().size(), 1u);
            EXPECT_EQ(container.read(unsavedRowsProvider), std::vector<std::string>{"r2"});
        }
        pumpUntilIdle();
        EXPECT_EQ(ui::liveViewCount(), viewsBefore);
    }
}

}  // namespace

// Deleted (or destroyed through GTK) by its list from inside its own running
// task, a row's code runs on to its next await on a row that is still whole,
// never past it, and the row goes once that code is back at the loop.
TEST_F(UiTest, ARowDeletedFromInsideItsOwnRunningTaskStaysWholeUntilItsCodeReturns) {
    saveTheRowTheListDeletes<SavingRow>({"list dropped a row", "r1 saved", "r1 destroyed"});
}

// The row goes while the task of a view inside it runs: that code, too, runs
// on to its next await on a part that is still whole, and never past it.
TEST_F(UiTest, ARowDeletedWhileATaskOfAViewInsideItRunsStaysWholeUntilThatCodeReturns) {
    saveTheRowTheListDeletes<RowWithSavingPart>({"list dropped a row", "r1 saved", "r1 row destroyed", "r1 destroyed"});
}

namespace {

// A row whose save, once answered, runs what its holder does with it.
class RowThatSaves : public ui::View<Gtk::Box> {
public:
    RowThatSaves(Ref ref, Completer<void> reply, std::function<void()> onSaved, std::vector<std::string>* log)
        : View(std::move(ref)), reply_(std::move(reply)), onSaved_(std::move(onSaved)), log_(log) {
        pack_start(status_);
    }
    ~RowThatSaves() override { log_->push_back("row destroyed"); }

    Future<void> save() {
        co_await reply_.future();
        onSaved_();
        status_.set_text("saved");
        log_->push_back("row " + status_.get_text().raw());
        co_await reply_.future();
        log_->push_back("row resumed after its delete");
    }

private:
    Completer<void> reply_;
    std::function<void()> onSaved_;
    std::vector<std::string>* log_;
    Gtk::Label status_{"unsaved"};
};

}  // namespace

// The save takes its page off the stack (its scopes end in that turn) and the
// page's holder deletes it in the same turn: the row's code, still running,
// finds it whole.
TEST_F(UiTest, APageWhoseScopesEndedAndIsDeletedWhileItsRowsCodeRunsStaysWholeUntilThatCodeReturns) {
    ProviderContainer container;
    ListenerScope root(container);
    std::vector<std::string> log;
    Completer<void> reply;
    const std::size_t viewsBefore = ui::liveViewCount();
    {
        Gtk::Window window;
        Gtk::Box holder;
        window.add(holder);
        auto* page = Gtk::manage(new ui::View<Gtk::Box>(root.ref(), Gtk::ORIENTATION_VERTICAL));
        auto* row = Gtk::manage(new RowThatSaves(root.ref(), reply, [&] {
            endPageScopes(*page);
            delete page;
        }, &log));
        page->pack_start(*row);
        holder.pack_start(*page);
        window.show_all();
        pumpUntilIdle();
        unawaited(row->save());
        reply.complete();
        pumpUntilIdle();
        EXPECT_EQ(log, (std::vector<std::string>{"row saved", "row destroyed"}));
        EXPECT_TRUE(holder.get_children().empty());
    }
    pumpUntilIdle();
    EXPECT_EQ(ui::liveViewCount(), viewsBefore);
}

namespace {

class PlainRow : public ui::View<Gtk::Box> {
public:
    PlainRow(Ref ref, bool* destroyed) : View(std::move(ref)), destroyed_(destroyed) {}
    ~PlainRow() override { *destroyed_ = true; }

private:
    bool* destroyed_;
};

// Its task destroys a view beside it, not inside it.
class SiblingDropper : public ui::View<Gtk::Box> {
public:
    SiblingDropper(Ref ref, Completer<void> reply, Gtk::Widget* sibling)
        : View(std::move(ref)), reply_(std::move(reply)), sibling_(sibling) {}
    void start() { spawn(drop()); }

private:
    Future<void> drop() {
        co_await reply_.future();
        gtk_widget_destroy(sibling_->gobj());
    }
    Completer<void> reply_;
    Gtk::Widget* sibling_;
};

}  // namespace

// A view freed in the turn it is destroyed, while an unrelated view's task runs,
// goes quietly: its wrapper has no object by then.
TEST_F(UiTest, AViewDestroyedBesideARunningTaskGoesWithoutAWarning) {
    ProviderContainer container;
    ListenerScope root(container);
    int criticals = 0;
    const guint handler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); }, &criticals);
    bool destroyed = false;
    Completer<void> reply;
    {
        Gtk::Window window;
        Gtk::Box box;
        auto* row = Gtk::manage(new PlainRow(root.ref(), &destroyed));
        auto* dropper = Gtk::manage(new SiblingDropper(root.ref(), reply, row));
        box.pack_start(*dropper);
        box.pack_start(*row);
        window.add(box);
        window.show_all();
        pumpUntilIdle();
        dropper->start();
        reply.complete();
        pumpUntilIdle();
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(box.get_children().size(), 1u);
    }
    pumpUntilIdle();
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(criticals, 0);
}
