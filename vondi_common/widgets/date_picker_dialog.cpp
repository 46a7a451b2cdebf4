/*
 * Builds a calendar card with two buttons, opens it on the opener's overlay layer and reports the
 * chosen day through a future. Both buttons and the layer's own callback end in one shared
 * completer, and whichever comes first settles it. Without a layer the future is ready at once and
 * holds no day.
 */
#include "vondi_common/widgets/date_picker_dialog.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/calendar.h>

#include <algorithm>
#include <memory>

namespace vondi {

// range.first must not lie after range.last, because std::clamp needs ordered bounds.
engine::Future<std::optional<DateTime>> showDatePicker(Gtk::Widget& opener, DatePickerRange range, std::string name) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    const auto& scheme = appThemeOf(opener).colorScheme;
    setOwnStylesheet(*card, "date-picker-card",
                     "* { background-color: " + cssColor(scheme.surfaceContainerHigh) +
                         "; border-radius: 16px; padding: 24px; }");
    auto* calendar = Gtk::manage(new Gtk::Calendar());
    calendar->set_name(name + "-calendar");
    // A day outside the range (an old record's date) opens on the nearest allowed one.
    const auto initial = std::clamp(localDayOf(range.initial), range.first, range.last).calendarDay();
    // Gtk::Calendar counts months from 0, so March goes in as 2 and selected() adds the 1 back.
    // The month is set before the day so that a 31 is picked in a month that has it.
    calendar->select_month(initial.month - 1, static_cast<int>(initial.year));
    calendar->select_day(initial.day);
    card->pack_start(*calendar, Gtk::PACK_SHRINK);
    auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    actions->set_layout(Gtk::BUTTONBOX_END);
    actions->set_spacing(8);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name(name + "-cancel");
    auto* confirm = Gtk::manage(new Gtk::Button("OK"));
    confirm->set_name(name + "-confirm");
    actions->pack_start(*cancel, Gtk::PACK_SHRINK);
    actions->pack_start(*confirm, Gtk::PACK_SHRINK);
    card->pack_start(*actions, Gtk::PACK_SHRINK);
    auto selected = [calendar] {
        guint year = 0, month = 0, day = 0;
        calendar->get_date(year, month, day);
        return DateTime::local(year, static_cast<int>(month) + 1, static_cast<int>(day));
    };
    auto check = [selected, confirm, range] {
        const auto day = selected();
        confirm->set_sensitive(day >= range.first && day <= range.last);
    };
    calendar->signal_day_selected().connect(check);
    calendar->signal_month_changed().connect(check);
    // The signals were connected after the opening day was set, so the button's first state needs
    // this call.
    check();

    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) {
        // Not at once: the caller may still touch the card in this turn.
        engine::ui::destroyOnIdle(*card);
        return engine::makeReadyFuture(std::optional<DateTime>());
    }
    engine::Completer<std::optional<DateTime>> completer;
    // The click handlers are made before openEntry returns the id, so they share a slot that is
    // filled in afterwards; a plain copy would stay 0.
    auto id = std::make_shared<std::uint64_t>(0);
    auto close = [completer, layer, id](std::optional<DateTime> value) mutable {
        if (completer.isCompleted()) return;
        // Completed before the entry is closed: if closing runs the layer's callback, it finds the
        // future settled and cannot turn a picked day into none.
        completer.complete(std::move(value));
        layer->closeEntry(*id);
    };
    cancel->signal_clicked().connect([close]() mutable { close(std::nullopt); });
    confirm->signal_clicked().connect([close, selected]() mutable { close(selected()); });
    *id = layer->openEntry(opener, *card, {.name = name}, [completer]() mutable {
        if (!completer.isCompleted()) completer.complete(std::nullopt);
    });
    return completer.future();
}

}  // namespace vondi
