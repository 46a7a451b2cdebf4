#pragma once

// A type-ahead contact field over the company's contacts: the suggestions
// below it match what is typed, and with a create category the typed name can
// be added as a new contact and picked at once. A typed name must be picked
// (no free text); an empty field is valid. The host owns the text buffer.
//
// Widgets are named from options.name: "<name>_entry", "<name>_label",
// "<name>_suggestions" (the popover) with rows "<name>_option_<contact id>"
// and "<name>_create", "<name>_spinner", "<name>_status", "<name>_retry" and
// "<name>_error" (the validation message).

#include "engine/ui/view.h"
#include "vondi_common/crm/finance_contacts.h"
#include "vondi_common/models/contact.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Entry;
class Label;
class ListBox;
class Popover;
class Spinner;
}  // namespace Gtk

namespace vondi {

class FinanceContactPickerField : public engine::ui::View<Gtk::Box> {
public:
    using OnChanged = std::function<void(const std::optional<Contact>&)>;

    struct Options {
        std::string label;
        // Lower-case word for what is picked, in the messages ("client").
        std::string noun;
        std::string hint{};
        // Contacts created from the field get it; without it nothing is offered for creation.
        std::optional<ContactCategory> createCategory{};
        std::string name = "finance_contact_field";
    };

    FinanceContactPickerField(engine::Ref ref, Glib::RefPtr<Gtk::EntryBuffer> controller, bool enabled,
                              std::optional<Contact> initialContact, Options options, OnChanged onChanged);
    ~FinanceContactPickerField() override;

    void setEnabled(bool enabled);
    // The message for the text as it stands (none when valid), also shown under the field.
    std::optional<std::string> validate();

    Gtk::Entry& entry() { return *entry_; }
    const std::vector<FinanceContactOption>& options() const { return options_; }
    const std::optional<Contact>& selected() const { return selected_; }
    bool creating() const { return creating_; }
    bool suggestionsShown() const;
    // The suggestion the keyboard's submit picks (Up and Down move it).
    std::size_t highlighted() const { return highlighted_; }

private:
    void onMount() override;
    void contactsChanged(const engine::AsyncValue<std::vector<Contact>>& contacts);
    void textChanged();
    void rebuildOptions();
    void showOptions();
    void closeOptions();
    bool moveHighlight(int step);
    void paintHighlight();
    void pick(std::size_t index);
    void selectContact(const Contact& contact);
    engine::Future<void> quickCreate(std::string name);
    void refresh();
    void setStatus(const std::string& text, bool error);

    Glib::RefPtr<Gtk::EntryBuffer> controller_;
    Options config_;
    OnChanged onChanged_;
    bool enabled_;
    std::optional<Contact> selected_;
    bool creating_ = false;
    bool writing_ = false;
    std::vector<Contact> contacts_;
    std::optional<std::string> loadError_;
    bool loaded_ = false;
    std::vector<FinanceContactOption> options_;
    std::size_t highlighted_ = 0;

    Gtk::Label* label_ = nullptr;
    Gtk::Entry* entry_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Popover* popover_ = nullptr;
    Gtk::ListBox* list_ = nullptr;
    Gtk::Box* statusRow_ = nullptr;
    Gtk::Label* status_ = nullptr;
    Gtk::Button* retry_ = nullptr;
    Gtk::Label* error_ = nullptr;
};

}  // namespace vondi
