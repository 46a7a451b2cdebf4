#include "app/screens/properties/components/address_text_field.h"

#include "app/screens/properties/components/address_suggestions_list.h"
#include "app/screens/properties/components/form_field.h"
#include "app/services/providers/go_api_controller.h"
#include "engine/ui/frame_wait.h"
#include "vondi_common/models/address.h"
#include "vondi_common/platform_api/go_api_service_provider.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <glib.h>
#include <gtkmm/entry.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <exception>
#include <utility>

namespace quillory {

namespace {

// Whether text still stands for the chosen address: it is either of its two texts.
bool matchesChosen(std::string_view query, const vondi::Address& chosen) {
    return query == chosen.fullAddress.value_or("") || query == chosen.displayAddress.value_or("");
}

}  // namespace

AddressTextField::AddressTextField(engine::Ref ref, Glib::RefPtr<Gtk::EntryBuffer> controller, std::string label,
                                   std::string hint, std::string icon, bool required, OnSelected onSelected)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      controller_(std::move(controller)),
      onSelected_(std::move(onSelected)) {
    set_name("address_field");
    FormField field = makeFormField({"address_field", std::move(label), std::move(hint), std::move(icon), required},
                                    controller_);
    entry_ = field.entry;
    // The spinner or the check sits over the entry's end, clear of the text.
    auto* overlay = Gtk::manage(new Gtk::Overlay());
    entry_->reference();
    field.column->remove(*entry_);
    overlay->add(*entry_);
    entry_->unreference();
    vondi::setOwnStylesheet(*entry_, "address-field-end-room", "entry { padding-right: 40px; }");
    auto* end = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    end->set_halign(Gtk::ALIGN_END);
    end->set_valign(Gtk::ALIGN_CENTER);
    end->set_margin_end(12);
    end->set_can_focus(false);
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("address_field_spinner");
    spinner_->set_size_request(16, 16);
    check_ = Gtk::manage(Glib::wrap(vondi::materialIcon("check_circle", 20)));
    check_->set_name("address_field_check");
    vondi::applyThemeRole(check_->gobj(), vondi::ThemeRole::primary);
    end->pack_start(*spinner_, false, false);
    end->pack_start(*check_, false, false);
    overlay->add_overlay(*end);
    overlay->set_overlay_pass_through(*end, true);
    field.column->pack_start(*overlay, false, false);
    pack_start(*field.column, true, true);
    overlay->show_all();
    spinner_->set_no_show_all(true);
    check_->set_no_show_all(true);
    showEndMark();

    // The whole field, label row included, is what the list hangs under.
    list_ = std::make_unique<AddressSuggestionsList>(*this, [this](std::size_t index) { choose(index); });

    debounce_ = engine::Timer(kSearchDelay, [this] { startSearch(); });
    debounce_.cancel();
}

AddressTextField::~AddressTextField() { debounce_.cancel(); }

std::string AddressTextField::suggestionText(const vondi::Address& address) {
    if (address.fullAddress) return *address.fullAddress;
    return address.displayAddress.value_or("");
}

bool AddressTextField::suggestionsShown() const { return list_->isOpen() && !suggestions_.empty(); }

void AddressTextField::onMount() {
    // Starts the service on the user's client before the first search needs it.
    listen(goApiControllerProvider, [](const GoApiOperationState&) {});
    entry_->signal_changed().connect([this] { textChanged(); });
    // Leaving the field (another field, another window) puts the list away;
    // moving to another field also drops the search still waiting or under
    // way, so its reply opens no list under a field the user has left.
    entry_->property_is_focus().signal_changed().connect([this] {
        if (entry_->is_focus()) return;
        debounce_.cancel();
        ++serial_;
        setSearching(false);
        closeSuggestions();
    });
    entry_->signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            closeSuggestions();
            return false;
        },
        false);
    // Escape puts an open list away first; the dialog around the field closes on the next one.
    entry_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_Escape || !suggestionsShown()) return false;
            debounce_.cancel();
            ++serial_;
            setSearching(false);
            closeSuggestions();
            return true;
        },
        false);
}

void AddressTextField::textChanged() {
    if (writing_) return;
    rewrite_.cancel();  // the user's own edit after a choice stays
    const std::string text = controller_->get_text().raw();
    const std::string_view query = vondi::trimWhitespace(text);
    if (chosen_ && !matchesChosen(query, *chosen_)) {
        chosen_.reset();
        showEndMark();
        if (onSelected_) onSelected_(std::nullopt);
    }
    // Whatever was asked before no longer matches the text.
    ++serial_;
    debounce_.cancel();
    setSearching(false);
    if (query.empty()) {
        suggestions_.clear();
        list_->setSuggestions(suggestions_);
        closeSuggestions();
        return;
    }
    const auto length = static_cast<std::size_t>(g_utf8_strlen(query.data(), static_cast<gssize>(query.size())));
    if (length < kMinimumQueryLength) return;  // a list already shown stays as it is
    // Only what the user types is searched, not a text the owner fills in.
    if (entry_->is_focus()) {
        debounce_.restart();
    } else {
        closeSuggestions();
    }
}

void AddressTextField::startSearch() {
    const std::uint64_t serial = ++serial_;
    spawn(search(serial, std::string(vondi::trimWhitespace(controller_->get_text().raw()))));
}

engine::Future<void> AddressTextField::search(std::uint64_t serial, std::string query) {
    setSearching(true);
    std::vector<vondi::Address> found;
    bool failed = false;
    try {
        // The service is made once the user's client is ready; a search waits for it.
        auto service = read(vondi::goApiServiceProvider.future());
        co_await service;
        if (serial != serial_) co_return;
        auto controller = read(goApiControllerProvider.notifier());
        found = co_await controller->searchAddresses(std::move(query));
    } catch (...) {
        // The service has logged it and the controller keeps its text; the list just empties.
        failed = true;
    }
    if (serial != serial_) co_return;
    setSearching(false);
    if (failed) {
        suggestions_.clear();
        list_->setSuggestions(suggestions_);
        closeSuggestions();
        co_return;
    }
    show(std::move(found));
}

void AddressTextField::show(std::vector<vondi::Address> found) {
    suggestions_ = std::move(found);
    list_->setSuggestions(suggestions_);
    if (suggestions_.empty() || !entry_->is_focus()) {
        closeSuggestions();
        return;
    }
    list_->open();
}

void AddressTextField::choose(std::size_t index) {
    if (index >= suggestions_.size()) return;
    auto chosen = std::make_shared<const vondi::Address>(suggestions_[index]);
    const std::string text = suggestionText(*chosen);
    closeSuggestions();
    ++serial_;
    debounce_.cancel();
    setSearching(false);
    chosen_ = chosen;
    writing_ = true;
    controller_->set_text(text);
    writing_ = false;
    entry_->set_position(-1);
    rewrite_ = engine::ui::afterNextPaint(GTK_WIDGET(entry_->gobj()), [this, text] {
        if (controller_->get_text().raw() == text) return;
        writing_ = true;
        controller_->set_text(text);
        writing_ = false;
    });
    showEndMark();
    // The choice made, the field lets the focus go.
    if (entry_->is_focus()) {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
    }
    // An owner that writes the field while taking the choice gets the choice's text back after
    // the next frame, and its write neither forgets the choice nor starts a search. The owner
    // may also close what holds the field: nothing of it is touched once it is gone.
    std::weak_ptr<bool> alive = alive_;
    OnSelected onSelected = onSelected_;
    writing_ = true;
    if (onSelected) onSelected(*chosen);
    if (!alive.expired()) writing_ = false;
}

void AddressTextField::closeSuggestions() { list_->close(); }

void AddressTextField::setSearching(bool searching) {
    if (searching_ == searching) return;
    searching_ = searching;
    list_->setSearching(searching);
    showEndMark();
}

void AddressTextField::showEndMark() {
    if (searching_) {
        spinner_->show();
        spinner_->start();
    } else {
        spinner_->stop();
        spinner_->hide();
    }
    check_->set_visible(!searching_ && chosen_ != nullptr);
}

}  // namespace quillory
