#include "app/screens/properties/components/address_text_field.h"

#include "app/screens/properties/components/form_field.h"
#include "vondi_common/models/address.h"
#include "vondi_common/platform_api/go_api_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/text.h"

#include <glib.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace quillory {

AddressTextField::AddressTextField(engine::Ref ref, Glib::RefPtr<Gtk::EntryBuffer> controller, std::string label,
                                   std::string hint, std::string icon, bool required, OnSelected onSelected)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      controller_(std::move(controller)),
      onSelected_(std::move(onSelected)) {
    set_name("address_field");
    FormField field = makeFormField({"address_field", std::move(label), std::move(hint), std::move(icon), required},
                                    controller_);
    entry_ = field.entry;
    pack_start(*field.column, true, true);

    popover_ = Gtk::manage(new Gtk::Popover(*entry_));
    popover_->set_name("address_field_suggestions");
    popover_->set_modal(false);  // typing goes on in the entry
    popover_->set_position(Gtk::POS_BOTTOM);
    popover_->set_transitions_enabled(false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(280);
    list_ = Gtk::manage(new Gtk::ListBox());
    list_->set_name("address_field_options");
    list_->set_selection_mode(Gtk::SELECTION_NONE);
    list_->set_activate_on_single_click(true);
    // A tap on a suggestion leaves the focus in the entry.
    list_->set_can_focus(false);
    scroller->add(*list_);
    popover_->add(*scroller);
    scroller->show_all();

    debounce_ = engine::Timer(kSearchDelay, [this] { startSearch(); });
    debounce_.cancel();
}

AddressTextField::~AddressTextField() { debounce_.cancel(); }

std::string AddressTextField::suggestionText(const vondi::Address& address) {
    if (address.fullAddress) return *address.fullAddress;
    return address.displayAddress.value_or("");
}

bool AddressTextField::suggestionsShown() const { return popover_->get_visible() && !suggestions_.empty(); }

void AddressTextField::onMount() {
    entry_->signal_changed().connect([this] { textChanged(); });
    // Leaving the field (another field, another window) puts the list away;
    // moving to another field also drops the search still waiting or under
    // way, so its reply opens no list under a field the user has left.
    entry_->property_is_focus().signal_changed().connect([this] {
        if (entry_->is_focus()) return;
        debounce_.cancel();
        ++serial_;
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
            closeSuggestions();
            return true;
        },
        false);
    list_->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const int index = row->get_index();
        if (index >= 0) choose(static_cast<std::size_t>(index));
    });
}

void AddressTextField::textChanged() {
    if (writing_) return;
    const std::string text = controller_->get_text().raw();
    if (chosenText_ && text != *chosenText_) {
        chosenText_.reset();
        if (onSelected_) onSelected_(std::nullopt);
    }
    // Whatever was asked before no longer matches the text.
    ++serial_;
    const std::string_view query = vondi::trimWhitespace(text);
    const auto length = static_cast<std::size_t>(g_utf8_strlen(query.data(), static_cast<gssize>(query.size())));
    // Only what the user types is searched, not a text the owner fills in.
    if (length >= kMinimumQueryLength && entry_->is_focus()) {
        debounce_.restart();
    } else {
        debounce_.cancel();
        closeSuggestions();
    }
}

void AddressTextField::startSearch() {
    const std::uint64_t serial = ++serial_;
    spawn(search(serial, std::string(vondi::trimWhitespace(controller_->get_text().raw()))));
}

engine::Future<void> AddressTextField::search(std::uint64_t serial, std::string query) {
    std::vector<vondi::Address> found;
    bool failed = false;
    try {
        auto pending = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await pending;
        found = co_await vondi::GoApiService(http).addressSearch(std::move(query));
    } catch (...) {
        // The service has logged it; the list just empties.
        failed = true;
    }
    if (serial != serial_) co_return;
    if (failed) found.clear();
    show(std::move(found));
}

void AddressTextField::show(std::vector<vondi::Address> found) {
    for (Gtk::Widget* row : list_->get_children()) {
        list_->remove(*row);
        delete row;
    }
    suggestions_ = std::move(found);
    if (suggestions_.empty()) {
        closeSuggestions();
        return;
    }
    for (const vondi::Address& address : suggestions_) {
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->set_name("address_suggestion");
        row->set_can_focus(false);
        auto* text = Gtk::manage(new Gtk::Label(suggestionText(address)));
        text->set_use_markup(false);
        text->set_halign(Gtk::ALIGN_START);
        text->set_xalign(0);
        text->set_line_wrap(true);
        text->set_max_width_chars(60);
        text->set_margin_start(12);
        text->set_margin_end(12);
        text->set_margin_top(8);
        text->set_margin_bottom(8);
        row->add(*text);
        row->show_all();
        list_->append(*row);
    }
    popover_->set_size_request(std::max(entry_->get_allocated_width(), 200), -1);
    popover_->popup();
}

void AddressTextField::choose(std::size_t index) {
    if (index >= suggestions_.size()) return;
    vondi::Address chosen = suggestions_[index];
    const std::string text = suggestionText(chosen);
    ++serial_;
    debounce_.cancel();
    writing_ = true;
    controller_->set_text(text);
    writing_ = false;
    entry_->set_position(-1);
    chosenText_ = text;
    closeSuggestions();
    if (onSelected_) onSelected_(chosen);
}

void AddressTextField::closeSuggestions() {
    popover_->popdown();
    popover_->hide();
}

}  // namespace quillory
