// A page of 50 simple cards in the entity-list collection's grid, re-laid out
// across the 700 px boundary (its gap and column rule change there), against
// the same 50 widgets in a plain Gtk::Grid laid out at the same widths in the
// same run. Goal: the collection within 2x of the plain grid.
//
// The list body over 10,000 records in grid mode at 1,440 px, two labels a
// card: a page change, and the records replaced by 9,000 (back to page 1),
// each the whole update until laid out again, within 1.5x of building the
// same 24 cards into a plain Gtk::Grid and laying that out, and under 16 ms.
// The body's first frame with 24 entity cards at 1,440 px: under 100 ms.
//
// One page of 24 entity cards built, laid out and drawn off screen in each
// shape (rich tiles in the grid at 1,440 px, stacked cards at 600 px, list
// rows at 1,200 px): under 50 ms and within 3x of the same texts in plain
// labels in a box. 60 dashboard assessment cards in the grid at 1,280 px,
// built and laid out: under 50 ms, with the widgets per card beside it.
//
// The toolbar (scope tabs, two filters, the toggle, one action) re-laid out
// across its 700 px boundary, and handed new filter values: each under 4 ms
// and within 2x of the same widgets in a plain Gtk::Box in the same run.
//   xvfb-run -a build/bench/entity_list_bench

#include "app/screens/assessments/widgets/assessment_card.h"
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/entity_list/entity_list_rules.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/entity_list/entity_card.h"
#include "vondi_common/widgets/entity_list/entity_card_dates.h"
#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both grid benchmarks build this many cards, so their ratio compares equal work. In the plain
// grid's two columns, 50 cards make 25 rows.
constexpr int kCards = 50;

// Runs the main loop only while something is ready. The false argument keeps an iteration from
// blocking, so a timeout that is not yet due is not waited for. Work that an idle handler queues
// is run too, before this returns.
void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Allocates the window directly instead of waiting for the main loop to do it, so the layout cost
// falls at this call. The size request goes first, so that a resize handled later by the main loop
// asks for the same size.
void layOut(Gtk::Window& window, int width, int height) {
    window.set_size_request(width, height);
    Gtk::Allocation allocation(0, 0, width, height);
    window.size_allocate(allocation);
}

// Alternates the window between 699 and 700 px; beforeLayout(narrow) runs first.
void acrossTheBoundary(benchmark::State& state, Gtk::Window& window, const std::function<void(bool)>& beforeLayout) {
    // Hidden widgets take no part in layout, so everything is shown before the first allocation.
    window.show_all();
    // Starting on the wide side makes the first timed turn, which goes to 699, a real crossing.
    // The widths then run 699, 700, 699 and so on.
    layOut(window, 700, 4000);
    settle();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        // This runs on the clock, so property changes made by the callback count towards the
        // figure, as the collection's own reaction to its width does.
        beforeLayout(narrow);
        // The allocation tells the grid; its cards move on the idle turn, then it lays out again.
        layOut(window, narrow ? 699 : 700, 4000);
        settle();
        layOut(window, narrow ? 699 : 700, 4000);
    }
}

// The card is managed, so the container it is added to owns it. Both grid benchmarks take their
// cards from here, which keeps the card's own cost equal on the two sides.
Gtk::Widget* simpleCard(int index) {
    return Gtk::manage(new vondi::EntityCard({.listKey = "bench_list",
                                              .gridKey = "bench_grid",
                                              .title = "Record " + std::to_string(index),
                                              .layout = vondi::EntityCardLayout::grid}));
}

void BM_CollectionGridAcross700(benchmark::State& state) {
    // The yardstick is named by a string that has to match the other benchmark's registered name.
    // Rename the two together.
    quillory::bench::goalWithin(state, "BM_PlainGridAcross700", 2);
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    std::vector<int> items(kCards);
    for (int i = 0; i < kCards; ++i) items[i] = i;
    // The builder ignores the layout it is offered and returns a grid card, as the plain grid's
    // cards are.
    auto* collection = vondi::EntityCollection::of(
        items, vondi::EntityViewMode::grid, [](int i, vondi::EntityCardLayout) { return simpleCard(i); }, 1, 1, nullptr);
    window.add(*collection);
    acrossTheBoundary(state, window, [](bool) {});
}
// Process CPU time counts the work of all threads in the process, and real time decides how many
// iterations are run. The benchmarks here share these settings, so their figures can be divided by
// one another.
BENCHMARK(BM_CollectionGridAcross700)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PlainGridAcross700(benchmark::State& state) {
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_column_homogeneous(true);
    // Cards fill two columns row by row: card 49 lands in column 1 of row 24.
    for (int i = 0; i < kCards; ++i) grid->attach(*simpleCard(i), i % 2, i / 2);
    window.add(*grid);
    // The plain grid has no width rule of its own, so the gap is set by hand: 10 px when narrow
    // and 16 px otherwise. Changing it on each crossing makes the grid measure and place its
    // children again. The captured pointer stays valid because the window that holds the grid
    // outlives the call.
    acrossTheBoundary(state, window, [grid](bool narrow) {
        grid->set_column_spacing(narrow ? 10 : 16);
        grid->set_row_spacing(narrow ? 10 : 16);
    });
}
BENCHMARK(BM_PlainGridAcross700)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The list body and its plain yardstick are both laid out at this width. Both goals expressed as a
// ratio depend on that.
constexpr int kWide = 1440;

// A card of two labels, as a simple list's.
Gtk::Widget* twoLabelCard(int record) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    card->pack_start(*Gtk::make_managed<Gtk::Label>("Record " + std::to_string(record)), false, false);
    card->pack_start(*Gtk::make_managed<Gtk::Label>("Line " + std::to_string(record % 97)), false, false);
    return card;
}

// Gives 0 up to count - 1, so numbered(3) is 0, 1, 2 and a count of zero gives an empty list. The
// numbers serve as the records themselves.
std::vector<int> numbered(int count) {
    std::vector<int> out(count);
    for (int i = 0; i < count; ++i) out[i] = i;
    return out;
}

// Laid out at width, then once more after the idle turn's work (a grid
// re-arranged for its width, children let go).
void relayout(Gtk::Window& window, int width) {
    layOut(window, width, 4000);
    settle();
    layOut(window, width, 4000);
    // Work queued by the second layout is finished here, so it is charged to the turn that caused
    // it and does not leak into the next.
    settle();
}

// Searches depth first, testing a widget before its children, and returns the first match or
// nullptr. Names are compared by content. Only children that a container reports through
// get_children() are reached.
Gtk::Widget* findNamed(Gtk::Widget& root, const char* name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = findNamed(*child, name)) return found;
        }
    }
    return nullptr;
}

// Member order matters, because members are destroyed in reverse. The window goes first and takes
// the managed view with it, while the scope that the view was given still exists; the scope then
// goes before the container it was made from. The view pointer is only a way in and does not own
// anything.
struct ListBody {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::OffscreenWindow window;
    vondi::EntityListView<int>* view = nullptr;

    ListBody(vondi::EntityListView<int>::Items items,
             std::function<Gtk::Widget*(int, vondi::EntityCardLayout)> card) {
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        // The window is up at its width before the list comes, as when a screen opens.
        window.show_all();
        layOut(window, kWide, 4000);
        vondi::EntityListViewOptions options;
        options.viewModeKey = "bench_list";
        options.noun = "records";
        // The view's builder also passes a parent widget, which these cards have no use for, so
        // the wrapper drops it. It holds its own copy of card, which therefore outlives the
        // constructor's argument.
        view = Gtk::manage(new vondi::EntityListView<int>(
            scope.ref(), std::move(options), std::move(items),
            [card](Gtk::Widget&, const int& record, vondi::EntityCardLayout layout) { return card(record, layout); }));
        window.add(*view);
        // The window's show_all() ran before the view existed, so the view has to be shown
        // separately.
        view->show_all();
    }
};

void BM_ListBodyPageChange(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_PlainGrid24Cards", 1.5);
    quillory::bench::goalMs(state, 16);
    ListBody body(vondi::EntityListView<int>::Items::data(numbered(10000)),
                  [](int record, vondi::EntityCardLayout) { return twoLabelCard(record); });
    // Two untimed rounds let the list reach its final arrangement, so that the first timed turn
    // measures a page change and not the opening of the list.
    relayout(body.window, kWide);
    relayout(body.window, kWide);
    // The yardstick is a grid of cards, so a list in another mode would give a ratio between
    // unlike things. The run is marked as failed before the timing loop starts. The collection
    // pointer is tested first because it may be null.
    if (!body.view->collection() || body.view->collection()->mode() != vondi::EntityViewMode::grid) {
        state.SkipWithError("the list is not in grid mode");
        return;
    }
    // Going forward and back in turn keeps the list between its first two pages, so it does not
    // run out of pages however many iterations are asked for.
    bool forward = true;
    for (auto _ : state) {
        // The arrow is looked up on each turn instead of being kept, so no pointer is held across
        // an update that may rebuild the pagination. The search is part of the timed work.
        auto* arrow = dynamic_cast<Gtk::Button*>(
            findNamed(*body.view, forward ? "entity_pagination_next" : "entity_pagination_previous"));
        // clicked() emits the button's signal at once, with no input event needed. The handlers
        // run before it returns, and relayout() then finishes whatever they queued.
        arrow->clicked();
        forward = !forward;
        relayout(body.window, kWide);
    }
}
BENCHMARK(BM_ListBodyPageChange)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ListBodyItemsReplaced(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_PlainGrid24Cards", 1.5);
    quillory::bench::goalMs(state, 16);
    // Both record sets are made once, before the loop, so filling the vectors is not part of the
    // figure.
    const auto tenThousand = vondi::EntityListView<int>::Items::data(numbered(10000));
    const auto nineThousand = vondi::EntityListView<int>::Items::data(numbered(9000));
    ListBody body(tenThousand, [](int record, vondi::EntityCardLayout) { return twoLabelCard(record); });
    relayout(body.window, kWide);
    relayout(body.window, kWide);
    // The body starts with 10,000 records, so the first replacement is the 9,000 set. Alternating
    // from there means that each turn hands over a set of a different length from the one shown.
    bool nine = true;
    for (auto _ : state) {
        body.view->setItems(nine ? nineThousand : tenThousand);
        nine = !nine;
        relayout(body.window, kWide);
    }
}
BENCHMARK(BM_ListBodyItemsReplaced)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The yardstick: the same 24 two-label cards built into a new plain grid of
// the columns the list takes at this width, in place of the last one.
void BM_PlainGrid24Cards(benchmark::State& state) {
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* slot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window.add(*slot);
    window.show_all();
    relayout(window, kWide);
    // The gap and column count come from the library's own rule for this width, so the yardstick
    // follows if that rule changes.
    const auto metrics = vondi::entityGridMetrics(kWide);
    Gtk::Grid* grid = nullptr;
    int first = 0;
    for (auto _ : state) {
        // A managed widget taken out of its container with remove() is not destroyed by gtkmm, so
        // it is deleted by hand. The comma keeps both steps under the if, which skips them on the
        // first turn. This teardown is timed, because replacing the old page is part of the update
        // being compared.
        if (grid) slot->remove(*grid), delete grid;
        grid = Gtk::manage(new Gtk::Grid());
        grid->set_column_homogeneous(true);
        grid->set_column_spacing(metrics.gap);
        grid->set_row_spacing(metrics.gap);
        // Cards go in row by row. With four columns, for example, card 9 would sit in column 1 of
        // row 2.
        for (int i = 0; i < 24; ++i) grid->attach(*twoLabelCard(first + i), i % metrics.columns, i / metrics.columns);
        // The texts alternate between records 0 to 23 and 24 to 47, so each new grid holds
        // different labels from the last one.
        first = first == 0 ? 24 : 0;
        slot->pack_start(*grid, false, false);
        grid->show_all();
        relayout(window, kWide);
    }
}
BENCHMARK(BM_PlainGrid24Cards)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A list body of 24 entity cards, from nothing to its first frame drawn, in
// a window already up at 1,440 px (a screen opening).
void BM_ListBodyFirstFrame24Cards(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* slot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window.add(*slot);
    window.show_all();
    // The empty window is laid out before the clock starts, so the loop pays for the list and not
    // for opening the window.
    relayout(window, kWide);
    const auto items = vondi::EntityListView<int>::Items::data(numbered(24));
    // The surface is shorter than the 4,000 px layout. Cairo clips what falls below 1,200 px, so
    // the whole page is laid out but only the upper part is painted.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWide, 1200);
    for (auto _ : state) {
        // The options are built afresh on each turn because they are moved into the view. The
        // items are passed from a const object and serve all turns.
        vondi::EntityListViewOptions options;
        options.viewModeKey = "bench_list";
        options.noun = "records";
        auto* view = Gtk::manage(new vondi::EntityListView<int>(
            scope.ref(), std::move(options), items, [](Gtk::Widget&, const int& record, vondi::EntityCardLayout layout) {
                return Gtk::manage(new vondi::EntityCard({.listKey = "bench_list",
                                                          .gridKey = "bench_grid",
                                                          .title = "Record " + std::to_string(record),
                                                          .layout = layout,
                                                          .description = std::string("Roof and two bathrooms")}));
            }));
        slot->pack_start(*view, true, true);
        view->show_all();
        relayout(window, kWide);
        auto cr = Cairo::Context::create(surface);
        // Draws the widget tree into the surface synchronously, so painting ends up inside the
        // timed region without waiting for a frame.
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        // Unlike a page change, a first frame has no old list to clear away, so removal is kept
        // off the clock. Draining the loop before timing resumes keeps leftovers of the removed
        // view out of the next turn.
        state.PauseTiming();
        slot->remove(*view);
        delete view;
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListBodyFirstFrame24Cards)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();


// ---- one page of cards in each shape ----

enum class PageShape { rich, stacked, row };

// Rich tiles get 1,440 px, stacked cards 600 px and rows 1,200 px. The width is what separates
// stacked from row, since pageCard() gives both the list layout.
int shapeWidth(PageShape shape) { return shape == PageShape::rich ? 1440 : shape == PageShape::stacked ? 600 : 1200; }

// Titles of different lengths are dealt out by index modulo four, so cards 0, 4 and 8 share one.
// The plain cards use the same rule and therefore carry the same text at the same position.
const char* const kBenchTitles[] = {"14 Elm Street", "The Old Mill, Riverside Lane", "Unit 4, Harbour Point",
                                    "Flat 2, 88 Kingsway"};

// Builds a card with its optional parts filled in: icon, description, pill, status, timestamp and
// trailing button. Odd and even cards differ in accent and pill. The timestamp steps back with i %
// 9, so cards 0, 9 and 18 share the same offset of zero. The child widgets are managed and handed
// over with the card.
Gtk::Widget* pageCard(int i, PageShape shape) {
    auto* menu = Gtk::make_managed<Gtk::Button>();
    menu->set_relief(Gtk::RELIEF_NONE);
    menu->add(*vondi::entityCardGlyph(0xE0B7, 18, 0xFF6B7280));
    return Gtk::manage(new vondi::EntityCard({
        .listKey = "bench_card_list",
        .gridKey = "bench_card_grid",
        .title = kBenchTitles[i % 4],
        .accentColor = i % 2 ? 0xFF3F51B5 : 0xFFFF5722,
        .onTap = [] {},
        .layout = shape == PageShape::rich ? vondi::EntityCardLayout::grid : vondi::EntityCardLayout::list,
        .icon = 0xE0F5,
        .description = std::string("Storm damage to the roof, gutters and the north-facing windows."),
        .pills = {Gtk::manage(new vondi::EntityCardPill(i % 2 ? "Tender" : "Damage", i % 2 ? 0xFF3F51B5 : 0xFFFF5722))},
        .status = Gtk::manage(new vondi::EntityCardPill("Completed", 0xFF10B981, 0xE07C)),
        .timestamp = vondi::DateTime::now().subtract(engine::Duration((i % 9) * 86'400'000'000LL)),
        .timestampLabel = "Updated",
        .trailing = menu,
    }));
}

// The same texts in plain labels, a box of them a card.
Gtk::Widget* plainPageCard(int i) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    for (const std::string& text : {std::string(kBenchTitles[i % 4]),
                                    std::string("Storm damage to the roof, gutters and the north-facing windows."),
                                    std::string(i % 2 ? "Tender" : "Damage"), std::string("Completed"),
                                    vondi::formatEntityCardDate(vondi::DateTime::now())}) {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        // Wrapping makes a label's height depend on its width, so the plain page also has to solve
        // height for width in narrow columns.
        label->set_line_wrap(true);
        card->pack_start(*label, false, false);
    }
    return card;
}

// 24 cards (or their plain stand-ins) built into the shape's container, laid
// out at its width (again after the idle turn's shape changes) and drawn.
void pageOfCards(benchmark::State& state, PageShape shape, bool plain) {
    // Only the real cards carry goals. The plain run is the yardstick and has nothing to be held
    // against.
    if (!plain) {
        quillory::bench::goalMs(state, 50);
        // The yardstick of the same shape: scripts/bench pairs figures of the same size (shape:N).
        quillory::bench::goalWithin(state, "BM_PlainLabelsPage", 3);
    }
    const int width = shapeWidth(shape);
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    auto* slot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window.add(*slot);
    window.show_all();
    relayout(window, width);
    const auto metrics = vondi::entityGridMetrics(width);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, 1200);
    for (auto _ : state) {
        // A base pointer lets the grid and the box share the steps below: packing, showing,
        // drawing and deleting.
        Gtk::Container* page = nullptr;
        if (shape == PageShape::rich) {
            auto* grid = Gtk::manage(new Gtk::Grid());
            grid->set_column_homogeneous(true);
            grid->set_column_spacing(metrics.gap);
            grid->set_row_spacing(metrics.gap);
            for (int i = 0; i < 24; ++i) {
                // Only the chosen side of the conditional is evaluated, so a plain run does not
                // build any entity cards.
                grid->attach(plain ? *plainPageCard(i) : *pageCard(i, shape), i % metrics.columns, i / metrics.columns);
            }
            page = grid;
        } else {
            auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
            for (int i = 0; i < 24; ++i) column->pack_start(plain ? *plainPageCard(i) : *pageCard(i, shape), false, false);
            page = column;
        }
        slot->pack_start(*page, false, false);
        page->show_all();
        relayout(window, width);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        // Taking the page down is not part of showing it, so it is left out of the time. The page
        // still has to go before the next turn, or the slot would hold two pages and the layout
        // would grow with each iteration.
        state.PauseTiming();
        slot->remove(*page);
        delete page;
        settle();
        state.ResumeTiming();
    }
}

// The argument is cast straight to PageShape, so 0 is rich, 1 is stacked and 2 is row. Reordering
// the enum would change what each figure means without any compile error.
void BM_EntityCardsPage(benchmark::State& state) { pageOfCards(state, static_cast<PageShape>(state.range(0)), false); }
BENCHMARK(BM_EntityCardsPage)
    ->ArgName("shape")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PlainLabelsPage(benchmark::State& state) { pageOfCards(state, static_cast<PageShape>(state.range(0)), true); }
// These arguments have to stay the same as those of BM_EntityCardsPage, so that each shape has a
// plain partner.
BENCHMARK(BM_PlainLabelsPage)
    ->ArgName("shape")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// ---- the dashboard's assessment cards ----

class SignedIn : public vondi::AuthController {
public:
    // Finishes without awaiting anything. The id "u1" is also the one used for the user scope and
    // for the owner in the assessments below, so the three have to change together.
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

struct SignedInSetting {
    std::shared_ptr<engine::ProviderContainer> container = std::make_shared<engine::ProviderContainer>(
        engine::ProviderContainerOptions{.overrides = {vondi::authControllerProvider.overrideWith(
                                             [] { return std::make_shared<SignedIn>(); })}});
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(*container);
    engine::Subscription keep = container->listen(vondi::authControllerProvider, [](const auto&) {});
    // The user scope is set and the container made global before the loop runs. Running until idle
    // lets pending asynchronous work, such as the sign-in, finish before any card is built.
    SignedInSetting() {
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        engine::runLoopUntilIdle();
    }
    // The scope refers to the container, so it is released first. The global container is then
    // cleared before disposal, so that later lookups do not find a disposed one.
    ~SignedInSetting() {
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
    }
};

// Counts the root as well as everything below it, so a box with two labels gives 3.
int widgetsUnder(Gtk::Widget& root) {
    int count = 1;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) count += widgetsUnder(*child);
    }
    return count;
}

void BM_SixtyDashboardCardsInTheGrid(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    // Declared before the window, so the window and any cards still in it are destroyed before the
    // signed-in container is.
    SignedInSetting setting;
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    std::vector<vondi::AssessmentPtr> assessments;
    // Four categories and five statuses have no common factor, so they combine into 20 pairs
    // before repeating. Over 60 cards each pair appears three times.
    const char* categories[] = {"DAMAGEASSESSMENT", "TENDERASSESSMENT", "BASICASSESSMENT", "PROJECTMANAGEMENT"};
    const char* statuses[] = {"SUCCEEDED", "QUEUED", "DRAFT", "ERRORED", "UNDER_REVIEW"};
    for (int i = 0; i < 60; ++i) {
        vondi::Json owner = vondi::Json::object(
            {{"id", "r" + std::to_string(i)},
             {"role", "OWNER"},
             {"user", vondi::Json::object({{"id", "u1"}, {"firstName", "Ann"}, {"lastName", "Lee"}})}});
        // The records are parsed once, before the loop, so reading JSON is not counted in the
        // cards' time.
        assessments.push_back(vondi::Assessment::fromJson(
            vondi::Json::object({{"id", "asm-" + std::to_string(i)},
                                 {"name", "Assessment number " + std::to_string(i)},
                                 {"category", categories[i % 4]},
                                 {"status", statuses[i % 5]},
                                 {"description", "Storm damage to the roof, gutters and the north-facing windows."},
                                 {"updatedAt", "2026-12-14T09:30:00Z"},
                                 {"userRoles", vondi::Json::array({owner})}})));
    }
    const int width = 1280;
    const auto metrics = vondi::entityGridMetrics(width);
    int widgets = 0;
    for (auto _ : state) {
        auto* grid = Gtk::manage(new Gtk::Grid());
        grid->set_column_spacing(metrics.gap);
        grid->set_row_spacing(metrics.gap);
        grid->set_column_homogeneous(true);
        window.add(*grid);
        for (int i = 0; i < 60; ++i) {
            auto* card = Gtk::manage(new quillory::AssessmentCard(
                setting.scope->ref(), {.assessment = assessments[static_cast<std::size_t>(i)],
                                       .onDelete = [](auto) {},
                                       .onDuplicated = [](auto) {},
                                       .onRefresh = [] {},
                                       .layout = vondi::EntityCardLayout::grid}));
            grid->attach(*card, i % metrics.columns, i / metrics.columns);
        }
        grid->show_all();
        int minimum = 0, natural = 0;
        // The window gets the grid's natural height at this width instead of a fixed one, so all
        // rows fit however tall the cards become. Measuring that height is part of the layout cost
        // and is timed.
        grid->get_preferred_height_for_width(width, minimum, natural);
        layOut(window, width, natural);
        benchmark::DoNotOptimize(natural);
        state.PauseTiming();
        // Subtracting one leaves out the grid itself. The integer division gives the average per
        // card and drops any remainder.
        widgets = (widgetsUnder(*grid) - 1) / 60;
        // A window holds a single child, so it has to be emptied before the next turn adds a new
        // grid. The removed grid is then deleted by hand.
        window.remove();
        delete grid;
        settle();
        state.ResumeTiming();
    }
    state.counters["widgets_per_card"] = widgets;
}
BENCHMARK(BM_SixtyDashboardCardsInTheGrid)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();


// The two selections follow the round: round 1 gives 1 and 1, round 2 gives 2 and 0, round 3 gives
// 0 and 1. Both therefore change from one round to the next, and the pattern repeats after six.
std::vector<vondi::EntityListFilterModel> benchFilters(int round) {
    vondi::EntityListFilter<int> type{"Type", round % 3, {{0, "All types"}, {1, "Commercial"}, {2, "Home"}},
                                      [](const int&) {}};
    vondi::EntityListFilter<int> sort{"Sort", round % 2, {{0, "Newest"}, {1, "Oldest"}}, [](const int&) {}};
    return {type.model(), sort.model()};
}

struct ToolbarBench {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::OffscreenWindow window;
    vondi::EntityListToolbar* toolbar = nullptr;

    ToolbarBench() {
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        auto* tabs = Gtk::manage(new vondi::EntityListOwnershipTabs(scope.ref(), "bench", "My properties", true, 63, 5));
        toolbar = Gtk::manage(new vondi::EntityListToolbar(scope.ref(), "Search properties", [](const std::string&) {},
                                                           tabs, benchFilters(1), "bench",
                                                           {Gtk::make_managed<Gtk::Button>("Add property")}));
        window.add(*toolbar);
        window.show_all();
    }
};

// The same widgets in one plain box: tabs, a field, two filter buttons, the toggle, an action.
struct PlainToolbarBench {
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    Gtk::OffscreenWindow window;
    Gtk::Box* box = nullptr;
    Gtk::Box* filters = nullptr;

    PlainToolbarBench() {
        vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
        box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        box->pack_start(*Gtk::manage(new vondi::EntityListOwnershipTabs(scope.ref(), "bench", "My properties", true, 63, 5)),
                        false, false);
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        entry->set_placeholder_text("Search properties");
        box->pack_start(*entry, true, true);
        // The filter buttons have a box of their own, so setFilters() can replace them without
        // disturbing the other widgets or their order.
        filters = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        box->pack_start(*filters, false, false);
        box->pack_start(*Gtk::manage(new vondi::EntityViewModeToggle(scope.ref(), "bench")), false, false);
        box->pack_start(*Gtk::make_managed<Gtk::Button>("Add property"), false, false);
        setFilters(1);
        window.add(*box);
        window.show_all();
    }
    void setFilters(int round) {
        // get_children() returns a separate vector, so removing widgets while looping over it does
        // not upset the iteration. Each removed button is then deleted, as removal alone leaves a
        // managed widget alive.
        for (Gtk::Widget* old : filters->get_children()) filters->remove(*old), delete old;
        for (const auto& f : benchFilters(round)) {
            auto* button = Gtk::manage(new vondi::EntityListFilterButton(f.label, f.optionLabels, f.selectedIndex,
                                                                         f.isActive, f.pick, f.selectedLabel));
            filters->pack_start(*button, false, false);
            // On later rounds the window is already up, and a new button would stay hidden unless
            // shown here.
            button->show_all();
        }
    }
};

void BM_ToolbarAcross700(benchmark::State& state) {
    quillory::bench::goalMs(state, 4);
    quillory::bench::goalWithin(state, "BM_PlainToolbarBoxAcross700", 2);
    ToolbarBench bench;
    // Nothing has to be set before each layout: the width alone is what the toolbar responds to.
    acrossTheBoundary(state, bench.window, [](bool) {});
}
BENCHMARK(BM_ToolbarAcross700)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PlainToolbarBoxAcross700(benchmark::State& state) {
    PlainToolbarBench bench;
    acrossTheBoundary(state, bench.window, [](bool) {});
}
BENCHMARK(BM_PlainToolbarBoxAcross700)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ToolbarNewFilters(benchmark::State& state) {
    quillory::bench::goalMs(state, 4);
    quillory::bench::goalWithin(state, "BM_PlainToolbarBoxNewFilters", 2);
    ToolbarBench bench;
    // The first layout is done before timing. At 1,000 px the toolbar stays clear of the 700 px
    // boundary, so the loop measures new filter values and not a change of shape.
    relayout(bench.window, 1000);
    int round = 0;
    for (auto _ : state) {
        bench.toolbar->setFilters(benchFilters(++round));
        relayout(bench.window, 1000);
    }
}
BENCHMARK(BM_ToolbarNewFilters)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PlainToolbarBoxNewFilters(benchmark::State& state) {
    PlainToolbarBench bench;
    relayout(bench.window, 1000);
    int round = 0;
    for (auto _ : state) {
        // Old buttons are destroyed and new ones built on each round, and that work is timed
        // together with the layout that follows.
        bench.setFilters(++round);
        relayout(bench.window, 1000);
    }
}
BENCHMARK(BM_PlainToolbarBoxNewFilters)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init(), this reports a missing display by returning false instead of ending the
    // process, which leaves room for a message that says how to run the program.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "entity_list_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // GTK was started through its C function, which knows nothing of the C++ wrappers. This sets
    // up gtkmm's type tables and has to come before the first gtkmm widget is made.
    Gtk::Main::init_gtkmm_internals();
    // GTK has already taken its own options out of argv, so the benchmark library parses what is
    // left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
