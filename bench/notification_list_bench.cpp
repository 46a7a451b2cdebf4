// Building the notification list for 200 notifications: their Markdown with
// the bare-link search alone, the whole list of item banners (Markdown body,
// icon, age label, unread dot) laid out at 420 px, as the pop-over shows
// them, and for comparison the 200 Markdown bodies alone laid out the same
// way. CPU is the process's own time. Last, what opening the bell's pop-over
// costs: its list content for the 200, laid out at the pop-over's size in a
// 720 px high window (banners are made as the list is scrolled, so only the
// first ones are; "banners" says how many).
//
//   xvfb-run -a build-rel/bench/notification_list_bench

#include "app/core/notifications/notification_text.h"
#include "app/core/notifications/system_notification_banner.h"
#include "app/core/notifications/system_notification_menu.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Measures the notification list in layers: the Markdown text alone, the Markdown bodies laid out,
// the full banners laid out, and the pop-over's card. All four take their input from
// notifications(). The two column benchmarks share layOutColumn and differ only in the callback
// that makes a widget, so the gap between them is what a banner adds to its body. The windows are
// never shown: layout is driven by asking for sizes and allocating them by hand.
constexpr int kNotifications = 200;
constexpr int kListWidth = 420;

std::vector<vondi::SystemNotification> notifications() {
    using vondi::SystemNotificationBarSize;
    using vondi::SystemNotificationType;
    // Neighbouring literals join, so there are four entries: a bare address without a scheme, bold
    // text with a full https link, a www address, and one without a link.
    const char* messages[] = {
        "Scheduled maintenance on Saturday from 10pm. See status.example.com/maintenance for details.",
        "Ann shared **Kitchen renovation** with you. Open it at https://app.example.com/assessments/a1?tab=files, "
        "or reply to the thread.",
        "New rate books are available: visit www.example.com/rates, compare them with last year's and update "
        "your price lists before the end of the month.",
        "Your ticket #4211 has a reply from support.",
    };
    const SystemNotificationBarSize sizes[] = {SystemNotificationBarSize::small, SystemNotificationBarSize::medium,
                                               SystemNotificationBarSize::large};
    const SystemNotificationType types[] = {SystemNotificationType::announcement,
                                            SystemNotificationType::maintenance, SystemNotificationType::dashboard};
    std::vector<vondi::SystemNotification> out;
    const vondi::DateTime now = vondi::DateTime::now();
    for (int i = 0; i < kNotifications; ++i) {
        vondi::SystemNotification n("n" + std::to_string(i));
        // Type changes with each item and size with every third, so nine items cover the nine
        // pairs; with four messages the whole pattern repeats after 36. Item 5 gets dashboard,
        // medium and the second message.
        n.type = types[i % 3];
        n.barSize = sizes[(i / 3) % 3];
        n.title = "Notice " + std::to_string(i);
        n.message = messages[i % 4];
        // Steps of 37 minutes run from now back to 7,363 minutes for item 199, a little over five
        // days, so the ages differ from item to item and the newest comes first.
        n.createdAt = now.subtract(std::chrono::minutes(37 * i));
        out.push_back(std::move(n));
    }
    return out;
}

void BM_NotificationMarkdown(benchmark::State& state) {
    const auto list = notifications();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& n : list) bytes += quillory::systemNotificationMarkdown(n).size();
        benchmark::DoNotOptimize(bytes);
    }
}
// CPU time is taken for the whole process, work on other threads included, while real time decides
// how many iterations are run.
BENCHMARK(BM_NotificationMarkdown)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Makes a column of 200 widgets and lays it out at the list's width; making
// and layout are timed, taking the column down is not.
template <typename Make>
void layOutColumn(benchmark::State& state, Make make) {
    Gtk::Window window;
    // The theme is attached to the window before the columns are added, so the widgets below can
    // take it from there.
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    for (auto _ : state) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        window.add(*column);
        for (int i = 0; i < kNotifications; ++i) column->pack_start(*make(i), Gtk::PACK_SHRINK);
        column->show_all();
        int minimum = 0, natural = 0;
        // GTK wants a widget measured before it is allocated. The natural height for 420 px then
        // becomes the allocated height, so the whole column is laid out and nothing is cut off.
        column->get_preferred_height_for_width(kListWidth, minimum, natural);
        Gtk::Allocation allocation(0, 0, kListWidth, natural);
        column->size_allocate(allocation);
        benchmark::DoNotOptimize(natural);
        state.PauseTiming();
        // A window holds a single child, so it has to be emptied before the next iteration adds
        // its column.
        window.remove();
        delete column;
        state.ResumeTiming();
    }
}

void BM_NotificationListLaidOut(benchmark::State& state) {
    const auto list = notifications();
    auto container = std::make_shared<engine::ProviderContainer>();
    // Declared after the container and so released before it. Both outlive layOutColumn, whose
    // window and banners are gone when it returns.
    auto scope = std::make_unique<engine::ListenerScope>(*container);
    layOutColumn(state, [&](int i) {
        return quillory::makeSystemNotificationItemBanner(scope->ref(), list[static_cast<std::size_t>(i)], [] {},
                                                          i % 2 == 0, true);
    });
}
BENCHMARK(BM_NotificationListLaidOut)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_MarkdownBodiesAloneLaidOut(benchmark::State& state) {
    const auto list = notifications();
    const vondi::AppThemeData theme = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    layOutColumn(state, [&](int i) {
        quillory::AppMarkdownBodyArgs args;
        // The Markdown text is made inside the timed callback, so the link search counts here too;
        // BM_NotificationMarkdown gives its share.
        args.data = quillory::systemNotificationMarkdown(list[static_cast<std::size_t>(i)]);
        args.styleSheet.p = theme.textTheme.bodyMedium;
        args.styleSheet.strong = theme.textTheme.titleSmall.withWeight(600);
        args.styleSheet.a = theme.textTheme.bodyMedium.withColor(theme.colorScheme.primary);
        return quillory::makeAppMarkdownBody(std::move(args));
    });
}
BENCHMARK(BM_MarkdownBodiesAloneLaidOut)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Searches depth first, starting with root itself, and returns the first match or null. It goes
// down only through what get_children() lists, so a container's internal children are not found.
Gtk::Widget* findNamed(Gtk::Widget& root, const Glib::ustring& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (Gtk::Widget* found = findNamed(*child, name)) return found;
    }
    return nullptr;
}

void BM_NotificationPopoverListLaidOut(benchmark::State& state) {
    constexpr int kWindowHeight = 720;
    constexpr int kPopoverWidth = 360;
    // Integer arithmetic: 720 * 7 / 10 is 504.
    constexpr int kPopoverHeight = kWindowHeight * 7 / 10;
    auto list = notifications();
    std::set<std::string> unread;
    // Every second id is marked unread, 100 of the 200. The ids have to be copied before the list
    // is moved into its override below.
    for (std::size_t i = 0; i < list.size(); i += 2) unread.insert(list[i].id);
    engine::ProviderContainerOptions options;
    options.overrides.push_back(vondi::visibleSystemDialogNotificationsProvider.overrideWithValue(std::move(list)));
    options.overrides.push_back(vondi::unreadSystemNotificationIdsProvider.overrideWithValue(std::move(unread)));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    auto scope = std::make_unique<engine::ListenerScope>(*container);
    Gtk::Window window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    // Realizing the window gives it its GDK resources without showing it, so the content inside
    // can be realized in the loop.
    gtk_widget_realize(GTK_WIDGET(window.gobj()));
    auto* context = Glib::MainContext::get_default()->gobj();
    std::size_t banners = 0;
    for (auto _ : state) {
        Gtk::Widget* card = quillory::makeSystemNotificationsPopoverCard(scope->ref(), kWindowHeight);
        window.add(*card);
        // The list fills itself once realized, as it does when first shown.
        gtk_widget_realize(findNamed(*card, "system_notifications_content")->gobj());
        // Twice: a layout that finds the list short of a screenful past the
        // visible part makes the next batch on idle.
        for (int pass = 0; pass < 2; ++pass) {
            int minimum = 0, natural = 0;
            card->get_preferred_height_for_width(kPopoverWidth, minimum, natural);
            // The height is capped at 504, as a longer list would scroll; allocating the full
            // natural height would make far more of it visible.
            Gtk::Allocation allocation(0, 0, kPopoverWidth, std::min(natural, kPopoverHeight));
            card->size_allocate(allocation);
            // Runs the batches that the layout left for idle time, inside the measured part, so
            // the next pass lays out the banners they added.
            while (g_main_context_iteration(context, FALSE)) {
            }
        }
        state.PauseTiming();
        auto* column = dynamic_cast<Gtk::Container*>(findNamed(*card, "system_notifications_list"));
        // Counted before the card is deleted; each iteration overwrites the value, so the counter
        // reports the last one, or 0 if the list was not found.
        banners = column ? column->get_children().size() : 0;
        window.remove();
        delete card;
        // Clears what the deleted card left in the main loop while timing is paused, or the next
        // iteration would be charged for it.
        while (g_main_context_iteration(context, FALSE)) {
        }
        state.ResumeTiming();
    }
    state.counters["banners"] = double(banners);
}
BENCHMARK(BM_NotificationPopoverListLaidOut)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false when no display can be opened, which leaves room for the
    // message and an exit code of 1.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "notification_list_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    // Needed because no Gtk::Main object is made, which would otherwise register gtkmm's wrapper
    // types.
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
