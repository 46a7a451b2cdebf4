#include "app/widgets/calendar/quillory_calendar_config.h"

#include "app/core/build_context_extensions.h"
#include "app/widgets/calendar/calendar_hook_rules.h"
#include "engine/async/subscription.h"
#include "engine/async/task_scope.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/ref.h"
#include "engine/ui/shown_widget.h"
#include "vondi_common/calendar/calendar_connection.h"
#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/crm/contacts_providers.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <exception>
#include <memory>
#include <utility>

namespace quillory {

namespace {

constexpr char32_t kAssessmentIcon = 0xE086;  // Lucide clipboard-list

using engine::ui::ShownWidget;

void toastOn(Gtk::Widget& widget, vondi::CalendarToastLevel level, const std::string& text) {
    switch (level) {
        case vondi::CalendarToastLevel::success: BuildContextExtensions::showSuccessToast(widget, text); break;
        case vondi::CalendarToastLevel::error: BuildContextExtensions::showErrorToast(widget, text); break;
        case vondi::CalendarToastLevel::warning: BuildContextExtensions::showWarningToast(widget, text); break;
        case vondi::CalendarToastLevel::info: BuildContextExtensions::showInfoToast(widget, text); break;
    }
}

engine::Future<void> connectCalendar(ShownWidget shown, engine::Ref ref, vondi::CalendarProviderKind kind) {
    std::exception_ptr failure;
    try {
        // The request and the browser go on when the view closes; only what follows needs it.
        co_await engine::outlivingTheCaller(vondi::startCalendarConnection(std::move(ref), kind));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logWarning("Could not start calendar sign-in: " + vondi::errorText(failure));
        if (Gtk::Widget* widget = shown.get()) {
            BuildContextExtensions::showErrorToast(*widget,
                                                   vondi::calendarErrorMessage(failure, kCalendarConnectFallback));
        }
        co_return;
    }
    if (Gtk::Widget* widget = shown.get()) {
        if (auto router = engine::routerOf(*widget)) engine::unawaited(router->push(kCalendarConnectDestination));
    }
}

engine::Future<std::vector<vondi::CalendarContactSuggestion>> searchGuests(engine::Ref ref, std::string query) {
    const vondi::ContactPage page = co_await ref.read(vondi::contactsProvider(guestSearchFilters(query)).future());
    co_return guestSuggestions(page);
}

Gtk::Widget* chipButton(const AssessmentChip& chip) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name("calendar-assessment-chip");
    button->set_tooltip_text(chip.label);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->pack_start(*Gtk::manage(Glib::wrap(vondi::lucideIcon(kAssessmentIcon, 16))), false, false);
    // Plain text: the label comes from the calendar service.
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(chip.label);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*label, false, false);
    button->add(*row);
    const std::string location = chip.location;
    button->signal_clicked().connect([button, location] {
        if (auto router = engine::routerOf(*button)) engine::unawaited(router->push(location));
    });
    button->show_all();
    return button;
}

}  // namespace

vondi::CalendarConfig quilloryCalendarConfig(Gtk::Widget& widget, const engine::Ref& ref) {
    ShownWidget shown(widget);
    vondi::CalendarConfig config;
    config.connectAccount = [shown, ref](Gtk::Widget&, vondi::CalendarProviderKind kind) {
        return connectCalendar(shown, ref, kind);
    };
    config.onToast = [shown](vondi::CalendarToastLevel level, const std::string& text) {
        if (Gtk::Widget* target = shown.get()) toastOn(*target, level, text);
    };
    config.searchContacts = [ref](const std::string& query) { return searchGuests(ref, query); };
    config.extraActions = [](Gtk::Widget&, const vondi::CalendarEntry& entry) {
        std::vector<Gtk::Widget*> chips;
        for (const AssessmentChip& chip : assessmentChips(entry)) chips.push_back(chipButton(chip));
        return chips;
    };
    config.openExternalUrl = [](const std::string& url) { return vondi::openCalendarUrlExternally(url); };
    return config;
}

}  // namespace quillory
