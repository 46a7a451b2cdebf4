/*
 * Draws upcoming calendar entries grouped by day and rebuilds the whole list when something it
 * depends on changes. After mounting, changes to events, mutations, accounts or theme do not draw
 * directly: they call scheduleShow, which folds a burst of them into one idle run of show. That
 * method reads the providers afresh, lays the mutations over the loaded events, converts the
 * result to entries and builds a row for each one selected. The date range is set in the
 * constructor and forms part of the key under which events are both listened to and read.
 */
#include "vondi_common/calendar/calendar_agenda.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/calendar/format/calendar_format.h"
#include "vondi_common/calendar/sources/provider_events_source.h"
#include "vondi_common/calendar/state/calendar_mutations.h"
#include "vondi_common/calendar/state/calendar_providers.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"
#include "vondi_common/widgets/plain_label.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

// What the entries depend on in the account list: who can write where.
std::optional<std::string> agendaAccountsKey(const engine::AsyncValue<std::vector<CalendarAccount>>& accounts) {
    // No value and an empty list give different keys, nullopt and "", so the arrival of an empty
    // list still counts as a change. Accounts a and b, where b cannot be written to, give
    // "a:true,b:false".
    if (!accounts.hasValue()) return std::nullopt;
    std::string out;
    for (const CalendarAccount& account : accounts.value()) {
        if (!out.empty()) out += ",";
        out += account.identityId + (account.canWrite ? ":true" : ":false");
    }
    return out;
}

// Weight and colour are passed apart from the theme style, so one style can serve texts of
// different emphasis.
Gtk::Label* agendaText(const std::string& text, const std::string& name, const TextStyle& style, int weight,
                       Argb color) {
    auto* label = plainLabel(text, name);
    label->set_xalign(0);
    setEntityCardTextStyle(*label, style, weight, color);
    return label;
}

}  // namespace

CalendarAgenda::CalendarAgenda(const engine::Ref& ref, CalendarAgendaOptions options)
    : View(ref, Gtk::ORIENTATION_VERTICAL, 0), options_(std::move(options)) {
    set_name("calendar_agenda");
    // This has to precede the next line, which derives the range from firstDay_.
    firstDay_ = calendarLocalMidnight(options_.start.value_or(DateTime::now()));
    range_ = calendarAgendaRange(firstDay_, options_.days);
}

// The queued idle callback holds this, so it must not outlive the widget.
CalendarAgenda::~CalendarAgenda() { pendingShow_.disconnect(); }

void CalendarAgenda::onMount() {
    // The same key as in show; if the two differed, the agenda would draw events whose changes it
    // does not hear of.
    const CalendarEventsKey key{options_.scope, range_};
    // No immediate call is wanted here or for the mutations, since onMount ends by drawing.
    listen(
        calendarEventsProvider(key),
        [this](const engine::AsyncValue<std::vector<CalendarEvent>>&) { scheduleShow(); }, {.fireImmediately = false});
    listen(
        calendarMutationsProvider, [this](const CalendarMutationState&) { scheduleShow(); },
        {.fireImmediately = false});
    listen(
        calendarAccountsProvider,
        [this](const engine::AsyncValue<std::vector<CalendarAccount>>& accounts) {
            // The account poll alone changes nothing drawn here.
            std::optional<std::string> next = agendaAccountsKey(accounts);
            if (next == accountsKey_) return;
            accountsKey_ = std::move(next);
            scheduleShow();
        },
        {.fireImmediately = true});
    themeListener_ = listenAppTheme(*this, [this](const AppThemeData&) { scheduleShow(); });
    // Draws now instead of on the next idle, and cancels the run that the immediate account
    // listener may just have queued.
    show();
}

void CalendarAgenda::scheduleShow() {
    // One queued run is enough, because show reads the values current when it runs: three changes
    // before the idle give one rebuild.
    if (pendingShow_.connected()) return;
    // High idle priority comes ahead of GTK's own resize and redraw work, so the new rows are in
    // place before the next layout.
    pendingShow_ = Glib::signal_idle().connect(
        [this] {
            show();
            // Returning false removes the idle source after one run.
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

void CalendarAgenda::show() {
    // Dropped first, so a direct call is not followed by a second rebuild, and a later change can
    // queue a new one.
    pendingShow_.disconnect();
    // Comes before the branches below, as each of them, early returns included, packs into an
    // emptied box or leaves it empty.
    engine::ui::destroyChildrenOnIdle(*this);
    const AppThemeData& theme = appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const auto& events = read(calendarEventsProvider(CalendarEventsKey{options_.scope, range_}));

    // An error is shown once loading has ended. During a reload after an error, control falls
    // through to the last value if there is one, otherwise to the spinner.
    if (events.hasError() && !events.isLoading()) {
        auto* text = agendaText("Could not load your calendar.", "calendar_agenda_error", theme.textTheme.bodyMedium,
                                400, scheme.onSurface);
        text->set_line_wrap(true);
        text->property_margin() = 16;
        pack_start(*text, false, false);
        show_all_children();
        return;
    }
    if (!events.hasValue()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("calendar_agenda_spinner");
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->property_margin() = 16;
        spinner->start();
        pack_start(*spinner, false, false);
        show_all_children();
        return;
    }

    const auto& accounts = read(calendarAccountsProvider);
    // Until the accounts have loaded, the source gets an empty list and the events are drawn all
    // the same; the account listener redraws when the list arrives.
    ProviderEventsSource provider(accounts.hasValue() ? accounts.value() : std::vector<CalendarAccount>{}, {});
    const std::vector<CalendarEvent> laid = read(calendarMutationsProvider).apply(events.value());
    std::vector<CalendarEntry> entries;
    entries.reserve(laid.size());
    for (const CalendarEvent& event : laid) entries.push_back(provider.entryFor(event));
    const std::vector<CalendarAgendaDay> days =
        selectCalendarAgenda(std::move(entries), firstDay_, DateTime::now(), options_.limit);

    // Hiding the agenda leaves its listeners connected, so a later run that finds entries gets to
    // set_visible(true) below.
    if (days.empty() && options_.hideWhenEmpty) {
        set_visible(false);
        return;
    }
    if (days.empty()) {
        auto* text = agendaText("Nothing scheduled in the next " + std::to_string(options_.days) + " days.",
                                "calendar_agenda_empty", theme.textTheme.bodyMedium, 400, scheme.onSurfaceVariant);
        text->set_line_wrap(true);
        text->property_margin() = 16;
        pack_start(*text, false, false);
    }
    set_visible(true);
    for (const CalendarAgendaDay& day : days) {
        auto* heading = agendaText(formatDayHeading(day.day), "calendar_agenda_day", theme.textTheme.labelMedium, 500,
                                   scheme.onSurfaceVariant);
        heading->set_margin_start(12);
        heading->set_margin_end(12);
        heading->set_margin_top(8);
        pack_start(*heading, false, false);
        for (const CalendarEntry& entry : day.entries) pack_start(*row(entry), false, false);
    }
    // The button exists only if a handler was set when the list was built.
    if (options_.onSeeAll) {
        auto* seeAll = Gtk::make_managed<Gtk::Button>("See all");
        seeAll->set_name("calendar_agenda_see_all");
        seeAll->get_style_context()->add_class("flat");
        seeAll->set_halign(Gtk::ALIGN_END);
        seeAll->signal_clicked().connect([this] {
            if (options_.onSeeAll) options_.onSeeAll();
        });
        pack_start(*seeAll, false, false);
    }
    show_all_children();
    engine::ui::queueResizeAfterChildChange(*this);
}

// Builds one entry as a button holding the time, a coloured bar and the title, with the location
// beneath it if there is one. The widgets made here are managed, so the containers they are packed
// into own them, and show must pack the returned button.
Gtk::Widget* CalendarAgenda::row(const CalendarEntry& entry) {
    const AppThemeData& theme = appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("calendar_agenda_row_" + entry.entryId);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(entry.title.empty() ? "Untitled event" : entry.title);
    // A width of -1 leaves that side to GTK; 48 is a minimum height, so larger text can still
    // stretch the row.
    button->set_size_request(-1, 48);

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    line->set_margin_start(8);
    line->set_margin_end(8);
    line->set_margin_top(4);
    line->set_margin_bottom(4);
    auto* time = agendaText(entry.isAllDay ? "all-day" : formatAgendaTime(entry.start), "calendar_agenda_row_time",
                            theme.textTheme.labelMedium, 500, scheme.onSurfaceVariant);
    // The minimum width lines up the bars and titles of all rows, although "all-day" and clock
    // times differ in length.
    time->set_size_request(84, -1);
    line->pack_start(*time, false, false);

    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    bar->set_name("calendar_agenda_row_bar");
    bar->set_size_request(4, 36);
    bar->set_valign(Gtk::ALIGN_CENTER);
    applySharedStyle(*bar, colorClass("calendar-agenda-bar", scheme.primary),
                     "background-color: " + cssColor(scheme.primary) + "; border-radius: 2px; min-width: 4px;");
    line->pack_start(*bar, false, false);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_margin_start(8);
    texts->set_valign(Gtk::ALIGN_CENTER);
    // Titles and places are plain text, never markup.
    auto* title = agendaText(entry.title.empty() ? "Untitled event" : entry.title, "calendar_agenda_row_title",
                             theme.textTheme.bodyMedium, 600, scheme.onSurface);
    // Lets a long title shrink to the space left instead of widening the agenda; the tooltip still
    // carries it in full.
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*title, false, false);
    if (!entry.location.empty()) {
        auto* where = agendaText(entry.location, "calendar_agenda_row_location", theme.textTheme.bodySmall, 400,
                                 scheme.onSurfaceVariant);
        where->set_ellipsize(Pango::ELLIPSIZE_END);
        texts->pack_start(*where, false, false);
    }
    line->pack_start(*texts, true, true);
    button->add(*line);
    // The entry is copied into the handler, because the reference points into the days local to
    // show, which are gone by the time of a click.
    button->signal_clicked().connect([this, entry] {
        if (options_.onTapEntry) options_.onTapEntry(entry);
    });
    return button;
}

}  // namespace vondi
