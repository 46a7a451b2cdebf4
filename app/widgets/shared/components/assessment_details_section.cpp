/*
 * Builds the folding details panel of an assessment form and keeps its property dropdown in step
 * with the loaded properties and the current selection. The text fields are views on buffers
 * passed in through the options, so typed text reaches their owner without being copied back,
 * while choices and taps go out through callbacks. Property data arrives in showProperties, passes
 * through listProperties to listOptions, and fills the dropdown once that is realized. loaded_,
 * selected_ and listed_ carry the state between these steps: listed_ is derived from the other
 * two, and the dropdown's row indexes point into it. Widgets are built in the constructor, before
 * the provider is listened to in onMount.
 */
#include "app/widgets/shared/components/assessment_details_section.h"

#include "app/services/providers/properties_providers.h"
#include "app/widgets/shared/components/assessment_details_rules.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/address.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/plain_label.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>

#include <algorithm>

namespace quillory {

namespace {

struct DropdownColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> index;  // into the listed options; -1 for a new property
    Gtk::TreeModelColumn<Glib::ustring> label;
    DropdownColumns() {
        add(index);
        add(label);
    }
};

// Filling, drawing and reading the store must share one record, because add() gives the columns
// their numbers. It is built on first use and not at program start.
const DropdownColumns& dropdownColumns() {
    static const DropdownColumns columns;
    return columns;
}

constexpr const char* kCreateNewProperty = "-- Create New Property --";

Gtk::Label& detailsHeading(Gtk::Box& into, const std::string& text, const char* name) {
    Gtk::Label* label = vondi::plainLabel(text, name);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    label->set_line_wrap(true);
    vondi::setOwnStylesheet(*label, "assessment-details-heading",
                            "label { font-weight: 600; color: @theme_selected_bg_color; }");
    into.pack_start(*label, false, false);
    return *label;
}

Gtk::Label& caption(const std::string& text, const char* name) {
    Gtk::Label* label = vondi::plainLabel(text, name);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class("dim-label");
    return *label;
}

// A label over its field.
Gtk::Box& labelled(const std::string& text, const char* name, Gtk::Widget& field) {
    // The box is returned without a parent: the caller has to pack it, and the container then owns
    // it and the field inside.
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    Gtk::Label* label = vondi::plainLabel(text, name);
    label->set_halign(Gtk::ALIGN_START);
    box->pack_start(*label, false, false);
    box->pack_start(field, false, false);
    return *box;
}

}  // namespace

// One metadata row: the texts live in reference-counted buffers shared with the two entries, so
// metadataRows can read them without looking through widgets. The row pointer tells which entry of
// metadata_ a remove button belongs to; it does not own the widget.
struct AssessmentDetailsSection::MetadataRowFields {
    Glib::RefPtr<Gtk::EntryBuffer> key = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> value = Gtk::EntryBuffer::create();
    Gtk::Widget* row = nullptr;
};

// shown_ and selected_ are read from options_ and not from the parameter, which has been moved
// from by then. Members are initialized in the order they are declared, so options_ must stay
// declared ahead of both.
AssessmentDetailsSection::AssessmentDetailsSection(engine::Ref ref, Options options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      options_(std::move(options)),
      shown_(options_.shown),
      selected_(options_.selectedProperty) {
    set_name("assessment_details_section");
    stack_ = Gtk::manage(new Gtk::Stack());
    stack_->set_name("assessment_details_stack");
    stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    stack_->set_transition_duration(kFadeMs);
    // Closed it takes no room, open the panel's.
    stack_->set_homogeneous(false);
    auto* closed = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    stack_->add(*closed, "closed");
    stack_->add(buildPanel(), "open");
    stack_->show_all();
    // Comes after show_all because a GtkStack child has to be visible itself before it can be made
    // the visible one. With no transition the first state appears at once instead of fading in.
    stack_->set_visible_child(shown_ ? "open" : "closed", Gtk::STACK_TRANSITION_TYPE_NONE);
    pack_start(*stack_, true, true);
}

// The idle handler captures this, so one still waiting must be dropped before the section goes
// away.
AssessmentDetailsSection::~AssessmentDetailsSection() { relist_.disconnect(); }

void AssessmentDetailsSection::onMount() {
    // showProperties uses the progress bar, error box and dropdown box, which buildPropertySection
    // creates under the same option. Listening without them would run into null pointers.
    if (!options_.propertyDropdown) return;
    listen(propertiesProvider,
           [this](const engine::AsyncValue<std::vector<vondi::PropertyPtr>>& value) { showProperties(value); },
           {.fireImmediately = true});
}

void AssessmentDetailsSection::setShown(bool shown) {
    // A repeated call with the same state ends here, without a new transition or resize.
    if (shown_ == shown) return;
    shown_ = shown;
    stack_->set_visible_child(shown ? "open" : "closed");
    resizeForm();
}

void AssessmentDetailsSection::resizeForm() {
    // Else the form may keep an older height of the panel (GTK drops a resize
    // while one is pending), cutting the panel off below.
    for (Gtk::Widget* widget = stack_; widget; widget = widget->get_parent()) {
        engine::ui::queueResizeAfterChildChange(*widget);
        // The scrolled window is itself queued before the walk ends. Beyond it nothing needs
        // asking, since its content scrolls instead of setting the height outside; with no
        // scrolled window the walk goes up to the topmost parent.
        if (dynamic_cast<Gtk::ScrolledWindow*>(widget)) break;
    }
}

// Called from the constructor while stack_ exists but has no parent yet, so a resize asked for
// during the building walks no further than the stack.
Gtk::Widget& AssessmentDetailsSection::buildPanel() {
    auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    panel->set_name("assessment_details");
    detailsHeading(*panel, "Describe what happened and what you want to assess (Optional)",
                   "assessment_description_heading");
    auto* description = Gtk::manage(new Gtk::TextView(options_.description));
    description->set_name("assessment_description");
    description->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    description->set_left_margin(8);
    description->set_right_margin(8);
    // These two margins are the 16 in the height requested below: 4 * 20 + 16 = 96 pixels.
    description->set_top_margin(8);
    description->set_bottom_margin(8);
    // Four lines.
    description->set_size_request(-1, 4 * 20 + 16);
    auto* hint = &caption(
        "e.g., Water leak from upstairs bathroom caused damage to the ceiling and walls in the living room. "
        "Need to assess the extent of water damage and estimate repair costs.",
        "assessment_description_hint");
    hint->set_lines(3);
    hint->set_ellipsize(Pango::ELLIPSIZE_END);
    // Keeps the constructor's show_all from revealing the hint over a description that already has
    // text; from here on syncHint alone decides.
    hint->set_no_show_all(true);
    // The hint shows while the field is empty, as a placeholder would.
    auto syncHint = [hint, buffer = options_.description] { hint->set_visible(buffer->size() == 0); };
    options_.description->signal_changed().connect(syncHint);
    // Text already in the buffer sends no change signal, so the first state has to be set by hand.
    syncHint();
    vondi::setOwnStylesheet(*description, "assessment-description",
                            "textview { border: 1px solid alpha(@theme_fg_color, 0.25); border-radius: 4px; }");
    panel->pack_start(*description, false, false);
    panel->pack_start(*hint, false, false);
    panel->pack_start(buildPropertySection(), false, false);
    detailsHeading(*panel, "Additional Assessment Details", "assessment_additional_heading");
    panel->pack_start(buildDateAndWeather(), false, false);
    if (options_.metadata) panel->pack_start(buildMetadataSection(), false, false);
    return *panel;
}

// With the dropdown enabled, a progress bar, an error box and the dropdown box stand one above the
// other, and showProperties shows one of the three at a time. All start hidden through
// no_show_all, so the panel's show_all does not bring them up together. The inline property fields
// below are built with or without the dropdown.
Gtk::Widget& AssessmentDetailsSection::buildPropertySection() {
    auto* section = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    section->set_name("assessment_property_section");
    detailsHeading(*section, "Property", "assessment_property_heading");
    if (options_.propertyDropdown) {
        loading_ = Gtk::manage(new Gtk::ProgressBar());
        loading_->set_name("assessment_properties_loading");
        loading_->set_no_show_all(true);
        section->pack_start(*loading_, false, false);

        errorBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        errorBox_->set_name("assessment_properties_error_box");
        errorBox_->set_no_show_all(true);
        error_ = vondi::plainLabel("", "assessment_properties_error");
        error_->set_line_wrap(true);
        error_->set_xalign(0);
        // Shown now because show_all does not enter a box marked no_show_all, and showProperties
        // later shows just the box. Without this line an error would appear as an empty frame.
        error_->show();
        errorBox_->pack_start(*error_, true, true);
        vondi::setOwnStylesheet(*errorBox_, "assessment-properties-error",
                                "box { background-color: alpha(@error_color, 0.12); border-radius: 8px; padding: 12px; }"
                                " label { color: @error_color; }");
        section->pack_start(*errorBox_, false, false);

        dropdownBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        dropdownBox_->set_no_show_all(true);
        store_ = Gtk::ListStore::create(dropdownColumns());
        dropdown_ = Gtk::manage(new Gtk::ComboBox());
        dropdown_->set_name("assessment_property_dropdown");
        // A list rather than a menu: a menu makes a widget per property, thousands for some users.
        vondi::setOwnStylesheet(*dropdown_, "assessment-property-dropdown",
                                "combobox { -GtkComboBox-appears-as-list: true; }");
        // The dropdown takes it up when its style is updated once it is shown; it is
        // filled only then, so it never makes the menu first.
        dropdown_->signal_realize().connect([this] {
            dropdown_->reset_style();
            // One connection serves the pending idle work; dropping the old one first keeps a
            // second realize from queuing two fills.
            relist_.disconnect();
            relist_ = Glib::signal_idle().connect([this] {
                // fillPending_ is set when listOptions ran before the dropdown was realized. If
                // nothing has been listed yet, or the list is already filled, this turn does
                // nothing; returning false makes it run once.
                if (fillPending_) listOptions();
                return false;
            });
        });
        auto* cell = Gtk::manage(new Gtk::CellRendererText());
        cell->property_ellipsize() = Pango::ELLIPSIZE_END;
        dropdown_->pack_start(*cell, true);
        dropdown_->add_attribute(cell->property_text(), dropdownColumns().label);
        dropdown_->signal_changed().connect([this] {
            // quiet_ is set while the code itself swaps the model or moves the active row, so
            // onPropertySelected reports choices made by the user and not the section's own
            // updates.
            if (quiet_) return;
            auto active = dropdown_->get_active();
            if (!active) return;
            const int index = (*active)[dropdownColumns().index];
            // The first row carries -1 and gives null, meaning a new property. The upper bound
            // keeps an index from reaching past listed_.
            vondi::PropertyPtr chosen =
                index >= 0 && index < static_cast<int>(listed_.size()) ? listed_[index] : nullptr;
            // Stored before the callback, so if that leads back into setSelectedProperty the
            // section already holds the new choice.
            selected_ = chosen;
            if (options_.onPropertySelected) options_.onPropertySelected(chosen);
        });
        Gtk::Box& field = labelled("Select Existing Property (Optional)", "assessment_property_dropdown_label", *dropdown_);
        field.pack_start(caption("Select a property or fill details below", "assessment_property_dropdown_hint"), false,
                         false);
        dropdownBox_->pack_start(field, false, false);
        // The box is marked no_show_all, so its children are shown here one by one; a later show
        // of the box alone then reveals the whole field.
        for (Gtk::Widget* child : dropdownBox_->get_children()) child->show_all();
        section->pack_start(*dropdownBox_, false, false);

        auto* divider = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        divider->set_name("assessment_property_divider");
        auto* left = Gtk::manage(new Gtk::Separator());
        auto* right = Gtk::manage(new Gtk::Separator());
        left->set_valign(Gtk::ALIGN_CENTER);
        right->set_valign(Gtk::ALIGN_CENTER);
        divider->pack_start(*left, true, true);
        divider->pack_start(caption("Property Details", "assessment_property_divider_label"), false, false);
        divider->pack_start(*right, true, true);
        section->pack_start(*divider, false, false);
    }
    propertySection_ = Gtk::manage(new InlinePropertySection(ref(), options_.controllers, options_.propertyType,
                                                             options_.onPropertyTypeChanged,
                                                             options_.onAddressSelected));
    section->pack_start(*propertySection_, false, false);
    return *section;
}

Gtk::Widget& AssessmentDetailsSection::buildDateAndWeather() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    row->set_name("assessment_date_weather");
    row->set_homogeneous(true);
    // The entry edits the shared buffer, so a day picked elsewhere and written to that buffer
    // appears here without a call into this section.
    auto* date = Gtk::manage(new Gtk::Entry(options_.dateText));
    date->set_name("assessment_date_inspected");
    date->set_placeholder_text("M/D/YYYY");
    // Narrow enough for two side by side on a phone-width page.
    date->set_width_chars(6);
    date->set_icon_from_icon_name("x-office-calendar-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    date->set_icon_tooltip_text("Pick the date", Gtk::ENTRY_ICON_SECONDARY);
    date->signal_icon_release().connect([this](Gtk::EntryIconPosition, const GdkEventButton*) {
        if (options_.onDateTapped) options_.onDateTapped();
    });
    // A tap opens the picker; the keyboard still types a day.
    date->add_events(Gdk::BUTTON_RELEASE_MASK);
    // The false after the handler connects it ahead of the entry's own handling, which could
    // otherwise end the event before it got here. Returning false passes the event on, so the
    // entry still finishes its click as usual.
    date->signal_button_release_event().connect(
        [this](GdkEventButton* event) {
            if (event->button == 1 && options_.onDateTapped) options_.onDateTapped();
            return false;
        },
        false);
    row->pack_start(labelled("Date Inspected", "assessment_date_heading", *date), true, true);
    auto* weather = Gtk::manage(new Gtk::Entry(options_.weather));
    weather->set_name("assessment_weather");
    weather->set_placeholder_text("e.g., Clear, sunny");
    weather->set_width_chars(6);
    row->pack_start(labelled("Weather During Inspection", "assessment_weather_heading", *weather), true, true);
    return *row;
}

Gtk::Widget& AssessmentDetailsSection::buildMetadataSection() {
    auto* section = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    section->set_name("assessment_metadata");
    detailsHeading(*section, "Report Metadata", "assessment_metadata_heading");
    section->pack_start(
        caption("Custom key/value fields used by the generated report header, e.g. scope, scopeElement, "
                "scopeVersion, date.",
                "assessment_metadata_text"),
        false, false);
    // Has to exist before the loop below, because addMetadataRow packs into it. It stays null when
    // metadata is off, which setMetadataRows uses as its test.
    metadataRowsBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    section->pack_start(*metadataRowsBox_, false, false);
    for (const auto& row : options_.metadataRows) addMetadataRow(row);
    auto* add = Gtk::manage(new Gtk::Button("Add Field"));
    add->set_name("assessment_metadata_add");
    add->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    add->set_always_show_image(true);
    add->set_halign(Gtk::ALIGN_START);
    add->signal_clicked().connect([this] { addMetadataRow({}); });
    section->pack_start(*add, false, false);
    return *section;
}

// Serves the starting rows, the Add Field button and setMetadataRows alike. The widgets and the
// entry in metadata_ are appended together, so the order on screen and the order metadataRows
// returns stay the same.
void AssessmentDetailsSection::addMetadataRow(const MetadataFieldRow& values) {
    auto fields = std::make_unique<MetadataRowFields>();
    fields->key->set_text(values.key);
    fields->value->set_text(values.value);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_name("assessment_metadata_row");
    // The value twice as wide as the key.
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_column_homogeneous(true);
    grid->set_column_spacing(8);
    auto* key = Gtk::manage(new Gtk::Entry(fields->key));
    key->set_name("assessment_metadata_key");
    key->set_placeholder_text("e.g. scope");
    key->set_width_chars(4);
    auto* value = Gtk::manage(new Gtk::Entry(fields->value));
    value->set_name("assessment_metadata_value");
    value->set_width_chars(4);
    // The grid has three equal columns: the key takes column 0 and the value spans columns 1 and
    // 2, which gives the one-to-two widths.
    grid->attach(labelled("Key", "assessment_metadata_key_label", *key), 0, 0, 1, 1);
    grid->attach(labelled("Value", "assessment_metadata_value_label", *value), 1, 0, 2, 1);
    row->pack_start(*grid, true, true);
    auto* remove = Gtk::manage(new Gtk::Button());
    remove->set_name("assessment_metadata_remove");
    remove->set_image_from_icon_name("edit-delete-symbolic", Gtk::ICON_SIZE_BUTTON);
    remove->set_relief(Gtk::RELIEF_NONE);
    remove->set_tooltip_text("Remove field");
    remove->set_valign(Gtk::ALIGN_END);
    // The button remembers its row widget and not a position, since positions shift when an
    // earlier row is removed.
    remove->signal_clicked().connect([this, row] { removeMetadataRow(row); });
    row->pack_start(*remove, false, false);
    fields->row = row;
    metadataRowsBox_->pack_start(*row, false, false);
    // A row added after the panel was built missed the constructor's show_all and would stay
    // invisible without this.
    row->show_all();
    metadata_.push_back(std::move(fields));
    if (stack_) resizeForm();
}

void AssessmentDetailsSection::removeMetadataRow(Gtk::Widget* row) {
    auto it = std::find_if(metadata_.begin(), metadata_.end(), [row](const auto& f) { return f->row == row; });
    // A row that has already been taken out of metadata_ is ignored, so a second removal of the
    // same widget does nothing.
    if (it == metadata_.end()) return;
    // Erased at once, so metadataRows no longer reports the row even while its widget waits to be
    // destroyed. The entries hold their own references to the buffers and stay usable until then.
    metadata_.erase(it);
    // Out now, destroyed at the idle turn: its own button's click may still be running.
    engine::ui::destroyOnIdle(*row);
    resizeForm();
}

// Reads the buffers as they stand, so unfinished typing is included and a row left blank comes
// back as two empty strings.
std::vector<MetadataFieldRow> AssessmentDetailsSection::metadataRows() const {
    std::vector<MetadataFieldRow> rows;
    rows.reserve(metadata_.size());
    for (const auto& fields : metadata_) rows.push_back({fields->key->get_text(), fields->value->get_text()});
    return rows;
}

// Without the metadata box there are no widgets to fill, so the rows are just stored in the
// options. Otherwise the old rows are removed from the back, each removal shortening metadata_ by
// one until the loop ends, and the new ones are built in their given order.
void AssessmentDetailsSection::setMetadataRows(const std::vector<MetadataFieldRow>& rows) {
    if (!metadataRowsBox_) {
        options_.metadataRows = rows;
        return;
    }
    while (!metadata_.empty()) removeMetadataRow(metadata_.back()->row);
    for (const auto& row : rows) addMetadataRow(row);
}

void AssessmentDetailsSection::showProperties(const engine::AsyncValue<std::vector<vondi::PropertyPtr>>& value) {
    // The bar, the box and the dropdown differ in height.
    struct Resize {
        AssessmentDetailsSection& section;
        ~Resize() { section.resizeForm(); }
    } resize{*this};
    // The guard above resizes when the function returns, after whichever of the three handlers
    // ran, so no branch has to remember it. Each handler leaves one of the three widgets visible.
    value.when(
        [this](const std::vector<vondi::PropertyPtr>& properties) { listProperties(properties); },
        [this](const std::exception_ptr& error) {
            loading_->hide();
            dropdownBox_->hide();
            error_->set_text("Error loading properties: " + vondi::errorText(error));
            errorBox_->show();
        },
        [this] {
            errorBox_->hide();
            dropdownBox_->hide();
            loading_->show();
            loading_->pulse();
        });
}

void AssessmentDetailsSection::listProperties(std::vector<vondi::PropertyPtr> loaded) {
    // Without the dropdown there is nothing to list, and the bar and box used below do not exist
    // either.
    if (!dropdown_) return;
    loaded_ = std::move(loaded);
    loading_->hide();
    errorBox_->hide();
    // Runs ahead of the show. On a first load the dropdown is usually not realized yet, so this
    // marks the fill as pending; once shown and realized, the handler on the dropdown fills it on
    // an idle turn.
    listOptions();
    dropdownBox_->show();
}

namespace {

// Row 0 is the new-property entry with index -1, and the option at position i lands in row i + 1
// with index i. Two options give rows with indexes -1, 0 and 1. The code that sets the active row
// relies on this shift by one.
void fillDropdownStore(const Glib::RefPtr<Gtk::ListStore>& store, const std::vector<vondi::PropertyPtr>& options) {
    const auto& columns = dropdownColumns();
    store->clear();
    // One insertion per row with its values: a row appended and then set is announced twice.
    GtkListStore* raw = store->gobj();
    const int index = columns.index.index();
    const int label = columns.label.index();
    // The first -1 is the position and means append. Then come pairs of column and value, so the
    // -1 after index is that row's value, and the last -1 ends the list.
    gtk_list_store_insert_with_values(raw, nullptr, -1, index, -1, label, kCreateNewProperty, -1);
    int at = 0;
    for (const auto& property : options) {
        // Held in a variable so the pointer from c_str() stays valid through the call; the store
        // keeps its own copy of the text.
        const std::string text = propertyOptionLabel(*property);
        gtk_list_store_insert_with_values(raw, nullptr, -1, index, at++, label, text.c_str(), -1);
    }
}

}  // namespace

// Rebuilds the list from loaded_ and selected_ and puts it into the dropdown. Before the dropdown
// is realized it stops after updating listed_ and leaves fillPending_ set; a later call on the
// realized dropdown clears the flag and fills the rows.
void AssessmentDetailsSection::listOptions() {
    if (!dropdown_) return;
    listed_ = propertyOptions(loaded_, selected_);
    fillPending_ = !dropdown_->get_realized();
    if (fillPending_) return;
    // Looked up in listed_ by id, because the std::find below compares pointers and would miss a
    // selected_ that is another copy of the same property.
    const vondi::PropertyPtr chosen = resolveSelectedProperty(listed_, selected_);
    quiet_ = true;
    // Filled apart from the dropdown, which would follow each row on its own.
    dropdown_->unset_model();
    // A fresh store is filled while no widget watches it and then attached in one go, so the
    // dropdown handles one model change and not one per property.
    store_ = Gtk::ListStore::create(dropdownColumns());
    fillDropdownStore(store_, listed_);
    dropdown_->set_model(store_);
    // Row 0, the new-property entry, is active when nothing is selected. A property at listed_[2]
    // is in row 3, hence the + 1.
    int active = 0;
    if (chosen) {
        const auto at = std::find(listed_.begin(), listed_.end(), chosen);
        active = static_cast<int>(at - listed_.begin()) + 1;
    }
    dropdown_->set_active(active);
    quiet_ = false;
}

void AssessmentDetailsSection::setSelectedProperty(vondi::PropertyPtr property) {
    selected_ = std::move(property);
    if (!dropdown_) return;
    // The rows have not been made yet, so updating listed_ is enough; the waiting fill reads
    // selected_ again when it runs.
    if (fillPending_) {
        listed_ = propertyOptions(loaded_, selected_);
        return;
    }
    // The lists are compared pointer by pointer. When they are equal the rows are still right and
    // moving the active one will do, which spares a refill for each choice among properties
    // already listed.
    if (propertyOptions(loaded_, selected_) == listed_) {
        const vondi::PropertyPtr chosen = resolveSelectedProperty(listed_, selected_);
        const int active =
            chosen ? static_cast<int>(std::find(listed_.begin(), listed_.end(), chosen) - listed_.begin()) + 1 : 0;
        // Leaves the dropdown alone when it already stands on the right row, as it does when this
        // call follows the user's own choice.
        if (dropdown_->get_active_row_number() != active) {
            quiet_ = true;
            dropdown_->set_active(active);
            quiet_ = false;
        }
        return;
    }
    // Listed again on the idle turn: this may run inside the dropdown's own change.
    relist_.disconnect();
    // Until this turn comes, listed_ and the rows still match, so a choice made in between maps to
    // the right property. Several calls in a row end in one relisting, which uses the latest
    // selected_.
    relist_ = Glib::signal_idle().connect([this] {
        listOptions();
        return false;
    });
}

void AssessmentDetailsSection::setPropertyType(vondi::PropertyType type) { propertySection_->setPropertyType(type); }

// Reads the rows actually in the store, the new-property entry included. The result is empty
// without a dropdown and also while the first fill is still pending.
std::vector<std::string> AssessmentDetailsSection::dropdownLabels() const {
    std::vector<std::string> labels;
    if (!store_) return labels;
    for (const auto& row : store_->children()) labels.push_back(Glib::ustring(row[dropdownColumns().label]).raw());
    return labels;
}

// -1 stands both for having no dropdown and for a dropdown with no active row; 0 is the
// new-property entry.
int AssessmentDetailsSection::dropdownActive() const { return dropdown_ ? dropdown_->get_active_row_number() : -1; }

}  // namespace quillory
