#pragma once

// The floating list of address suggestions under an address field: a spinner
// while a search runs, "No addresses found", or one row per address. It floats
// below its anchor (the whole field), as wide as it and 8 px under it, at most
// 200 px high, and goes away while the anchor is not on screen. It never takes
// the keyboard: typing goes on in the field.
// Named "address_field_suggestions" (rows "address_suggestion", the spinner
// area "address_suggestions_searching", the empty text "address_suggestions_empty").

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class ListBox;
class Popover;
class Stack;
class Widget;
}  // namespace Gtk

namespace vondi {
class Address;
}

namespace quillory {

// The two lines of a suggestion row: the display address, else the full one,
// else "Unknown Address"; under it the full address when it says more.
struct AddressSuggestionLines {
    std::string title;
    std::optional<std::string> detail;
    friend bool operator==(const AddressSuggestionLines&, const AddressSuggestionLines&) = default;
};
AddressSuggestionLines addressSuggestionLines(const vondi::Address& address);

class AddressSuggestionsList {
public:
    using OnChoose = std::function<void(std::size_t index)>;

    AddressSuggestionsList(Gtk::Widget& anchor, OnChoose onChoose);
    AddressSuggestionsList(const AddressSuggestionsList&) = delete;
    AddressSuggestionsList& operator=(const AddressSuggestionsList&) = delete;

    // Replaces the rows.
    void setSuggestions(const std::vector<vondi::Address>& suggestions);
    // Swaps the spinner in or out; the rows stay.
    void setSearching(bool searching);

    void open();
    void close();
    bool isOpen() const;

    Gtk::Popover& popover() { return *popover_; }

private:
    void showContent();

    Gtk::Widget& anchor_;
    OnChoose onChoose_;
    Gtk::Popover* popover_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    Gtk::ListBox* list_ = nullptr;
    bool searching_ = false;
    bool empty_ = true;
};

}  // namespace quillory
