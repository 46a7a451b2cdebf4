#pragma once

// The creation dialog's details panel, cross-faded in and out over 300 ms:
// the description, the property (for a standalone context a dropdown of the
// user's properties above the inline property fields), the date inspected
// and the weather side by side, and in edit mode the report metadata rows.
// The dialog keeps the state and reacts to the callbacks.
//
// Named "assessment_details_stack" (the fade) holding "assessment_details";
// "assessment_description", "assessment_properties_loading",
// "assessment_properties_error", "assessment_property_dropdown",
// "assessment_date_inspected", "assessment_weather", "assessment_metadata"
// with rows "assessment_metadata_row" ("assessment_metadata_key",
// "assessment_metadata_value", "assessment_metadata_remove") and
// "assessment_metadata_add".

#include "app/widgets/shared/assessment_form.h"
#include "app/widgets/shared/components/inline_property_section.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/property.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/textbuffer.h>
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class ComboBox;
class Label;
class ListStore;
class ProgressBar;
class Stack;
}  // namespace Gtk

namespace vondi {
class Address;
}

namespace quillory {

class AssessmentDetailsSection : public engine::ui::View<Gtk::Box> {
public:
    static constexpr unsigned kFadeMs = 300;

    struct Options {
        InlinePropertySection::Controllers controllers;
        Glib::RefPtr<Gtk::TextBuffer> description;
        Glib::RefPtr<Gtk::EntryBuffer> dateText;
        Glib::RefPtr<Gtk::EntryBuffer> weather;
        vondi::PropertyType propertyType = vondi::PropertyType::residential;
        bool shown = false;
        bool propertyDropdown = false;  // a standalone context
        bool metadata = false;          // edit mode
        std::vector<MetadataFieldRow> metadataRows{};
        vondi::PropertyPtr selectedProperty{};
        std::function<void(vondi::PropertyPtr)> onPropertySelected{};  // null for "-- Create New Property --"
        std::function<void(vondi::PropertyType)> onPropertyTypeChanged{};
        std::function<void(const std::optional<vondi::Address>&)> onAddressSelected{};
        std::function<void()> onDateTapped{};
    };

    AssessmentDetailsSection(engine::Ref ref, Options options);
    ~AssessmentDetailsSection() override;

    void setShown(bool shown);
    bool shown() const { return shown_; }
    // Lists the dropdown again around the new choice.
    void setSelectedProperty(vondi::PropertyPtr property);
    void setPropertyType(vondi::PropertyType type);
    InlinePropertySection& propertySection() { return *propertySection_; }

    std::vector<MetadataFieldRow> metadataRows() const;
    void setMetadataRows(const std::vector<MetadataFieldRow>& rows);

    // The dropdown's entries as listed ("-- Create New Property --" first) and the chosen one's index.
    std::vector<std::string> dropdownLabels() const;
    int dropdownActive() const;

    // Lists loaded properties in the dropdown, as a loaded list does.
    void listProperties(std::vector<vondi::PropertyPtr> loaded);

private:
    struct MetadataRowFields;

    void onMount() override;
    Gtk::Widget& buildPanel();
    Gtk::Widget& buildPropertySection();
    Gtk::Widget& buildDateAndWeather();
    Gtk::Widget& buildMetadataSection();
    void showProperties(const engine::AsyncValue<std::vector<vondi::PropertyPtr>>& value);
    void listOptions();
    void addMetadataRow(const MetadataFieldRow& row);
    void removeMetadataRow(Gtk::Widget* row);
    void resizeForm();

    Options options_;
    bool shown_;
    vondi::PropertyPtr selected_;
    std::vector<vondi::PropertyPtr> loaded_;
    std::vector<vondi::PropertyPtr> listed_;  // the dropdown's entries after the first
    bool quiet_ = false;                      // set while the program sets the dropdown
    sigc::connection relist_;
    bool fillPending_ = false;  // listed, but not yet filled in: the dropdown is not shown yet
    Gtk::Stack* stack_ = nullptr;
    Gtk::ProgressBar* loading_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Box* dropdownBox_ = nullptr;
    Gtk::ComboBox* dropdown_ = nullptr;
    Glib::RefPtr<Gtk::ListStore> store_;
    InlinePropertySection* propertySection_ = nullptr;
    Gtk::Box* metadataRowsBox_ = nullptr;
    std::vector<std::unique_ptr<MetadataRowFields>> metadata_;
};

}  // namespace quillory
