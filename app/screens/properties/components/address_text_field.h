#pragma once

// The address search field: what the user types (3 characters or more, trimmed)
// is searched half a second after the last keystroke and the matches are
// offered below the field. Choosing one writes its text into the controller,
// hands the address over and lets the focus go; editing the text away from it
// hands none. Only the newest search shows: an older reply that comes late is
// dropped. At the entry's end a spinner while a search runs, else a check while
// an address is chosen.
// Named "address_field" (entry "address_field_entry", "address_field_spinner",
// "address_field_check", suggestions "address_field_suggestions" with rows
// "address_suggestion").

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Entry;
class Spinner;
class Widget;
}  // namespace Gtk

namespace vondi {
class Address;
}

namespace quillory {

class AddressSuggestionsList;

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
    bool searching() const { return searching_; }
    bool hasChosenAddress() const { return chosen_ != nullptr; }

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
    void setSearching(bool searching);
    void showEndMark();

    Glib::RefPtr<Gtk::EntryBuffer> controller_;
    OnSelected onSelected_;
    Gtk::Entry* entry_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Widget* check_ = nullptr;
    std::unique_ptr<AddressSuggestionsList> list_;
    engine::Timer debounce_;
    engine::Subscription rewrite_;  // the choice's text written again after the next frame
    std::vector<vondi::Address> suggestions_;
    // Counts queries: a reply is shown only while its number is still the latest.
    std::uint64_t serial_ = 0;
    std::shared_ptr<const vondi::Address> chosen_;  // the address chosen, while the text is its
    bool searching_ = false;
    bool writing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillory
