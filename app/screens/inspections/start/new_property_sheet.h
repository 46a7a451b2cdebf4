#pragma once

// The sheet that creates a property on the spot for a new site visit: the
// shared property form under a header row with "Cancel" and "Create
// property". It closes with the new property's id; a tap on the barrier,
// Escape or "Cancel" close it with none.
// Named "new_property_sheet"; "new_property_cancel", "new_property_create",
// "new_property_busy", "new_property_error".

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/address.h"
#include "vondi_common/models/property.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Label;
class ProgressBar;
class Widget;
}  // namespace Gtk

namespace quillory {

class InlinePropertySection;
struct PropertyFieldTexts;

class NewPropertySheet : public engine::ui::View<Gtk::Box> {
public:
    // finish closes the sheet with the new property's id; onCancel with none.
    NewPropertySheet(engine::Ref ref, std::function<void(std::string)> finish, std::function<void()> onCancel);
    ~NewPropertySheet() override;

    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    // What picking an address in the search does (the search calls it too).
    void onAddressSelected(const std::optional<vondi::Address>& address);
    // Runs creation; ignored while busy.
    void create();

private:
    void onMount() override;
    engine::Future<void> runCreate();
    PropertyFieldTexts texts() const;
    void setBusy(bool busy);
    void setError(std::optional<std::string> error);

    std::function<void(std::string)> finish_;
    std::function<void()> onCancel_;
    Glib::RefPtr<Gtk::EntryBuffer> name_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> address_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> owner_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> squareMeter_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> bedrooms_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> bathrooms_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> yearBuilt_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> roomHeight_ = Gtk::EntryBuffer::create("2.4");
    vondi::PropertyType propertyType_ = vondi::PropertyType::residential;
    std::optional<vondi::Address> selected_;
    bool busy_ = false;
    std::optional<std::string> error_;

    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* createButton_ = nullptr;
    Gtk::ProgressBar* busyBar_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    Gtk::Widget* form_ = nullptr;
};

// Shows the sheet over context; completes with the new property's id, or none.
engine::Future<std::optional<std::string>> showNewPropertySheet(Gtk::Widget& context, engine::Ref ref);

}  // namespace quillory
