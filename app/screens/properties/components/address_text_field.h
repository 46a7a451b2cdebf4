#pragma once

// The address search field: what the user types (3 characters or more, trimmed)
// is searched half a second after the last keystroke and the matches are
// offered below the field. Choosing one writes its text into the controller
// and hands the address over; editing the text away from it hands none.
// Only the newest search shows: an older reply that comes late is dropped.
// Named "address_field" (entry "address_field_entry", suggestions
// "address_field_suggestions" with rows "address_suggestion").

#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Entry;
class ListBox;
class Popover;
}  // namespace Gtk

namespace vondi {
class Address;
}

namespace quillory {

class AddressTextField : public engine::ui::View<Gtk::Box> {
public:
    using OnSelected = std::function<void(const std::optional<vondi::Address>&)>;

    static constexpr std::chrono::milliseconds kSearchDelay{500};
    static constexpr std::size_t kMinimumQueryLength = 3;

    // controller holds the text and belongs to the caller.
    AddressTextField(engine::Ref ref, Glib::RefPtr<Gtk::EntryBuffer> controller, std::string label, std::string hint,
                     std::string icon, bool required, OnSelected onSelected);
    ~AddressTextField() override;

    Gtk::Entry& entry() { return *entry_; }
    // What the list offers now, in the reply's order.
    const std::vector<vondi::Address>& suggestions() const { return suggestions_; }
    bool suggestionsShown() const;

    // The text a suggestion shows and writes: its full address, else its display address.
    static std::string suggestionText(const vondi::Address& address);

private:
    void onMount() override;
    void textChanged();
    void startSearch();
    engine::Future<void> search(std::uint64_t serial, std::string query);
    void show(std::vector<vondi::Address> found);
    void choose(std::size_t index);
    void closeSuggestions();

    Glib::RefPtr<Gtk::EntryBuffer> controller_;
    OnSelected onSelected_;
    Gtk::Entry* entry_ = nullptr;
    Gtk::Popover* popover_ = nullptr;
    Gtk::ListBox* list_ = nullptr;
    engine::Timer debounce_;
    std::vector<vondi::Address> suggestions_;
    // Counts queries: a reply is shown only while its number is still the latest.
    std::uint64_t serial_ = 0;
    std::optional<std::string> chosenText_;
    bool writing_ = false;
};

}  // namespace quillory
